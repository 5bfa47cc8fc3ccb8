#include "AccountText.h"

#include "Utf8.h"

namespace vpn::vpnd {

std::string accountTextProblem(std::string_view text)
{
    if (!vpn::detail::isValidUtf8(text))
        return "bytes that are not UTF-8 text";
    if (text.size() > kMaxAccountText)
        return "more than " + std::to_string(kMaxAccountText) + " bytes";
    for (unsigned char c : text) {
        if (c == '"')
            return "a double quote";
        if (c == '\\')
            return "a backslash";
        if (c == '\n' || c == '\r')
            return "a line break";
        if (c < 0x20 || c == 0x7f)
            return "a control character";
    }
    if (!vpn::detail::fitsInXmlText(text))
        return "a character that the server's files cannot hold (U+FFFE or U+FFFF)";
    return {};
}

} // namespace vpn::vpnd

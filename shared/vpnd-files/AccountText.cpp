/*
 * Checks account names and passwords against what the CHAP secrets file can hold. A shared check
 * of encoding, length and forbidden characters runs first, followed by one extra rule for each
 * field. Each function returns the first problem found as a phrase, or an empty string.
 */
#include "AccountText.h"

#include "Utf8.h"

namespace vpn::vpnd {

namespace {

// What neither field may hold.
std::string textProblem(std::string_view text)
{
    // UTF-8 is checked before the byte loop, so any byte at or above 0x80 met there belongs to
    // valid multibyte text and passes; only ASCII controls and DEL are refused.
    if (!vpn::detail::isValidUtf8(text))
        return "contains bytes that are not UTF-8 text";
    if (text.size() > kMaxAccountText)
        return "is longer than " + std::to_string(kMaxAccountText) + " bytes";
    for (unsigned char c : text) {
        if (c == '"')
            return "contains a double quote";
        if (c == '\\')
            return "contains a backslash";
        if (c == '\n' || c == '\r')
            return "contains a line break";
        if (c < 0x20 || c == 0x7f)
            return "contains a control character";
    }
    if (!vpn::detail::fitsInXmlText(text))
        return "contains a character that the server's files cannot hold (U+FFFE or U+FFFF)";
    return {};
}

} // namespace

std::string accountNameProblem(std::string_view name)
{
    if (auto problem = textProblem(name); !problem.empty())
        return problem;
    // The PPP daemon's wildcard: such an account would sign in as any name.
    if (name == "*")
        return "is \"*\", which the VPN server takes as any account name";
    return {};
}

std::string accountPasswordProblem(std::string_view password)
{
    if (auto problem = textProblem(password); !problem.empty())
        return problem;
    if (password.starts_with('@'))
        return "starts with \"@\", which the VPN server takes as the name of a file to read "
               "the password from";
    return {};
}

} // namespace vpn::vpnd

/*
 * Turns text from outside into forms that are safe to print, either as plain terminal text or as
 * JSON. plain() hands text to vpn::safeForTerminal. json() builds a quoted JSON string by walking
 * the text one UTF-8 code point at a time. The list helpers join element results with commas or
 * single blanks, and shown() swaps a hidden, non-empty value for kMasked.
 */
#include "TextOutput.h"

#include "DisplayText.h"

#include <cstdio>

namespace tarnwick {

namespace TextOutput {

std::string plain(const std::string &text)
{
    return vpn::safeForTerminal(text);
}

std::string json(const std::string &text)
{
    std::string result = "\"";
    const auto unicodeEscape = [&result](char32_t code) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
        result += escaped;
    };
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const std::size_t length = vpn::decodeUtf8(text, at, code);
        // A length of 0 marks a byte that does not decode. Only that one byte becomes U+FFFD, and
        // decoding resumes at the next byte, so a broken sequence costs one replacement per byte.
        if (length == 0) {
            unicodeEscape(0xfffd);
            ++at;
            continue;
        }
        switch (code) {
        case '"':
            result += "\\\"";
            break;
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        default:
            if (vpn::isControlOrInvisibleMark(code))
                unicodeEscape(code);
            else
                result.append(text, at, length);
        }
        at += length;
    }
    return result + "\"";
}

std::string json(bool value)
{
    return value ? "true" : "false";
}

std::string json(const std::vector<std::string> &texts)
{
    std::string result = "[";
    for (const auto &text : texts)
        result += (result.size() > 1 ? "," : "") + json(text);
    return result + "]";
}

std::string joined(const std::vector<std::string> &texts)
{
    std::string result;
    for (const auto &text : texts)
        result += (result.empty() ? "" : " ") + plain(text);
    return result;
}

std::string onOff(bool on)
{
    return on ? "on" : "off";
}

std::string shown(const std::string &value, bool visible)
{
    // An empty value stays empty even when hidden, so an unset secret does not print as a mask.
    return visible || value.empty() ? value : std::string(kMasked);
}

} // namespace TextOutput

} // namespace tarnwick

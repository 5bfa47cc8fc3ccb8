/*
 * Decodes UTF-8 one sequence at a time and rewrites what a terminal would act on as escapes.
 * decodeUtf8 is the shared step: escapedForDisplay, needsEscapeForDisplay and isUtf8Text all walk
 * the text by its returned length and treat 0 as one bad byte or a stop. safeForTerminal escapes
 * only when needsEscapeForDisplay finds something, so ordinary text, backslashes included, passes
 * unchanged, and safeLinesForTerminal applies that to each line separately.
 */
#include "DisplayText.h"

#include <cstdio>

namespace vpn {

namespace {

std::string hexEscape(const char *format, unsigned value)
{
    char text[16];
    // Each escape written here is at most six characters, well inside the buffer.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

std::size_t decodeUtf8(std::string_view text, std::size_t at, char32_t &code)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // 0xc0 and 0xc1 could only start overlong forms and 0xf5 and up only values past 0x10ffff, so
    // these ranges leave them out and they return 0.
    if (lead >= 0xc2 && lead < 0xe0) {
        length = 2;
        code = lead & 0x1f;
        min = 0x80;
    } else if (lead >= 0xe0 && lead < 0xf0) {
        length = 3;
        code = lead & 0x0f;
        min = 0x800;
    } else if (lead >= 0xf0 && lead < 0xf5) {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed and is never read past.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80)
            return 0;
        // Example: e2 80 ae starts with 0x2, becomes 0x80, then 0x202e, a mark that
        // isControlOrInvisibleMark accepts.
        code = (code << 6) | (byte(i) & 0x3f);
    }
    // Overlong encodings (below min), values past Unicode's end and UTF-16 surrogate halves are
    // all refused.
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code < 0xe000))
        return 0;
    return length;
}

bool isControlOrInvisibleMark(char32_t code)
{
    return code < 0x20 || (code >= 0x7f && code < 0xa0) || (code >= 0x202a && code <= 0x202e) ||
           (code >= 0x2066 && code <= 0x2069) || code == 0x200e || code == 0x200f ||
           code == 0x2028 || code == 0x2029 || code == 0xfeff;
}

std::string escapedForDisplay(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t code = 0;
        const std::size_t length = decodeUtf8(text, at, code);
        // A bad byte shows as \xNN and the walk resumes at the very next byte, so one bad byte
        // never swallows valid characters after it.
        if (length == 0) {
            shown += hexEscape("\\x%02x", static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (code == '\\')
            shown += "\\\\";
        else if (code == '\t')
            shown += "\\t";
        else if (code == '\n')
            shown += "\\n";
        else if (code == '\r')
            shown += "\\r";
        else if (code < 0x20 || code == 0x7f)
            shown += hexEscape("\\x%02x", static_cast<unsigned>(code));
        else if (isControlOrInvisibleMark(code))
            shown += hexEscape("\\u%04x", static_cast<unsigned>(code));
        else
            shown.append(text.substr(at, length));
        at += length;
    }
    return shown;
}

bool needsEscapeForDisplay(std::string_view text)
{
    char32_t code = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = decodeUtf8(text, at, code);
        // A backslash is not looked for here, which is why text whose only special characters are
        // backslashes comes back unchanged from safeForTerminal.
        if (length == 0 || isControlOrInvisibleMark(code))
            return true;
        at += length;
    }
    return false;
}

std::string safeForTerminal(std::string_view text)
{
    return needsEscapeForDisplay(text) ? escapedForDisplay(text) : std::string(text);
}

std::string safeLinesForTerminal(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        // Each line is checked separately, so one bad line is escaped while the others print as
        // they are; the line feeds between them are never escaped.
        shown += safeForTerminal(text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // Text ending in a line feed ends with an empty last piece, so the trailing line feed is
        // kept.
        if (end == std::string_view::npos)
            return shown;
        shown += '\n';
        start = end + 1;
    }
}

bool isUtf8Text(std::string_view text)
{
    char32_t code = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = decodeUtf8(text, at, code);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

} // namespace vpn

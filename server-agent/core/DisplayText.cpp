/*
 * Turns arbitrary bytes into printable, unambiguous text. escapedForDisplay walks its input with
 * decode and copies well-formed UTF-8 characters unchanged. It replaces invalid bytes, control
 * characters, backslashes and certain invisible code points with backslash escapes.
 * connectionLineForDisplay adds column-safe joining on top of this, and isUtf8Text uses the same
 * decoder to test a whole string.
 */
#include "DisplayText.h"

#include <cstdio>

namespace brisken {

namespace {

std::string hexEscape(const char *format, unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Decodes one well-formed UTF-8 sequence at `at`; 0 when there is none.
size_t decode(std::string_view text, size_t at, char32_t &code)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // Lead bytes 0xc0 and 0xc1 could only start overlong forms, and leads above 0xf4 exceed the
    // Unicode range, so both are rejected here.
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
    // A sequence cut off at the end of the text counts as invalid.
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3f);
    }
    // This rejects overlong forms, values beyond the Unicode range and surrogates; for example, e0
    // 80 80 decodes to 0, which is below 0x800.
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code < 0xe000))
        return 0;
    return length;
}

bool isInvisibleMark(char32_t code)
{
    return (code >= 0x80 && code < 0xa0) || (code >= 0x202a && code <= 0x202e) ||
           (code >= 0x2066 && code <= 0x2069) || code == 0x200e || code == 0x200f ||
           code == 0x2028 || code == 0x2029 || code == 0xfeff;
}

} // namespace

std::string escapedForDisplay(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        char32_t code = 0;
        const size_t length = decode(text, at, code);
        // A bad byte is escaped alone and decoding resumes at the next byte, so a following valid
        // character survives; for example, 0xff becomes "\xff".
        if (length == 0) {
            shown += hexEscape("\\x%02x", static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        // The backslash is doubled so that a literal backslash in the input cannot be mistaken for
        // one of the escapes produced here.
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
        else if (isInvisibleMark(code))
            shown += hexEscape("\\u%04x", static_cast<unsigned>(code));
        else
            shown.append(text.substr(at, length));
        at += length;
    }
    return shown;
}

std::string connectionLineForDisplay(const std::array<std::string, 4> &fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += " | ";
        // "|" passes through escapedForDisplay unchanged, so it is replaced here after escaping.
        for (const char c : escapedForDisplay(fields[i])) {
            if (c == '|')
                line += "\\x7c";
            else
                line += c;
        }
    }
    return line;
}

// An empty text counts as UTF-8.
bool isUtf8Text(std::string_view text)
{
    char32_t code = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t length = decode(text, at, code);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

} // namespace brisken

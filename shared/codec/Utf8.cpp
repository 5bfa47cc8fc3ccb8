/*
 * Decodes UTF-8 strictly, one code point at a time, and on that shared decoder builds validation,
 * the XML character check and conversion to UTF-16.
 */
#include "Utf8.h"

#include <cstdint>

namespace vpn::detail {

namespace {

// Decodes one code point at pos and advances pos; nothing on a malformed sequence.
std::optional<char32_t> decode(std::string_view text, std::size_t &pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(pos);
    std::size_t length;
    char32_t cp;
    char32_t minimum;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // A sequence cut short by the end of the text is malformed.
    if (text.size() - pos < length)
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byte(pos + i);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (next & 0x3F);
    }
    // ED A0 80 decodes to 0xD800, a surrogate, and is refused.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    pos += length;
    return cp;
}

} // namespace

bool isValidUtf8(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!decode(text, pos))
            return false;
    }
    return true;
}

bool fitsInXmlText(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto cp = decode(text, pos);
        // Below 0x20 only tab and line feed pass, so carriage return is refused.
        if (!cp || (*cp < 0x20 && *cp != '\t' && *cp != '\n') || *cp == 0xFFFE || *cp == 0xFFFF)
            return false;
    }
    return true;
}

std::optional<std::u16string> toUtf16(std::string_view text)
{
    std::u16string units;
    units.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto cp = decode(text, pos);
        if (!cp)
            return std::nullopt;
        // U+1F600 gives v = 0xF600, so the pair is 0xD83D then 0xDE00.
        if (*cp >= 0x10000) {
            const char32_t v = *cp - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(*cp));
        }
    }
    return units;
}

} // namespace vpn::detail

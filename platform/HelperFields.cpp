/*
 * Writes and reads the length-prefixed field text of HelperFields. Encoding emits the fields in
 * the map's name order; decoding walks the text header by header and takes each value by its
 * stated length instead of searching for a line feed, so values may hold any bytes.
 */
#include "HelperFields.h"

#include <charconv>

namespace vpn {

namespace {

bool isFieldName(std::string_view name)
{
    // Field names are 1 to 64 characters of lowercase letters, digits and '-'.
    if (name.empty() || name.size() > 64)
        return false;
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    }
    return true;
}

} // namespace

std::string encodeHelperFields(const HelperFields &fields)
{
    std::string text;
    for (const auto &[name, value] : fields) {
        text += name + ' ' + std::to_string(value.size()) + '\n';
        text += value;
        text += '\n';
    }
    return text;
}

std::optional<HelperFields> decodeHelperFields(std::string_view text, std::size_t maxSize,
                                               std::string *why)
{
    const auto fail = [why](const char *reason) -> std::optional<HelperFields> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (text.size() > maxSize)
        return fail("the message is too large");
    HelperFields fields;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // The first blank may lie past the line feed when a header has none; blank > end catches
        // that instead of reading a name across lines.
        const size_t blank = text.find(' ');
        if (end == std::string_view::npos || blank == std::string_view::npos || blank > end)
            return fail("a field's header is not \"NAME LENGTH\"");
        const std::string_view name = text.substr(0, blank);
        const std::string_view number = text.substr(blank + 1, end - blank - 1);
        std::size_t length = 0;
        // from_chars takes no sign or leading space, and rest must reach the end, so "12x" or "
        // 12" fails.
        const auto [rest, error] =
            std::from_chars(number.data(), number.data() + number.size(), length);
        if (!isFieldName(name) || number.empty() || error != std::errc() ||
            rest != number.data() + number.size())
            return fail("a field's header is not \"NAME LENGTH\"");
        text.remove_prefix(end + 1);
        // Example: after "key 3\n" the text must be "abc\n...", with index 3 holding the line
        // feed; an empty value needs just "\n".
        if (length >= text.size() || text[length] != '\n')
            return fail("a field is shorter than its length says");
        // emplace leaves an existing name untouched and reports false, so a repeated name fails
        // the whole message.
        if (!fields.emplace(std::string(name), std::string(text.substr(0, length))).second)
            return fail("a field comes twice");
        text.remove_prefix(length + 1);
    }
    return fields;
}

} // namespace vpn

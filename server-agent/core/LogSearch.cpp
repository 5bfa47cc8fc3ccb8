/*
 * Cuts a line to a number of UTF-8 characters by walking whole sequences. Any byte that does not
 * start a complete sequence counts as one character, so the cut never splits a valid sequence.
 */
#include "LogSearch.h"

namespace brisken {

namespace {

// Length of the UTF-8 sequence starting at `at`, or 1 for a byte that starts none.
size_t sequenceLength(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    // Leads 0x80 to 0xc1 and 0xf5 upward start no sequence and count as one byte.
    size_t length = lead < 0x80                   ? 1
                    : lead >= 0xf0 && lead < 0xf5 ? 4
                    : lead >= 0xe0                ? 3
                    : lead >= 0xc2                ? 2
                                                  : 1;
    // A sequence cut short by the end of the text falls back to a single byte.
    if (at + length > text.size())
        return 1;
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80)
            return 1;
    }
    return length;
}

} // namespace

std::string firstCharacters(std::string_view line, size_t count)
{
    size_t at = 0;
    // For "héllo" with count 2, at goes 0 → 1 → 3, giving "hé" (3 bytes).
    for (size_t taken = 0; taken < count && at < line.size(); ++taken)
        at += sequenceLength(line, at);
    return std::string(line.substr(0, at));
}

} // namespace brisken

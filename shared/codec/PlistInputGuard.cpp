/*
 * Checks untrusted property-list bytes against structural limits before any parser sees them. For
 * XML, one pass counts character references and checks each <integer> and <real> body. Another
 * pass counts element nesting while skipping comments, CDATA, processing instructions and a
 * document type declaration. For binary input, BinaryScan reads the trailer and then decodes one
 * object's marker and references at a time. binaryPlistWithinBounds walks the reference graph from
 * the top object on an explicit stack, keeping each object's state, expanded cost and height, so a
 * shared object is scanned once but charged at every reference; readTrailer must succeed before
 * offsetOf, isKeyString or object is called, since they read the offset table it locates.
 */
#include "PlistInputGuard.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vpn::detail {

namespace {

// Strips spaces, tabs, CR and LF from both ends, so "  12\n" gives "12". All-whitespace text gives
// an empty view.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// std::from_chars accepts a leading '-' but not '+', so one '+' is dropped first. The whole
// trimmed text must be consumed and must fit int64. "0x10" stops after "0" and
// "9223372036854775808" reports out of range, so both are refused, as is empty text.
bool strictInteger(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Same shape as strictInteger, but for double. from_chars also reads "inf" and "nan", which
// isfinite rejects. A value too large, such as "1e400", reports out of range and is refused too.
bool strictReal(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() &&
           std::isfinite(value);
}

/// Every element `name` holds text that `valid` accepts; none is empty.
bool elementsHold(std::string_view text, std::string_view name, bool (*valid)(std::string_view))
{
    const std::string open = "<" + std::string(name);
    const std::string close = "</" + std::string(name) + ">";
    std::size_t pos = 0;
    // Each match moves pos past the name, so a skipped near-match such as <integers> is not found
    // again.
    while ((pos = text.find(open, pos)) != std::string_view::npos) {
        pos += open.size();
        if (pos >= text.size())
            return false;
        // Another element whose name only starts the same way.
        if (text[pos] != '>' && text[pos] != '/' && text[pos] != ' ' && text[pos] != '\t')
            continue;
        const auto tagEnd = text.find('>', pos);
        // An empty element such as <integer/> has no body and is refused. tagEnd lies past the
        // name, so tagEnd - 1 is in range.
        if (tagEnd == std::string_view::npos || text[tagEnd - 1] == '/')
            return false;
        // The body is everything up to the first matching close tag. Any markup inside it reaches
        // valid as text and fails there.
        const auto end = text.find(close, tagEnd);
        if (end == std::string_view::npos || !valid(text.substr(tagEnd + 1, end - tagEnd - 1)))
            return false;
        pos = end + close.size();
    }
    return true;
}

} // namespace

bool xmlPlistScalarsSound(std::span<const std::uint8_t> bytes, std::size_t maxReferences)
{
    const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    // Every '&' counts, wherever it stands, so the number is an upper bound on the references the
    // parser decodes.
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '&')) > maxReferences)
        return false;
    return elementsHold(text, "integer", strictInteger) && elementsHold(text, "real", strictReal);
}

std::uint64_t expansionBudget(std::size_t inputSize)
{
    // A fixed 64 MiB plus 64 per input byte, so a 1 MiB file gets 128 MiB of expanded cost.
    constexpr std::uint64_t floor = 64ull << 20;
    return floor + 64ull * static_cast<std::uint64_t>(inputSize);
}

namespace {

// Charged per expanded object on top of its payload bytes, so scalars and empty containers still
// cost something.
constexpr std::uint64_t kObjectCost = 64;

// Callers pass 1 to 8 bytes; {0x01, 0x02} gives 0x0102 = 258.
std::uint64_t readBigEndian(const std::uint8_t *p, std::size_t size)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value = (value << 8) | p[i];
    return value;
}

// One object as the walk needs it: payload size for the cost, a date for the caller, and child
// indices into the object table.
struct BinaryObject
{
    std::uint64_t payloadBytes = 0;
    // For a dictionary the keys come first; see isKeyString.
    std::uint64_t keyCount = 0;
    std::optional<double> date;
    std::vector<std::uint64_t> children;
};

class BinaryScan
{
public:
    explicit BinaryScan(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // The last 32 bytes hold two single-byte widths at offsets 6 and 7: offset-table entries and
    // object references. Three big-endian 64-bit fields follow: object count, top object index and
    // offset-table position.
    bool readTrailer()
    {
        constexpr std::size_t header = 8, trailer = 32;
        if (m_bytes.size() < header + trailer)
            return false;
        if (std::memcmp(m_bytes.data(), "bplist00", header) != 0)
            return false;
        const std::uint8_t *t = m_bytes.data() + m_bytes.size() - trailer;
        m_offsetSize = t[6];
        m_refSize = t[7];
        m_objectCount = readBigEndian(t + 8, 8);
        m_top = readBigEndian(t + 16, 8);
        m_tableOffset = readBigEndian(t + 24, 8);
        // Size is at least 40 here, so this subtraction does not wrap.
        const std::uint64_t tableLimit = m_bytes.size() - trailer;
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return false;
        if (m_objectCount == 0 || m_top >= m_objectCount)
            return false;
        if (m_tableOffset < header || m_tableOffset > tableLimit)
            return false;
        // Divides instead of multiplying so a huge count cannot overflow. With tableLimit 68,
        // tableOffset 60 and offsetSize 2, at most 4 objects fit.
        if (m_objectCount > (tableLimit - m_tableOffset) / m_offsetSize)
            return false;
        return true;
    }

    std::uint64_t top() const { return m_top; }
    std::uint64_t objectCount() const { return m_objectCount; }

    // Requires index < objectCount, which readTrailer's checks keep inside the table. An offset
    // below tableOffset guarantees that the marker byte callers read is inside the input.
    std::optional<std::uint64_t> offsetOf(std::uint64_t index) const
    {
        const std::uint64_t offset =
            readBigEndian(m_bytes.data() + m_tableOffset + index * m_offsetSize, m_offsetSize);
        // Objects live between the header and the offset table.
        if (offset < 8 || offset >= m_tableOffset)
            return std::nullopt;
        return offset;
    }

    // A usable dictionary key: an ASCII or UTF-16 string without NUL characters, which
    // libplist 2.2 would otherwise meet with a failed assertion.
    bool isKeyString(std::uint64_t index) const
    {
        // Kind 0x5 holds one byte per character and kind 0x6 two (big-endian UTF-16). Any other
        // kind, numbers included, is not a key.
        const auto offset = offsetOf(index);
        if (!offset)
            return false;
        std::uint64_t pos = *offset;
        const std::uint8_t marker = m_bytes[pos++];
        const unsigned kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6)
            return false;
        const auto length = lengthAt(marker & 0x0F, pos);
        const std::uint64_t unit = kind == 0x6 ? 2 : 1;
        // The string's bytes must end before the offset table; dividing by unit keeps the check
        // from overflowing.
        if (!length || *length > (m_tableOffset - pos) / unit)
            return false;
        for (std::uint64_t i = 0; i < *length; ++i) {
            const std::uint8_t *p = m_bytes.data() + pos + i * unit;
            // A NUL is a zero byte in ASCII or a zero 16-bit unit in UTF-16.
            if (p[0] == 0 && (unit == 1 || p[1] == 0))
                return false;
        }
        return true;
    }

    std::optional<BinaryObject> object(std::uint64_t index) const
    {
        const auto offset = offsetOf(index);
        if (!offset)
            return std::nullopt;
        std::uint64_t pos = *offset;
        const std::uint8_t marker = m_bytes[pos++];
        const unsigned kind = marker >> 4, info = marker & 0x0F;
        BinaryObject result;
        // The marker's high nibble picks the kind and its low nibble gives a size or count.
        switch (kind) {
        // Kind 0x0 allows only false (0x8) and true (0x9); every other low nibble is refused.
        case 0x0:
            if (info != 0x8 && info != 0x9)
                return std::nullopt;
            return result;
        // An integer takes 2^info bytes, from 1 to 16.
        case 0x1:
            if (info > 4 || !fits(pos, std::uint64_t{1} << info))
                return std::nullopt;
            // The parser keeps the low half of a 16-byte integer only.
            if (info == 4 && readBigEndian(m_bytes.data() + pos, 8) != 0)
                return std::nullopt;
            return result;
        // A real with info 2 is a 4-byte float; with info 3 it is an 8-byte double.
        case 0x2:
            if ((info != 2 && info != 3) || !fits(pos, std::uint64_t{1} << info))
                return std::nullopt;
            return result;
        // A date is an 8-byte big-endian double.
        case 0x3: {
            if (info != 3 || !fits(pos, 8))
                return std::nullopt;
            // The parser turns the date into 32-bit seconds; refuse what would not fit.
            const std::uint64_t raw = readBigEndian(m_bytes.data() + pos, 8);
            // The bits are copied, not converted, so they read back as the stored double.
            double seconds;
            std::memcpy(&seconds, &raw, sizeof seconds);
            // Both ends are excluded, so exactly INT32_MAX seconds is refused as well.
            if (!std::isfinite(seconds) || seconds <= std::numeric_limits<std::int32_t>::min() ||
                seconds >= std::numeric_limits<std::int32_t>::max())
                return std::nullopt;
            result.date = seconds;
            return result;
        }
        // Kind 0x4 is data, 0x5 ASCII text and 0x6 UTF-16 text. The length counts bytes, or 16-bit
        // units for 0x6.
        case 0x4:
        case 0x5:
        case 0x6: {
            auto length = lengthAt(info, pos);
            const std::uint64_t unit = kind == 0x6 ? 2 : 1;
            if (!length || *length > (m_tableOffset - pos) / unit)
                return std::nullopt;
            // The parser cuts a text at a NUL character and drops a lone surrogate:
            // such texts would not read back whole.
            if (kind != 0x4 && !wholeText(pos, *length, kind == 0x6))
                return std::nullopt;
            // A UTF-16 unit becomes at most three bytes of UTF-8.
            result.payloadBytes = kind == 0x6 ? *length * 3 : *length;
            return result;
        }
        // A UID takes info + 1 bytes, from 1 to 8.
        case 0x8:
            if (info > 7 || !fits(pos, info + 1))
                return std::nullopt;
            return result;
        // Kind 0xA is an array with count references. Kind 0xD is a dictionary with count key
        // references followed by count value references.
        case 0xA:
        case 0xD: {
            auto count = lengthAt(info, pos);
            if (!count)
                return std::nullopt;
            const std::uint64_t refs = kind == 0xD ? 2 : 1;
            // Division checks that all references end before the offset table without computing
            // count * refs * m_refSize. For example, 100 bytes with 2-byte references hold a
            // dictionary of at most 25 entries.
            if (*count > (m_tableOffset - pos) / m_refSize / refs)
                return std::nullopt;
            const std::uint64_t total = *count * refs;
            result.keyCount = kind == 0xD ? *count : 0;
            result.children.reserve(total);
            for (std::uint64_t i = 0; i < total; ++i) {
                const std::uint64_t ref =
                    readBigEndian(m_bytes.data() + pos + i * m_refSize, m_refSize);
                // Each reference must name an existing object. Each of the first keyCount
                // references, the keys, must also be a usable key string.
                if (ref >= m_objectCount || (i < result.keyCount && !isKeyString(ref)))
                    return std::nullopt;
                result.children.push_back(ref);
            }
            return result;
        }
        // Any other marker kind is refused.
        default:
            return std::nullopt;
        }
    }

private:
    // The caller has already checked that length units lie before the offset table. ASCII text may
    // hold no zero byte. UTF-16 is read big-endian: a high surrogate must be followed by a low
    // one, which is then skipped, and a lone low surrogate is refused. D83D DE00 passes; D83D 0041
    // does not.
    bool wholeText(std::uint64_t pos, std::uint64_t length, bool utf16) const
    {
        const std::uint8_t *p = m_bytes.data() + pos;
        if (!utf16)
            return std::memchr(p, 0, length) == nullptr;
        for (std::uint64_t i = 0; i < length; ++i) {
            const auto unit = static_cast<std::uint16_t>((p[2 * i] << 8) | p[2 * i + 1]);
            if (unit == 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
                return false;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (i + 1 >= length)
                    return false;
                const auto next = static_cast<std::uint16_t>((p[2 * i + 2] << 8) | p[2 * i + 3]);
                if (next < 0xDC00 || next > 0xDFFF)
                    return false;
                ++i;
            }
        }
        return true;
    }

    // Tests pos first so the subtraction cannot wrap. True when size bytes from pos end at or
    // before the offset table.
    bool fits(std::uint64_t pos, std::uint64_t size) const
    {
        return pos <= m_tableOffset && size <= m_tableOffset - pos;
    }

    // Count of an object: in the marker's low nibble, or, when that is 0xF, in a
    // following integer object of 1, 2, 4 or 8 bytes.
    std::optional<std::uint64_t> lengthAt(unsigned info, std::uint64_t &pos) const
    {
        if (info != 0xF)
            return info;
        // A count that does not fit the nibble follows as an integer marker 0x10 to 0x13, and pos
        // moves past it so the caller reads the payload next. For example, 0x5F then 0x10 0x20
        // gives length 32, with pos advanced past 0x10 0x20.
        if (!fits(pos, 1))
            return std::nullopt;
        const std::uint8_t marker = m_bytes[pos++];
        if ((marker >> 4) != 0x1 || (marker & 0x0F) > 3)
            return std::nullopt;
        const std::uint64_t size = std::uint64_t{1} << (marker & 0x0F);
        if (!fits(pos, size))
            return std::nullopt;
        const std::uint64_t value = readBigEndian(m_bytes.data() + pos, size);
        pos += size;
        return value;
    }

    std::span<const std::uint8_t> m_bytes;
    // Both widths are 1 to 8 once readTrailer succeeds.
    unsigned m_offsetSize = 0, m_refSize = 0;
    std::uint64_t m_objectCount = 0, m_top = 0, m_tableOffset = 0;
};

} // namespace

bool binaryPlistWithinBounds(std::span<const std::uint8_t> bytes, std::size_t maxDepth,
                             std::uint64_t budget, std::vector<double> *dates)
{
    BinaryScan scan(bytes);
    if (!scan.readTrailer())
        return false;

    // state marks each object as not yet reached, on the current path (Open) or fully scanned
    // (Done). cost and height of a Done object are kept for later references to it. count fits in
    // memory because readTrailer proved the offset table lies inside the input.
    enum : std::uint8_t { Unseen, Open, Done };
    const std::size_t count = static_cast<std::size_t>(scan.objectCount());
    std::vector<std::uint8_t> state(count, Unseen);
    std::vector<std::uint64_t> cost(count, 0);
    // Levels below each finished object. A shared object reached again from deeper down
    // nests that much deeper there, since the parser expands it at every reference.
    std::vector<std::uint32_t> height(count, 0);

    struct Frame
    {
        std::uint64_t index;
        BinaryObject object;
        std::size_t next = 0;
        std::uint64_t cost = 0;
        std::uint32_t height = 0;
    };
    // An explicit stack: the scan itself must not recurse on hostile input. The object
    // of stack entry i sits at level i; the top object is level 0.
    std::vector<Frame> stack;
    // Decodes and pushes one object. A date is recorded only here, on the object's first visit, so
    // each date object is reported once.
    auto open = [&](std::uint64_t index) {
        auto object = scan.object(index);
        if (!object)
            return false;
        state[index] = Open;
        if (dates && object->date)
            dates->push_back(*object->date);
        const std::uint64_t own = kObjectCost + object->payloadBytes;
        stack.push_back(Frame{index, std::move(*object), 0, own, 0});
        return true;
    };
    if (!open(scan.top()))
        return false;
    while (!stack.empty()) {
        // frame is not touched after open(), whose push_back may move the stack's storage.
        Frame &frame = stack.back();
        // This runs after every cost added to the top frame and before that frame finishes. So a
        // Done object's cost never exceeds budget, and the sums cannot overflow.
        if (frame.cost > budget)
            return false;
        if (frame.next < frame.object.children.size()) {
            const std::uint64_t child = frame.object.children[frame.next++];
            // The child's level equals the stack size, since the parent sits at stack.size() - 1.
            const std::size_t childLevel = stack.size();
            // An Open child is an ancestor still on the stack, so the object would contain itself.
            if (state[child] == Open)
                return false;
            if (state[child] == Done) {
                // A finished object's stored height says how far it reaches below this new level.
                if (childLevel + height[child] > maxDepth)
                    return false;
                // A shared object is charged in full at each reference, as it is expanded. An
                // array holding three references to an object of cost 1000 costs 64 + 3000.
                frame.cost += cost[child];
                frame.height = std::max(frame.height, height[child] + 1);
                continue;
            }
            // Checked before decoding, so a too-deep object is never opened.
            if (childLevel > maxDepth)
                return false;
            if (!open(child))
                return false;
            continue;
        }
        // frame refers to the element that pop_back destroys, so its totals are copied first.
        const std::uint64_t finishedCost = frame.cost;
        const std::uint32_t finishedHeight = frame.height;
        state[frame.index] = Done;
        cost[frame.index] = finishedCost;
        height[frame.index] = finishedHeight;
        stack.pop_back();
        // The parent takes the finished cost and a height one greater.
        if (!stack.empty()) {
            stack.back().cost += finishedCost;
            stack.back().height = std::max(stack.back().height, finishedHeight + 1);
        }
    }
    return true;
}

bool xmlPlistWithinBounds(std::span<const std::uint8_t> bytes, std::size_t maxDepth)
{
    const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    std::size_t depth = 0;
    std::size_t pos = 0;
    // Moves pos past the next occurrence of end. An unterminated construct refuses the whole
    // input.
    auto skipTo = [&](std::string_view end) {
        const auto found = text.find(end, pos);
        if (found == std::string_view::npos)
            return false;
        pos = found + end.size();
        return true;
    };
    auto isNameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.' || c == ':';
    };
    // Text between tags is passed over by jumping to the next '<'.
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        const std::string_view rest = text.substr(pos);
        // Comments, CDATA and processing instructions may hold '<' and '>' freely, so they are
        // skipped whole and not counted.
        if (rest.starts_with("<!--")) {
            pos += 4;
            if (!skipTo("-->"))
                return false;
        } else if (rest.starts_with("<![CDATA[")) {
            pos += 9;
            if (!skipTo("]]>"))
                return false;
        } else if (rest.starts_with("<?")) {
            pos += 2;
            if (!skipTo("?>"))
                return false;
        } else if (rest.starts_with("<!")) {
            // A document type declaration. An internal subset would let the parser and
            // this scan disagree on where it ends; property lists never have one.
            const auto end = text.find('>', pos);
            if (end == std::string_view::npos ||
                text.substr(pos, end - pos).find('[') != std::string_view::npos)
                return false;
            pos = end + 1;
        } else if (rest.starts_with("</")) {
            // End tags are not matched by name. depth only drops and never goes below zero, so
            // stray end tags build no credit. The rest of the tag is passed over by the next
            // search for '<'.
            if (depth > 0)
                --depth;
            pos += 2;
        } else {
            // Only the plain form <name/> counts as empty; any other start tag is taken
            // to open a level, which can only overestimate the depth.
            std::size_t i = 1;
            while (i < rest.size() && isNameChar(rest[i]))
                ++i;
            while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t'))
                ++i;
            // A name is required, hence i > 1. Both <true/> and <true /> count as empty, while
            // <key a='1'/> counts as opening a level.
            const bool empty = i > 1 && rest.substr(i).starts_with("/>");
            // For example, <plist><dict><array> reaches depth 3.
            if (!empty && ++depth > maxDepth)
                return false;
            // Find the end of the tag. With no '<' anywhere in it and no '>' inside
            // quotes, every tokenizer ends the tag at the same '>', so no end tag can
            // hide in an attribute value.
            char quote = 0;
            // Stops at the first '>' outside quotes. A '<' anywhere in the tag, or a '>' inside
            // quotes, refuses the input.
            for (; i < rest.size(); ++i) {
                const char c = rest[i];
                if (c == '<')
                    return false;
                if (quote) {
                    if (c == '>')
                        return false;
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            // No closing '>' appeared before the end of input.
            if (i == rest.size())
                return false;
            pos += i + 1;
        }
    }
    return true;
}

} // namespace vpn::detail

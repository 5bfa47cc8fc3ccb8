/*
 * Turns a PlistValue tree into the binary property-list format: the bplist00 header, every object
 * in depth-first order, an offset table, and a 32-byte trailer. Writer works in two passes. The
 * counting pass sizes the tree so the width of object references is known before any reference is
 * written. The emitting pass then writes each object, reserving its children's reference slots
 * first and filling them as the children are written after it. The root is object 0.
 */
#include "BinaryPlistWriter.h"

#include "Utf8.h"

#include <bit>
#include <cstring>

namespace vpn::detail {

namespace {

/// Bytes needed for an unsigned number: 1, 2, 4 or 8.
int widthFor(std::uint64_t value)
{
    if (value <= 0xFF)
        return 1;
    if (value <= 0xFFFF)
        return 2;
    if (value <= 0xFFFFFFFF)
        return 4;
    return 8;
}

void putBigEndian(Bytes &out, std::uint64_t value, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

class Writer
{
public:
    Bytes write(const PlistValue &root)
    {
        count(root);
        // References name objects 0 to count-1, so the largest index sets their width; for
        // example, 300 objects give index 299 and 2-byte references.
        m_refWidth = widthFor(m_objectCount == 0 ? 0 : m_objectCount - 1);
        m_out.assign({'b', 'p', 'l', 'i', 's', 't', '0', '0'});
        m_offsets.reserve(m_objectCount);
        m_next = 0;
        emit(root);

        // The offset table starts right after the last object, so its own offset is larger than
        // any entry and sets the entry width.
        const std::uint64_t tableOffset = m_out.size();
        const int offsetWidth = widthFor(tableOffset);
        for (const std::uint64_t offset : m_offsets)
            putBigEndian(m_out, offset, offsetWidth);
        // The trailer is six unused bytes, the offset and reference widths, then the object count,
        // root index and table offset as 8-byte big-endian numbers: 32 bytes in all.
        m_out.insert(m_out.end(), 6, 0);
        m_out.push_back(static_cast<std::uint8_t>(offsetWidth));
        m_out.push_back(static_cast<std::uint8_t>(m_refWidth));
        putBigEndian(m_out, m_objectCount, 8);
        putBigEndian(m_out, 0, 8); // the root is object 0
        putBigEndian(m_out, tableOffset, 8);
        return std::move(m_out);
    }

private:
    /// How many objects the tree makes: one per value, and one per dictionary key.
    void count(const PlistValue &value)
    {
        ++m_objectCount;
        if (const auto *array = value.asArray()) {
            for (const auto &item : *array)
                count(item);
        } else if (const auto *dictionary = value.asDictionary()) {
            // Each key counts as a separate string object, because keys are written one per entry
            // and never shared with equal keys elsewhere.
            m_objectCount += dictionary->size();
            for (const auto &[key, item] : *dictionary)
                count(item);
        }
    }

    /// A marker with a count: in its low nibble, or as an integer object after it.
    void marker(std::uint8_t kind, std::uint64_t count)
    {
        // Counts up to 14 fit in the low nibble, and 15 means an integer object follows; for
        // example, an array of 20 items starts 0xAF, 0x10, 0x14.
        if (count < 15) {
            m_out.push_back(static_cast<std::uint8_t>(kind | count));
            return;
        }
        m_out.push_back(static_cast<std::uint8_t>(kind | 0x0F));
        const int width = widthFor(count);
        // The integer marker's low nibble is log2 of its byte width, so widths 1, 2, 4 and 8 give
        // 0, 1, 2 and 3.
        m_out.push_back(static_cast<std::uint8_t>(0x10 | std::countr_zero(unsigned(width))));
        putBigEndian(m_out, count, width);
    }

    void emitString(const std::string &text)
    {
        m_offsets.push_back(m_out.size());
        ++m_next;
        // ASCII text takes one byte per character; any other text is stored as big-endian UTF-16
        // with its count in units, not bytes.
        bool ascii = true;
        for (const unsigned char c : text)
            ascii = ascii && c < 0x80;
        if (ascii) {
            marker(0x50, text.size());
            m_out.insert(m_out.end(), text.begin(), text.end());
            return;
        }
        // Text that is not valid UTF-8 is written as an empty UTF-16 string.
        const std::u16string units = toUtf16(text).value_or(std::u16string());
        marker(0x60, units.size());
        for (const char16_t unit : units)
            putBigEndian(m_out, unit, 2);
    }

    void putDouble(std::uint8_t markerByte, double value)
    {
        m_out.push_back(markerByte);
        putBigEndian(m_out, std::bit_cast<std::uint64_t>(value), 8);
    }

    /// Writes the value as object m_next and its children after it; returns its index.
    std::uint64_t emit(const PlistValue &value)
    {
        const std::uint64_t index = m_next;
        if (const std::string *text = value.asString()) {
            emitString(*text);
            return index;
        }
        m_offsets.push_back(m_out.size());
        ++m_next;
        switch (value.type()) {
        case PlistValue::Type::Null:
            m_out.push_back(0x00);
            break;
        case PlistValue::Type::Boolean:
            m_out.push_back(*value.asBoolean() ? 0x09 : 0x08);
            break;
        case PlistValue::Type::Integer: {
            const std::int64_t number = *value.asInteger();
            // Negative numbers always take 8 bytes so their two's-complement bits survive whole;
            // for example, -1 becomes 0x13 followed by eight 0xFF bytes.
            const int width = number < 0 ? 8 : widthFor(static_cast<std::uint64_t>(number));
            m_out.push_back(static_cast<std::uint8_t>(0x10 | std::countr_zero(unsigned(width))));
            putBigEndian(m_out, static_cast<std::uint64_t>(number), width);
            break;
        }
        case PlistValue::Type::Real:
            putDouble(0x23, *value.asReal());
            break;
        case PlistValue::Type::Date:
            putDouble(0x33, value.asDate()->secondsSinceReferenceDate);
            break;
        case PlistValue::Type::Data: {
            const Bytes &data = *value.asData();
            marker(0x40, data.size());
            m_out.insert(m_out.end(), data.begin(), data.end());
            break;
        }
        case PlistValue::Type::Uid: {
            const std::uint64_t uid = *value.asUid();
            const int width = widthFor(uid);
            // Unlike an integer, a UID's marker holds its width minus one.
            m_out.push_back(static_cast<std::uint8_t>(0x80 | (width - 1)));
            putBigEndian(m_out, uid, width);
            break;
        }
        case PlistValue::Type::Array: {
            const auto &items = *value.asArray();
            marker(0xA0, items.size());
            // Children are written after their container, so their indices are only known later;
            // the slots are reserved now and filled as each child returns.
            const size_t refs = m_out.size();
            m_out.resize(refs + items.size() * m_refWidth);
            size_t slot = 0;
            for (const auto &item : items)
                putReference(refs + slot++ * m_refWidth, emit(item));
            break;
        }
        case PlistValue::Type::Dictionary: {
            const auto &entries = *value.asDictionary();
            marker(0xD0, entries.size());
            const size_t refs = m_out.size();
            m_out.resize(refs + 2 * entries.size() * m_refWidth);
            size_t slot = 0;
            for (const auto &[key, item] : entries) {
                // The key takes the next index and is written before its value. Key references
                // fill the first half of the slots and value references the second half.
                const std::uint64_t keyIndex = m_next;
                emitString(key);
                putReference(refs + slot * m_refWidth, keyIndex);
                putReference(refs + (entries.size() + slot) * m_refWidth, emit(item));
                ++slot;
            }
            break;
        }
        // Strings were written by the early return above.
        case PlistValue::Type::String:
            break;
        }
        return index;
    }

    void putReference(size_t at, std::uint64_t index)
    {
        for (int i = 0; i < m_refWidth; ++i)
            m_out[at + i] = static_cast<std::uint8_t>(index >> ((m_refWidth - 1 - i) * 8));
    }

    Bytes m_out;
    std::vector<std::uint64_t> m_offsets;
    std::uint64_t m_objectCount = 0;
    std::uint64_t m_next = 0;
    int m_refWidth = 1;
};

} // namespace

Bytes writeBinaryPlist(const PlistValue &root)
{
    return Writer().write(root);
}

} // namespace vpn::detail

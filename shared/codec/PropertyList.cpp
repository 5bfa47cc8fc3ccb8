/*
 * Converts between PlistValue trees and property-list bytes in XML or binary form. It uses
 * libplist for parsing and for XML output, and detail::writeBinaryPlist for binary output. Reading
 * checks the input's bounds first, parses it into a libplist tree, then fromNode walks that tree
 * into a PlistValue; any bad node fails the whole read. Writing goes the other way through toNode,
 * where refusing any node refuses the whole value. XML parsing and printing run under a
 * thread-local C numeric locale, and binary reading recovers exact dates through a DateTable
 * filled by the bounds scan.
 */
#include "PropertyList.h"

#include "AtomicFile.h"
#include "BinaryPlistWriter.h"

#include "PlistInputGuard.h"
#include "Utf8.h"

#include <plist/plist.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <locale.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vpn {

namespace {

// Deleter behind PlistHandle, so a libplist node is released on every return path, early failures
// included.
struct PlistFree
{
    void operator()(void *node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

// Releases buffers that libplist hands back for the caller to free with free(): the array and
// dictionary iterators and the dictionary keys below.
struct CFree
{
    void operator()(void *p) const { std::free(p); }
};

// Input starting with these eight bytes goes to the binary reader; anything else is treated as
// XML.
constexpr std::string_view kBinaryMagic = "bplist00";

// libplist 2.2 reads XML reals with the calling thread's numeric locale, so under a
// comma-decimal locale (which a Qt program adopts at start) "2.5" reads as 2. This
// pins the C locale for the current thread only, for the duration of one call.
class CNumericLocale
{
public:
    // If newlocale fails, m_c stays null and uselocale is never called, so active() reports false
    // and the caller gives up rather than parse or print numbers under the wrong locale.
    CNumericLocale()
        : m_c(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr))),
          m_previous(m_c ? uselocale(m_c) : static_cast<locale_t>(nullptr))
    {
    }
    // Restores the previous locale before freeing ours, because the thread must not still be using
    // a locale when it is freed.
    ~CNumericLocale()
    {
        if (m_c) {
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    // A copy would restore and free the same locale twice.
    CNumericLocale(const CNumericLocale &) = delete;
    CNumericLocale &operator=(const CNumericLocale &) = delete;
    bool active() const { return m_c != static_cast<locale_t>(nullptr); }

private:
    locale_t m_c;
    locale_t m_previous;
};

// --- reading -------------------------------------------------------------------

// libplist 2.2 hands out a date as whole seconds (cut toward zero) and microseconds
// made positive and cut, so 0.5 s before 2001 reads as 0.5 s after it, and every
// date loses what lies below a microsecond. The exact values come from the bounds
// scan of the binary input; this table finds them again from libplist's pair.
class DateTable
{
public:
    // Groups the exact dates by the pair libplist will report for them, so several exact values
    // can share one pair.
    explicit DateTable(const std::vector<double> &exact)
    {
        for (const double value : exact)
            m_byPair[pairOf(value)].push_back(value);
    }

    // The one exact date behind libplist's pair; nothing when none or several differ.
    std::optional<double> find(std::int32_t sec, std::int32_t usec) const
    {
        if (const auto exact = unique(sec, {usec}))
            return exact;
        // In case libplist's rounding differs from ours by one.
        return unique(sec, {usec - 1, usec + 1});
    }

private:
    // Mirrors libplist's lossy split: -0.5 gives trunc -0 and usec 500000, so it gives (0,
    // 500000), the same pair as +0.5.
    static std::pair<std::int32_t, std::int32_t> pairOf(double value)
    {
        const double whole = std::trunc(value);
        return {static_cast<std::int32_t>(whole),
                static_cast<std::int32_t>(std::fabs(value - whole) * 1e6)};
    }

    // Returns a value only when every entry under every listed pair is the same number. With -0.5
    // and 0.5 both under (0, 500000), the second differs from the first and the result is nothing;
    // the same value repeated is accepted.
    std::optional<double> unique(std::int32_t sec, std::initializer_list<std::int32_t> usecs) const
    {
        std::optional<double> found;
        for (const std::int32_t usec : usecs) {
            const auto it = m_byPair.find({sec, usec});
            if (it == m_byPair.end())
                continue;
            for (const double value : it->second) {
                if (found && *found != value)
                    return std::nullopt;
                found = value;
            }
        }
        return found;
    }

    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<double>> m_byPair;
};

// Recursively turns one libplist node into a PlistValue; dates is null for XML input, and any
// nothing from a child makes the whole result nothing.
std::optional<PlistValue> fromNode(plist_t node, bool xml, const DateTable *dates,
                                   std::size_t depth)
{
    // Also stops on a null root, which is what a failed parse leaves.
    if (!node || depth > kMaxNestingDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PlistValue(value != 0);
    }
    case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return PlistValue(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PlistValue(value);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        // A string node without text reads as the empty string.
        if (!text)
            return PlistValue(std::string());
        std::string value(text, static_cast<std::size_t>(length));
        if (!detail::isValidUtf8(value))
            return std::nullopt;
        return PlistValue(std::move(value));
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char *data = plist_get_data_ptr(node, &length);
        const auto *begin = reinterpret_cast<const std::uint8_t *>(data);
        // A data node without a buffer reads as empty bytes.
        return PlistValue(data ? Bytes(begin, begin + length) : Bytes());
    }
    case PLIST_DATE: {
        std::int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // For binary input a date whose exact value cannot be found uniquely fails the read
        // instead of yielding libplist's truncated value.
        if (dates) {
            const auto exact = dates->find(sec, usec);
            if (!exact)
                return std::nullopt;
            return PlistValue(PlistDate{*exact});
        }
        // XML dates hold whole seconds, so the pair is exact there.
        return PlistValue(PlistDate{static_cast<double>(sec) + static_cast<double>(usec) / 1e6});
    }
    case PLIST_UID: {
        std::uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return PlistValue(PlistUid{value});
    }
    case PLIST_ARRAY: {
        PlistValue::Array items;
        items.reserve(plist_array_get_size(node));
        // The iterator, not plist_array_get_item: on a parsed array libplist 2.2 finds
        // the n-th item by walking the list, which makes a large array quadratic.
        plist_array_iter iter = nullptr;
        plist_array_new_iter(node, &iter);
        // Owns the iterator so it is freed on the early returns inside the loop as well.
        std::unique_ptr<void, CFree> iterOwner(iter);
        while (true) {
            plist_t child = nullptr;
            plist_array_next_item(node, iter, &child);
            // libplist marks the end of the array by leaving child null.
            if (!child)
                break;
            auto item = fromNode(child, xml, dates, depth + 1);
            if (!item)
                return std::nullopt;
            items.push_back(std::move(*item));
        }
        return PlistValue(std::move(items));
    }
    case PLIST_DICT: {
        PlistValue::Dictionary entries;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        std::unique_ptr<void, CFree> iterOwner(iter);
        while (true) {
            char *rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &rawKey, &item);
            // The key is taken into ownership before the end check, so the key from the last call
            // is freed too.
            std::unique_ptr<char, CFree> key(rawKey);
            if (!item)
                break;
            // A null or non-UTF-8 key fails the read.
            if (!key || !detail::isValidUtf8(key.get()))
                return std::nullopt;
            auto value = fromNode(item, xml, dates, depth + 1);
            if (!value)
                return std::nullopt;
            // A repeated key has no single meaning; refuse rather than pick one.
            if (!entries.emplace(key.get(), std::move(*value)).second)
                return std::nullopt;
        }
        // Only for XML: {"CF$UID": 5} becomes PlistUid{5}, while a negative number, one above
        // 4294967295, or a second key leaves an ordinary dictionary.
        if (xml && entries.size() == 1) {
            const auto &[key, value] = *entries.begin();
            const auto number = value.asInteger();
            if (key == "CF$UID" && number && *number >= 0 &&
                *number <= std::numeric_limits<std::uint32_t>::max())
                return PlistValue(PlistUid{static_cast<std::uint64_t>(*number)});
        }
        return PlistValue(std::move(entries));
    }
    default:
        return std::nullopt;
    }
}

// --- writing -------------------------------------------------------------------

bool writableText(std::string_view text, bool xml)
{
    // Embedded NULs are refused because the text reaches libplist through c_str(), which would cut
    // it at the first NUL.
    return text.find('\0') == std::string_view::npos && detail::isValidUtf8(text) &&
           (!xml || detail::fitsInXmlText(text));
}

// Builds the libplist tree for a value; a null handle means the value cannot be written, and one
// refused child refuses every ancestor.
PlistHandle toNode(const PlistValue &value, bool xml, std::size_t depth)
{
    if (depth > kMaxNestingDepth)
        return nullptr;
    switch (value.type()) {
    case PlistValue::Type::Null:
        // Null has no property-list form, so it is refused like any unwritable value.
        return nullptr;
    case PlistValue::Type::Boolean:
        return PlistHandle(plist_new_bool(*value.asBoolean() ? 1 : 0));
    case PlistValue::Type::Integer:
        return PlistHandle(plist_new_uint(static_cast<std::uint64_t>(*value.asInteger())));
    case PlistValue::Type::Real:
        return PlistHandle(plist_new_real(*value.asReal()));
    case PlistValue::Type::String: {
        const auto &text = *value.asString();
        if (!writableText(text, xml))
            return nullptr;
        return PlistHandle(plist_new_string(text.c_str()));
    }
    case PlistValue::Type::Data: {
        const auto &data = *value.asData();
        return PlistHandle(
            plist_new_data(reinterpret_cast<const char *>(data.data()), data.size()));
    }
    case PlistValue::Type::Date: {
        const double seconds = value.asDate()->secondsSinceReferenceDate;
        // NaN and infinities have no seconds/microseconds split and are refused.
        if (!std::isfinite(seconds))
            return nullptr;
        // Split toward zero, the way libplist joins the parts again, so that a date on
        // the microsecond grid is written exactly.
        double whole = std::trunc(seconds);
        // For 1.9999996, whole is 1 and micro rounds to 1000000, which the next step carries into
        // whole 2 and micro 0; -2.5 gives -2 and -500000.
        double micro = std::round((seconds - whole) * 1e6);
        if (std::fabs(micro) >= 1e6) {
            whole += micro > 0 ? 1 : -1;
            micro = 0;
        }
        // Seconds must fit libplist's int32, which limits dates to about 68 years either side of
        // 2001.
        if (whole < std::numeric_limits<std::int32_t>::min() ||
            whole > std::numeric_limits<std::int32_t>::max())
            return nullptr;
        return PlistHandle(
            plist_new_date(static_cast<std::int32_t>(whole), static_cast<std::int32_t>(micro)));
    }
    case PlistValue::Type::Uid:
        return PlistHandle(plist_new_uid(*value.asUid()));
    case PlistValue::Type::Array: {
        // If a child is refused, returning drops this handle and frees the partly built array with
        // it.
        PlistHandle array(plist_new_array());
        for (const auto &item : *value.asArray()) {
            auto node = toNode(item, xml, depth + 1);
            if (!node)
                return nullptr;
            // release() hands the child to the array, which then frees it with itself.
            plist_array_append_item(array.get(), node.release());
        }
        return array;
    }
    case PlistValue::Type::Dictionary: {
        PlistHandle dict(plist_new_dict());
        for (const auto &[key, item] : *value.asDictionary()) {
            if (!writableText(key, xml))
                return nullptr;
            auto node = toNode(item, xml, depth + 1);
            if (!node)
                return nullptr;
            // As with arrays, the dictionary takes over the child node.
            plist_dict_set_item(dict.get(), key.c_str(), node.release());
        }
        return dict;
    }
    }
    // Reached only for a type value the switch does not list.
    return nullptr;
}

} // namespace

// libplist takes the length as uint32, so larger input is refused along with empty input.
std::optional<PlistValue> PropertyList::read(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    const auto *data = reinterpret_cast<const char *>(bytes.data());
    const auto size = static_cast<std::uint32_t>(bytes.size());
    plist_t root = nullptr;
    bool xml = false;
    std::optional<DateTable> dates;
    if (std::string_view(data, bytes.size()).starts_with(kBinaryMagic)) {
        std::vector<double> exactDates;
        // The bounds check runs before libplist sees the bytes and also collects the exact value
        // of each date for the DateTable.
        if (!detail::binaryPlistWithinBounds(bytes, kMaxNestingDepth,
                                             detail::expansionBudget(bytes.size()), &exactDates))
            return std::nullopt;
        dates.emplace(exactDates);
        plist_from_bin(data, size, &root);
    } else {
        // The document element <plist> and a scalar's own element add two levels.
        if (!detail::xmlPlistWithinBounds(bytes, kMaxNestingDepth + 2) ||
            !detail::xmlPlistScalarsSound(bytes, kMaxXmlReferences))
            return std::nullopt;
        // The C locale is held only around the parse and restored when cLocale leaves the block.
        const CNumericLocale cLocale;
        if (!cLocale.active())
            return std::nullopt;
        plist_from_xml(data, size, &root);
        xml = true;
    }
    // Frees the parsed tree once fromNode has copied it; root is null when parsing failed, and
    // fromNode then gives nothing.
    PlistHandle owner(root);
    return fromNode(root, xml, dates ? &*dates : nullptr, 0);
}

std::optional<PlistValue> PropertyList::read(std::string_view bytes)
{
    return read(std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
}

std::optional<PlistValue> PropertyList::readFile(const std::filesystem::path &path)
{
    // Any failure to read the file gives nothing.
    const auto content = readRegularFile(path.string());
    if (!content)
        return std::nullopt;
    return read(std::string_view(*content));
}

std::optional<Bytes> PropertyList::write(const PlistValue &value, Format format)
{
    const bool xml = format == Format::Xml;
    // The tree is built for both forms: building it is what checks that the value
    // can be written at all.
    const PlistHandle root = toNode(value, xml, 0);
    if (!root)
        return std::nullopt;
    // libplist's binary writer takes time that grows with the square of the number of
    // objects (100,000 accounts took 38 s); ours is linear.
    if (!xml)
        return detail::writeBinaryPlist(value);
    // libplist allocates the output; it is copied into result and then freed with the free
    // function that matches its format.
    char *out = nullptr;
    std::uint32_t length = 0;
    if (xml) {
        const CNumericLocale cLocale;
        if (!cLocale.active())
            return std::nullopt;
        plist_to_xml(root.get(), &out, &length);
    } else
        plist_to_bin(root.get(), &out, &length);
    // A null buffer means libplist produced nothing.
    if (!out)
        return std::nullopt;
    Bytes result(reinterpret_cast<const std::uint8_t *>(out),
                 reinterpret_cast<const std::uint8_t *>(out) + length);
    if (xml)
        plist_to_xml_free(out);
    else
        plist_to_bin_free(out);
    return result;
}

bool PropertyList::writeFile(const std::filesystem::path &path, const PlistValue &value,
                             Format format)
{
    const auto bytes = write(value, format);
    // A path without a file name, such as "dir/", is refused before any temporary file is made.
    if (!bytes || path.filename().empty())
        return false;

    // Default for a new file; stat follows a symbolic link, so a replaced link's target supplies
    // the mode.
    mode_t mode = 0600;
    struct stat existing
    {
    };
    // The 07777 mask keeps the permission bits plus the setuid, setgid and sticky bits, and drops
    // the file-type bits.
    if (::stat(path.c_str(), &existing) == 0)
        mode = existing.st_mode & 07777;

    return writeFileAtomically(
        path.string(),
        std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()), mode);
}

} // namespace vpn

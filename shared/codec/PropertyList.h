#pragma once

#include "PlistValue.h"

#include <filesystem>
#include <optional>
#include <span>

namespace vpn {

/// Reading and writing property lists in the XML and binary ("bplist00") forms.
///
/// Readers treat their input as untrusted: anything malformed, nested deeper than
/// kMaxNestingDepth, expanding beyond a size budget, holding a string that is not
/// UTF-8 or a dictionary with a repeated key gives no result; nothing is partly read.
///
/// Writers refuse, with no result, what the format cannot hold exactly: null values,
/// strings or keys that are not UTF-8 or contain a NUL character, dates more than
/// about 68 years from 2001, nesting deeper than kMaxNestingDepth, and, for XML only,
/// characters that XML 1.0 forbids (control characters, U+FFFE, U+FFFF) and carriage
/// returns, which an XML reader would turn into line feeds. They never write a shortened value,
/// with one exception set by the XML form: dates keep whole seconds there (the binary
/// form holds them exactly).
class PropertyList
{
public:
    enum class Format { Xml, Binary };

    /// Reads a property list in either form; the form is told by its first bytes.
    /// In the XML form a dictionary whose only key is "CF$UID" with an integer reads
    /// as a UID, the way keyed archives spell UIDs in XML.
    static std::optional<PlistValue> read(std::span<const std::uint8_t> bytes);
    static std::optional<PlistValue> read(std::string_view bytes);

    /// Reads a whole file; a missing or unreadable file gives no result.
    static std::optional<PlistValue> readFile(const std::filesystem::path &path);

    /// The encoded property list (XML: UTF-8 with the usual header and DOCTYPE).
    static std::optional<Bytes> write(const PlistValue &value, Format format);

    /// Writes atomically: a temporary file in the same folder, flushed to disk, then
    /// renamed over the target, so readers see the old or the new file, never a part.
    /// A replaced file keeps its permission bits; a new one gets 0600, since these
    /// files may hold passwords. Returns false (target untouched) on any failure.
    static bool writeFile(const std::filesystem::path &path, const PlistValue &value,
                          Format format);
};

} // namespace vpn

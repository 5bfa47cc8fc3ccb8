#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vpn {

/// Named byte strings: what the suite's privileged helper takes on its standard
/// input and gives on its standard output. Secrets travel this way, never on a
/// command line or in the environment.
using HelperFields = std::map<std::string, std::string>;

/// Each field as the line "NAME LENGTH", then exactly LENGTH bytes and a line feed,
/// so any bytes (line feeds, NUL) pass unchanged.
std::string encodeHelperFields(const HelperFields &fields);

/// The fields of encodeHelperFields()'s text; nothing, with the reason in `why`,
/// for anything else (a bad header, a name twice, a length past the end, more than
/// `maxSize` bytes in all).
std::optional<HelperFields> decodeHelperFields(std::string_view text,
                                               std::size_t maxSize = 64 * 1024 * 1024,
                                               std::string *why = nullptr);

} // namespace vpn

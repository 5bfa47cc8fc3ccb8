#pragma once

#include <array>
#include <string>
#include <string_view>

namespace brisken {

/// Text from outside (the server log, a web reply) made safe to show in a menu or
/// print on a terminal: control characters, bytes that are not UTF-8, and the
/// invisible marks that reorder text show as escapes ("\t", "\x1b", "\u202e"); a
/// backslash shows doubled so that every escape reads one way.
std::string escapedForDisplay(std::string_view text);

/// One connection as the submenu and `brisken connections` show it: user, address,
/// label and time, each escaped, joined by " | ". A "|" inside a field shows as
/// "\x7c", so the columns stay four whatever a name holds.
std::string connectionLineForDisplay(const std::array<std::string, 4> &fields);

/// True for well-formed UTF-8.
bool isUtf8Text(std::string_view text);

} // namespace brisken

#pragma once

#include <array>
#include <string>

namespace brisken {

/// One connection as the submenu and `brisken connections` show it: user, address,
/// label and time, each escaped, joined by " | ". A "|" inside a field shows as
/// "\x7c", so the columns stay four whatever a name holds.
std::string connectionLineForDisplay(const std::array<std::string, 4> &fields);

} // namespace brisken

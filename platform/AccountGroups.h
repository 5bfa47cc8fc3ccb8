#pragma once

#include <optional>
#include <string>

namespace vpn {

// The system's groups, from its group database.

/// The name of the group `gid`; "" when the database has none.
std::string groupName(unsigned gid);

/// The id of the group called `name`; nothing when there is no such group.
std::optional<unsigned> groupId(const std::string &name);

} // namespace vpn

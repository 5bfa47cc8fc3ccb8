#pragma once

#include <optional>
#include <string>

namespace vpn {

/// Makes sure `path` is a folder of this account's own that no one else can enter:
/// made (with its missing parents) when it is missing, and refused when it is a
/// link, not a folder, or belongs to another account. A folder of ours that others
/// may enter (the settings store may have made it first) is closed to 0700 on its
/// descriptor. The folder's path, or nothing with the reason in `why`.
std::optional<std::string> preparePrivateFolder(const std::string &path, std::string *why);

/// The account's home folder as the password database has it; "" when it has none.
std::string homeFromPasswordDatabase();

} // namespace vpn

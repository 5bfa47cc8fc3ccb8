#pragma once

#include <string>

namespace vpn {

/// The current user's folder for application data, where a program keeps its support
/// folder: $XDG_DATA_HOME when it is an absolute path, else the home folder's
/// ".local/share" (home from $HOME, else the password database). "" when no home is
/// known.
std::string userDataFolder();

} // namespace vpn

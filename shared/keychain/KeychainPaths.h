#pragma once

#include "ServerFiles.h"
#include <string>
#include <string_view>

namespace vpn {

/// The System keychain as the VPN server names it.
inline constexpr std::string_view kSystemKeychainName = kSystemKeychainFile;

/// Where the System keychain lives on this platform, under VPN_SYSTEM_ROOT if that is set.
std::string systemKeychainPath();

/// A keychain path given on a command line: the System keychain's server name
/// is mapped like the default, any other path is used as it stands.
std::string resolveKeychainPath(std::string_view given);

} // namespace vpn

/*
 * Maps the System keychain's server name to its path on this system; other paths pass through
 * unchanged.
 */
#include "KeychainPaths.h"

#include "SystemPaths.h"

namespace vpn {

std::string systemKeychainPath()
{
    return SystemPaths::fromEnvironment().map(kSystemKeychainName);
}

std::string resolveKeychainPath(std::string_view given)
{
    if (given == kSystemKeychainName)
        return systemKeychainPath();
    return std::string(given);
}

} // namespace vpn

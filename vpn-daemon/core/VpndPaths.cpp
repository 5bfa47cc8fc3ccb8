#include "VpndPaths.h"

#include "KeychainPaths.h"
#include "VpnEngines.h"

namespace vpn::vpnd {

VpndPaths VpndPaths::from(const SystemPaths &system)
{
    VpndPaths paths;
    paths.remoteAccessSettings =
        system.map("/Library/Preferences/SystemConfiguration/com.apple.RemoteAccessServers.plist");
    paths.accounts = system.map("/private/etc/ppp/users.plist");
    paths.chapSecrets = system.map("/private/etc/ppp/chap-secrets");
    paths.keychain = system.map(vpn::kSystemKeychainName);
    paths.log = system.map("/var/log/ppp/vpnd.log");
    paths.engineLog = system.map("/var/log/ppp/vpnd-engines.log");
    paths.runtimeFolder = system.map("/var/run/vpnd");
    paths.pidFile = system.map(SystemPaths::kDaemonPidFile);
    paths.ipUpHook = system.map(std::string(vpn::engines::kIpUpFolder) + "/vpnd");
    paths.ipDownHook = system.map(std::string(vpn::engines::kIpDownFolder) + "/vpnd");
    return paths;
}

} // namespace vpn::vpnd

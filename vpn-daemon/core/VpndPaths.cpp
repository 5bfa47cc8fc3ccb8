/*
 * Builds vpnd's file locations by passing each fixed path through SystemPaths::map, so one system
 * root moves all of them together. The two hook paths are vpnd's own entries named vpnd inside the
 * engines' ip-up and ip-down folders.
 */
#include "VpndPaths.h"
#include "ServerFiles.h"

#include "KeychainPaths.h"
#include "VpnEngines.h"

namespace vpn::vpnd {

VpndPaths VpndPaths::from(const SystemPaths &system)
{
    VpndPaths paths;
    paths.remoteAccessSettings = system.map(vpn::kRemoteAccessFile);
    paths.accounts = system.map(vpn::kUsersFile);
    paths.chapSecrets = system.map(vpn::kChapSecretsFile);
    paths.keychain = system.map(vpn::kSystemKeychainName);
    paths.certificates = system.map(vpn::kCertificateFolder);
    paths.log = system.map(vpn::kServerLogFile);
    paths.engineLog = system.map(vpn::kEngineLogFile);
    // These two folders are literal paths here, unlike the others, which come from shared
    // constants.
    paths.runtimeFolder = system.map("/var/run/vpnd");
    paths.ipsecClients = system.map("/var/run/vpnd-clients");
    paths.pidFile = system.map(SystemPaths::kDaemonPidFile);
    paths.ipUpHook = system.map(std::string(vpn::engines::kIpUpFolder) + "/vpnd");
    paths.ipDownHook = system.map(std::string(vpn::engines::kIpDownFolder) + "/vpnd");
    return paths;
}

} // namespace vpn::vpnd

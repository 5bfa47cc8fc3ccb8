#include "SimulatorPaths.h"

namespace vpn::simulator {

SimulatorPaths SimulatorPaths::from(const SystemPaths &system)
{
    SimulatorPaths paths;
    paths.remoteAccessSettings =
        system.map("/Library/Preferences/SystemConfiguration/com.apple.RemoteAccessServers.plist");
    paths.accounts = system.map("/private/etc/ppp/users.plist");
    paths.chapSecrets = system.map("/private/etc/ppp/chap-secrets");
    paths.log = system.map("/var/log/ppp/vpnd.log");
    paths.runFolder = system.map("/var/run/vpnd-simulator");
    paths.pidFile = system.map(SystemPaths::kSimulatorPidFile);
    paths.clientTable = system.map("/var/run/vpnd-simulator/clients");
    paths.spool = system.map("/var/run/vpnd-simulator/spool");
    return paths;
}

} // namespace vpn::simulator

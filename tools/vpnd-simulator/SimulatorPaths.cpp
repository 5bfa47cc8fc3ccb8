/*
 * Maps every fixed system location through SystemPaths::map, so one root moves all of them
 * together; the client table and the spool sit inside the run folder.
 */
#include "SimulatorPaths.h"
#include "ServerFiles.h"

namespace vpn::simulator {

SimulatorPaths SimulatorPaths::from(const SystemPaths &system)
{
    SimulatorPaths paths;
    paths.remoteAccessSettings = system.map(vpn::kRemoteAccessFile);
    paths.accounts = system.map(vpn::kUsersFile);
    paths.chapSecrets = system.map(vpn::kChapSecretsFile);
    paths.log = system.map(vpn::kServerLogFile);
    paths.runFolder = system.map("/var/run/vpnd-simulator");
    paths.pidFile = system.map(SystemPaths::kSimulatorPidFile);
    paths.clientTable = system.map("/var/run/vpnd-simulator/clients");
    paths.spool = system.map("/var/run/vpnd-simulator/spool");
    return paths;
}

} // namespace vpn::simulator

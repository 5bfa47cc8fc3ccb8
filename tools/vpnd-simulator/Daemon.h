#pragma once

#include "Checked.h"
#include "ServerConfig.h"
#include "SimulatorPaths.h"

namespace vpn::simulator {

// The daemon's files and log, shared with vpnd.
using namespace vpn::vpnd;

/// Reads and checks the three files the daemon serves from: the remote-access
/// settings, the accounts file and the CHAP secrets. The reason names the file.
Checked<ServerConfig> loadConfiguration(const SimulatorPaths &paths);

/// Checks the configuration, then forks the daemon and returns once it is set up
/// (pid file locked, start logged, standard streams closed): 0 when it runs, 1 with
/// the reason on standard error and in the log when it refused to start. The child
/// never returns from here until it is told to stop.
int startDaemon(const SimulatorPaths &paths);

} // namespace vpn::simulator

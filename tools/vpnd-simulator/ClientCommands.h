#pragma once

#include "SimulatorPaths.h"

#include <string>

namespace vpn::simulator {

// The commands that talk to a running simulated daemon. Each returns the process's
// exit status (0 done, 1 refused or failed) and says why on standard error.

/// Simulates a client dialling in; the password is read from standard input (one
/// line; with a terminal, asked for without echo). Prints the client's address.
int connectCommand(const SimulatorPaths &paths, const std::string &user,
                   const std::string &protocol);
/// Hangs up every client of that user name, or the client with that address.
int disconnectCommand(const SimulatorPaths &paths, const std::string &target);
/// Sends SIGTERM and waits until the daemon has gone.
int stopCommand(const SimulatorPaths &paths);
/// Prints "running (pid N)" or "not running".
int statusCommand(const SimulatorPaths &paths);

} // namespace vpn::simulator

#pragma once

#include "VpndPaths.h"

#include <string>

namespace vpn::vpnd {

/// Checks the installed files and the keychain, renders the engines'
/// configurations, forks the daemon and returns once its engines listen: 0 when it
/// runs, 1 with the reason on standard error and in the server log when it refused.
/// `program` is vpnd's own path, which the PPP hooks call back.
/// With `checkOnly`, stops after the checks: 0 when the server could start now.
int startDaemon(const VpndPaths &paths, const std::string &program, const std::string &systemRoot,
                bool checkOnly = false);

/// Tells the running daemon to stop and waits until it and its engines are gone.
/// When none runs, removes what one that ended without stopping left behind.
int stopDaemon(const VpndPaths &paths);

/// When no daemon runs, removes what one that ended without stopping left behind; a
/// running daemon is left alone (the unit's clean-up after a refused second start).
int cleanUpAfterDaemon(const VpndPaths &paths);

/// Makes the running daemon go on in a new log at the log's path (after rotation).
/// 0 when one runs and was told, 1 when none runs.
int reopenDaemonLog(const VpndPaths &paths);

/// 0 when the daemon runs, 3 (the init scripts' "not running") when not; says which
/// on standard output.
int daemonStatus(const VpndPaths &paths);

} // namespace vpn::vpnd

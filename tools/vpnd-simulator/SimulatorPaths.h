#pragma once

#include "SystemPaths.h"

#include <filesystem>

namespace vpn::simulator {

/// Every file the simulator reads or writes, mapped through the system-paths table
/// (so VPN_SYSTEM_ROOT moves all of them into a sandbox).
struct SimulatorPaths
{
    std::filesystem::path remoteAccessSettings;
    std::filesystem::path accounts;
    std::filesystem::path chapSecrets;
    std::filesystem::path log;
    /// Folder of the simulator's own run-time files below.
    std::filesystem::path runFolder;
    /// Holds the daemon's pid, and its lock says whether the daemon lives.
    std::filesystem::path pidFile;
    /// Connected clients and their routes; netstat-simulator reads it.
    std::filesystem::path clientTable;
    /// Requests of the client commands, and the daemon's replies.
    std::filesystem::path spool;

    static SimulatorPaths from(const SystemPaths &system);
};

} // namespace vpn::simulator

#pragma once

#include "ClientTable.h"
#include "DaemonLog.h"
#include "ServerConfig.h"
#include "Spool.h"

#include <filesystem>

namespace vpn::simulator {

// The daemon's files and log, shared with vpnd.
using namespace vpn::vpnd;

/// The simulated daemon's behaviour once it runs: accepting and dropping clients,
/// giving out pool addresses, and logging it all as the real daemon and its per-client
/// PPP daemon do. No process work here, so it is tested directly.
class VpnServer
{
public:
    VpnServer(ServerConfig config, std::filesystem::path chapSecrets,
              std::filesystem::path clientTable, DaemonLog &log);

    /// Logs each service's start and writes an empty client table (no route
    /// survives a restart). False when the table cannot be written.
    bool start();
    /// Logs each service's stop and removes the client table: every link is down.
    void stop();

    Reply handle(const Request &request);

    const ClientTable &clients() const { return m_clients; }

private:
    Reply connect(const Request &request);
    Reply disconnect(const Request &request);

    ServerConfig m_config;
    std::filesystem::path m_chapSecrets;
    std::filesystem::path m_clientTablePath;
    DaemonLog &m_log;
    ClientTable m_clients;
};

} // namespace vpn::simulator

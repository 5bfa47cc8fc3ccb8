/*
 * Carries out the daemon's requests against an in-memory client table that is written to its file
 * after each change. start empties the table and logs each service, handle passes a request to
 * connect or disconnect, and stop removes the file. connect checks the service, the CHAP secrets,
 * the session limit and the pool in that order before adding a client. Both connect and disconnect
 * undo their in-memory change when the table cannot be saved.
 */
#include "VpnServer.h"

#include "AtomicFile.h"
#include "ChapSecrets.h"
#include "LogFormat.h"

#include <algorithm>

namespace vpn::simulator {

VpnServer::VpnServer(ServerConfig config, std::filesystem::path chapSecrets,
                     std::filesystem::path clientTable, DaemonLog &log)
    : m_config(std::move(config)), m_chapSecrets(std::move(chapSecrets)),
      m_clientTablePath(std::move(clientTable)), m_log(log)
{
}

bool VpnServer::start()
{
    m_clients.clients.clear();
    if (!m_clients.save(m_clientTablePath))
        return false;
    for (const auto &service : m_config.services) {
        m_log.daemonLine(logformat::serverStarting(service.id));
        m_log.daemonLine(logformat::listening());
    }
    return true;
}

void VpnServer::stop()
{
    std::error_code error;
    std::filesystem::remove(m_clientTablePath, error);
    m_clients.clients.clear();
    for (const auto &service : m_config.services)
        m_log.daemonLine(logformat::serverStopped(service.id));
}

Reply VpnServer::handle(const Request &request)
{
    return request.kind == Request::Kind::Connect ? connect(request) : disconnect(request);
}

Reply VpnServer::connect(const Request &request)
{
    const ServiceConfig *service = m_config.findByLabel(request.protocol);
    if (!service)
        return {false, "no active " + request.protocol + " service"};

    // Like the PPP daemon, read the secrets at each call: accounts saved while the
    // server runs count from the next connection on.
    const auto text = vpn::readRegularFile(m_chapSecrets);
    if (!text) {
        m_log.daemonLine("Incoming call... refused: cannot read the CHAP secrets");
        return {false, "the CHAP secrets cannot be read"};
    }
    const auto secrets = ChapSecrets::parse(*text);
    if (!secrets) {
        m_log.daemonLine("Incoming call... refused: the CHAP secrets are invalid: " +
                         secrets.error());
        return {false, "the CHAP secrets are invalid: " + secrets.error()};
    }
    const ChapSecret *entry = secrets->find(request.target);
    // An unknown user and a wrong password are logged alike but answered with different reasons.
    if (!entry || entry->secret != request.password) {
        m_log.pppLine(logformat::authenticationFailed(request.target));
        return {false, entry ? "wrong password" : "unknown user"};
    }

    // A maximum of zero or less means no limit; with a maximum of 2 and two clients already on the
    // service, a third is refused.
    if (service->maximumSessions > 0 &&
        m_clients.countFor(service->id) >= static_cast<std::size_t>(service->maximumSessions)) {
        m_log.daemonLine("Incoming call... refused: maximum number of sessions reached");
        return {false, "the service has reached its maximum number of sessions"};
    }
    const auto address = m_clients.freeAddress(*service);
    if (!address) {
        m_log.daemonLine("Incoming call... refused: no address left in the pool");
        return {false, "no address left in the pool"};
    }

    // The unit is the lowest free one, so a unit released by a hang-up is given out again.
    ConnectedClient client{address->toString(), request.target,       service->label,
                           service->id,         m_clients.freeUnit(), m_log.now()};
    // The log first: once the route shows, the agent looks for these lines.
    m_log.daemonLine(logformat::addressGiven(client.address));
    m_log.pppLine(logformat::authenticationSucceeded(client.user));
    m_log.pppLine(logformat::connectionEstablished(client.label));
    m_clients.clients.push_back(client);
    if (!m_clients.save(m_clientTablePath)) {
        // Takes back the client just added, so memory matches the file, which still lacks it.
        m_clients.clients.pop_back();
        m_log.daemonLine(logformat::clientHungUp(client.address));
        return {false, "cannot record the connection in " + m_clientTablePath.string()};
    }
    return {true, client.address};
}

Reply VpnServer::disconnect(const Request &request)
{
    const auto matches = [&](const ConnectedClient &c) {
        return c.user == request.target || c.address == request.target;
    };
    // Every client matching by user name or by address leaves, so a user with two connections
    // loses both.
    std::vector<ConnectedClient> leaving;
    std::ranges::copy_if(m_clients.clients, std::back_inserter(leaving), matches);
    if (leaving.empty())
        return {false, "no client " + request.target + " is connected"};

    // Kept to restore the table if saving fails; hang-ups are logged only after the save succeeds.
    const ClientTable before = m_clients;
    std::erase_if(m_clients.clients, matches);
    if (!m_clients.save(m_clientTablePath)) {
        m_clients = before;
        return {false, "cannot record the hang-up in " + m_clientTablePath.string()};
    }
    std::string addresses;
    for (const auto &client : leaving) {
        m_log.daemonLine(logformat::clientHungUp(client.address));
        addresses += (addresses.empty() ? "" : " ") + client.address;
    }
    // The reply lists the addresses that left, separated by single spaces.
    return {true, addresses};
}

} // namespace vpn::simulator

#pragma once

#include "ClientConfiguration.h"
#include "ConnectionKind.h"

#include <optional>
#include <string>
#include <vector>

namespace vpn {

/// One account's VPN connection, as every profile format carries it: taken from a
/// decoded client configuration, whichever program decoded it.
struct ConnectionSettings
{
    /// The server address and the account's name are the connection's identity: a
    /// profile made again for them replaces the one imported before.
    std::string server;
    std::string user;
    std::string password;
    std::string sharedSecret;
    ConnectionKind kind = ConnectionKind::L2tp;
    /// The server's IKE identity, which its certificate names: what the client
    /// checks the server against (IKEv2's remote identifier).
    std::string serverName;
    /// The PEM text of the CA that signed the server's certificate (IKEv2).
    std::string caCertificate;
    bool mppe128 = false;
    std::vector<std::string> dnsServers;
    std::vector<std::string> searchDomains;

    /// The connection for `account` of the configuration, of the kind asked for or,
    /// without one, the best the server runs (connectionKinds()'s order); nothing,
    /// with `problem` set, when the configuration names no server, runs no such
    /// service, or lacks the CA an IKEv2 connection needs.
    static std::optional<ConnectionSettings> of(const ClientConfiguration &configuration,
                                                const ClientConfiguration::Account &account,
                                                std::string &problem,
                                                std::optional<ConnectionKind> kind = {});

    /// The same for the first account named `user`.
    static std::optional<ConnectionSettings> forUser(const ClientConfiguration &configuration,
                                                     const std::string &user, std::string &problem,
                                                     std::optional<ConnectionKind> kind = {});

    /// The kinds the configuration's server runs, best first.
    static std::vector<ConnectionKind> offered(const ClientConfiguration &configuration);

    bool usesIpsecSecret() const
    {
        return kind == ConnectionKind::L2tp || kind == ConnectionKind::Xauth;
    }

    /// The name the client's network list shows: "VPN <server> (<user>)".
    std::string connectionName() const;
    /// A name-based UUID of the server and the account for one `role` (the profile,
    /// its payload, the keyfile): the same on every export.
    std::string stableUuid(const std::string &role) const;
};

} // namespace vpn

#pragma once

#include "ClientConfiguration.h"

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
    /// L2TP over IPsec when the server runs it; otherwise PPTP.
    bool l2tp = true;
    bool mppe128 = false;
    std::vector<std::string> dnsServers;
    std::vector<std::string> searchDomains;

    /// The connection for `account` of the configuration; nothing, with `problem`
    /// set, when the configuration names no server or runs neither service.
    static std::optional<ConnectionSettings> of(const ClientConfiguration &configuration,
                                                const ClientConfiguration::Account &account,
                                                std::string &problem);

    /// The same for the first account named `user`.
    static std::optional<ConnectionSettings> forUser(const ClientConfiguration &configuration,
                                                     const std::string &user, std::string &problem);

    /// The name the client's network list shows: "VPN <server> (<user>)".
    std::string connectionName() const;
    /// A name-based UUID of the server and the account for one `role` (the profile,
    /// its payload, the keyfile): the same on every export.
    std::string stableUuid(const std::string &role) const;
};

} // namespace vpn

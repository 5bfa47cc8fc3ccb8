/*
 * Builds one account's ConnectionSettings from a decoded client configuration. offered() maps the
 * configuration's active services to kinds, of() checks the configuration and account and picks
 * the kind, and forUser() first finds the account by name. Failures return nothing and leave a
 * sentence for a person in problem. connectionName() and stableUuid() derive the shown name and
 * the per-role UUID from the server and the user alone.
 */
#include "ConnectionSettings.h"

#include "NameBasedUuid.h"

#include <algorithm>

namespace vpn {

namespace {

// Joins the kinds' labels with commas, as in "L2TP, PPTP", for the problem sentences.
std::string labels(const std::vector<ConnectionKind> &kinds)
{
    std::string text;
    for (const auto kind : kinds)
        text += (text.empty() ? "" : ", ") + std::string(connectionKindInfo(kind).label);
    return text;
}

} // namespace

std::vector<ConnectionKind> ConnectionSettings::offered(const ClientConfiguration &configuration)
{
    const auto &active = configuration.activeServers;
    std::vector<ConnectionKind> kinds;
    // Walks connectionKinds(), not the active list, so the result is in best-first order whatever
    // order the server lists its services in: active l2tp and pptp give [L2tp, Pptp].
    for (const auto &info : connectionKinds()) {
        if (std::find(active.begin(), active.end(), info.serviceKey) != active.end())
            kinds.push_back(info.kind);
    }
    return kinds;
}

std::optional<ConnectionSettings>
ConnectionSettings::of(const ClientConfiguration &configuration,
                       const ClientConfiguration::Account &account, std::string &problem,
                       std::optional<ConnectionKind> kind)
{
    // The checks run in this order, so the first missing piece is the one reported.
    if (configuration.ipPublicAddress.empty()) {
        problem = "The configuration names no server address.";
        return std::nullopt;
    }
    if (account.user.empty()) {
        problem = "The account has no name.";
        return std::nullopt;
    }
    const auto kinds = offered(configuration);
    if (kinds.empty()) {
        problem = "The server runs none of IKEv2, L2TP, IPsec/XAuth and PPTP.";
        return std::nullopt;
    }
    // Asking for IKEv2 when the server offers L2TP and PPTP gives "The server does not run IKEv2;
    // it offers L2TP, PPTP."
    if (kind && std::find(kinds.begin(), kinds.end(), *kind) == kinds.end()) {
        problem = "The server does not run " + std::string(connectionKindInfo(*kind).label) +
                  "; it offers " + labels(kinds) + ".";
        return std::nullopt;
    }
    ConnectionSettings settings;
    // Without a requested kind the first, best one offered is used, so an IKEv2 server without a
    // CA text fails here rather than falling back.
    settings.kind = kind.value_or(kinds.front());
    // Without its CA the client cannot check the server's certificate: the
    // connection would fail at its first step, or trust anyone.
    if (settings.kind == ConnectionKind::Ikev2 && configuration.caCertificate.empty()) {
        problem = "The configuration carries no CA certificate for IKEv2: export it again from "
                  "Tarnwick once the server has made its certificate";
        problem += kinds.size() > 1
                       ? ", or choose another service (it offers " + labels(kinds) + ")."
                       : ".";
        return std::nullopt;
    }
    settings.server = configuration.ipPublicAddress;
    settings.user = account.user;
    settings.password = account.password;
    settings.sharedSecret = configuration.sharedSecret;
    // Without an IKE identity the address stands in as the remote identifier.
    settings.serverName =
        configuration.serverName.empty() ? configuration.ipPublicAddress : configuration.serverName;
    settings.caCertificate = configuration.caCertificate;
    settings.mppe128 = configuration.mppeKeySize128;
    settings.dnsServers = configuration.dnsServers;
    settings.searchDomains = configuration.searchDomains;
    return settings;
}

std::optional<ConnectionSettings>
ConnectionSettings::forUser(const ClientConfiguration &configuration, const std::string &user,
                            std::string &problem, std::optional<ConnectionKind> kind)
{
    // The first account with that name wins, so duplicate names resolve to the earlier one.
    for (const auto &account : configuration.accounts) {
        if (account.user == user)
            return of(configuration, account, problem, kind);
    }
    problem = "The configuration holds no account named \"" + user + "\".";
    return std::nullopt;
}

std::string ConnectionSettings::connectionName() const
{
    return "VPN " + server + " (" + user + ")";
}

std::string ConnectionSettings::stableUuid(const std::string &role) const
{
    // Lengths first, so that no two (server, user) pairs give the same name.
    return nameBasedUuid(role + '\n' + std::to_string(server.size()) + '\n' + server + '\n' +
                         std::to_string(user.size()) + '\n' + user);
}

} // namespace vpn

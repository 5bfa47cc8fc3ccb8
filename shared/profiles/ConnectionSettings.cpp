#include "ConnectionSettings.h"
#include "SettingsKeys.h"

#include "NameBasedUuid.h"

#include <algorithm>

namespace vpn {

namespace {

constexpr const char *kL2TP = vpn::keys::kL2tpService;
constexpr const char *kPPTP = vpn::keys::kPptpService;

bool runs(const ClientConfiguration &configuration, const char *service)
{
    const auto &active = configuration.activeServers;
    return std::find(active.begin(), active.end(), service) != active.end();
}

} // namespace

std::optional<ConnectionSettings>
ConnectionSettings::of(const ClientConfiguration &configuration,
                       const ClientConfiguration::Account &account, std::string &problem)
{
    if (configuration.ipPublicAddress.empty()) {
        problem = "The configuration names no server address.";
        return std::nullopt;
    }
    if (account.user.empty()) {
        problem = "The account has no name.";
        return std::nullopt;
    }
    const bool l2tp = runs(configuration, kL2TP);
    if (!l2tp && !runs(configuration, kPPTP)) {
        problem = "The server runs neither L2TP nor PPTP.";
        return std::nullopt;
    }
    ConnectionSettings settings;
    settings.server = configuration.ipPublicAddress;
    settings.user = account.user;
    settings.password = account.password;
    settings.sharedSecret = configuration.sharedSecret;
    settings.l2tp = l2tp;
    settings.mppe128 = configuration.mppeKeySize128;
    settings.dnsServers = configuration.dnsServers;
    settings.searchDomains = configuration.searchDomains;
    return settings;
}

std::optional<ConnectionSettings>
ConnectionSettings::forUser(const ClientConfiguration &configuration, const std::string &user,
                            std::string &problem)
{
    for (const auto &account : configuration.accounts) {
        if (account.user == user)
            return of(configuration, account, problem);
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

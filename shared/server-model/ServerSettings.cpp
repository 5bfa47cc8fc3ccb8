/*
 * Converts the server's settings to and from the remote-access settings dictionary. fromPlist
 * starts from one service per table protocol and fills each from its dictionary, while toPlist
 * asks each protocol for its dictionary and lists the active keys. The server name and DNS offers
 * are held once per server but are read from the first service dictionary that carries them.
 */
#include "ServerSettings.h"

#include "SettingsKeys.h"
#include "VpnProtocols.h"

#include <algorithm>
#include <cctype>

namespace vpn {

std::vector<std::string> textsOf(const PlistValue *value)
{
    std::vector<std::string> texts;
    // A null pointer or a non-array gives an empty vector; non-text elements are skipped, so ["a",
    // 3, "b"] gives a and b.
    if (const auto *array = value ? value->asArray() : nullptr) {
        for (const auto &element : *array) {
            if (const std::string *text = element.asString())
                texts.push_back(*text);
        }
    }
    return texts;
}

bool isServerName(std::string_view text)
{
    return !text.empty() && text.size() <= 253 && std::ranges::all_of(text, [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-';
    });
}

PlistValue textArray(const std::vector<std::string> &texts)
{
    PlistValue::Array array;
    for (const auto &text : texts)
        array.emplace_back(text);
    return array;
}

ServerSettings ServerSettings::withEveryProtocol()
{
    ServerSettings settings;
    for (const VpnProtocol *protocol : vpnProtocols())
        settings.services.push_back(ServiceSettings{protocol, false, {}, false, 0});
    return settings;
}

ServiceSettings *ServerSettings::service(std::string_view serviceKey)
{
    for (auto &service : services) {
        if (service.protocol && service.protocol->serviceKey() == serviceKey)
            return &service;
    }
    return nullptr;
}

const ServiceSettings *ServerSettings::service(std::string_view serviceKey) const
{
    return const_cast<ServerSettings *>(this)->service(serviceKey);
}

PlistValue ServerSettings::toPlist() const
{
    PlistValue::Dictionary servers;
    std::vector<std::string> active;
    for (const auto &service : services) {
        // A service counts as used when it is active or when any of its pools has a non-empty
        // edge; protocols whose alwaysWritten is true are written regardless.
        const bool used =
            service.active || std::ranges::any_of(service.pools, [](const AddressPool &pool) {
                return !pool.first.empty() || !pool.last.empty();
            });
        if (!service.protocol->alwaysWritten() && !used)
            continue;
        const std::string key(service.protocol->serviceKey());
        servers.emplace(key, service.protocol->serviceDictionary(service, *this));
        if (service.active)
            active.push_back(key);
    }
    return PlistValue::Dictionary{{keys::kActiveServers, textArray(active)},
                                  {keys::kServers, std::move(servers)}};
}

ServerSettings ServerSettings::fromPlist(const PlistValue &root)
{
    // Starting from withEveryProtocol gives every table protocol a service even when the file
    // lacks its entry; keys the table lacks are read only into activeServers.
    ServerSettings settings = withEveryProtocol();
    settings.activeServers = textsOf(root.find(keys::kActiveServers));
    bool offersFound = false;
    for (auto &service : settings.services) {
        const std::string_view key = service.protocol->serviceKey();
        service.active =
            std::ranges::find(settings.activeServers, key) != settings.activeServers.end();
        const PlistValue *entry = root.at({keys::kServers, key});
        if (!entry || !entry->isDictionary())
            continue;
        const auto ranges = textsOf(entry->at({keys::kIPv4, keys::kDestAddressRanges}));
        // Addresses are taken in pairs, so an odd trailing one is dropped: five texts give two
        // pools.
        for (std::size_t i = 0; i + 1 < ranges.size(); i += 2)
            service.pools.push_back({ranges[i], ranges[i + 1]});
        if (const PlistValue *maximum = entry->at({keys::kServer, keys::kMaximumSessions}))
            service.maximumSessions = maximum->asInteger().value_or(0);
        service.protocol->readOptions(*entry, service);
        if (const PlistValue *name = entry->at({keys::kIPSec, keys::kLocalIdentifier});
            name && settings.serverName.empty()) {
            if (const std::string *text = name->asString())
                settings.serverName = *text;
        }
        // offersFound, not emptiness, ends the search, so a first DNS dictionary with empty lists
        // still wins.
        if (const PlistValue *dns = entry->find(keys::kDNS); dns && !offersFound) {
            settings.dnsServers = textsOf(dns->find(keys::kOfferedServerAddresses));
            settings.searchDomains = textsOf(dns->find(keys::kOfferedSearchDomains));
            offersFound = true;
        }
    }
    return settings;
}

} // namespace vpn

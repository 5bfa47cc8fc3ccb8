/*
 * Writes the parts every service dictionary shares: the server-wide DNS offer and the service's
 * pools as a flat manual IPv4 range list. It also picks the session limit to write.
 */
#include "ServiceDictionaryParts.h"

#include "PppServiceDictionary.h"
#include "ServerSettings.h"
#include "SettingsKeys.h"

namespace vpn {

void addPoolAndOffers(PlistValue::Dictionary &entry, const ServiceSettings &service,
                      const ServerSettings &server)
{
    std::vector<std::string> ranges;
    // Pools are flattened as first, last, first, last, which are the pairs fromPlist reads back;
    // two pools give four texts.
    for (const auto &pool : service.pools) {
        ranges.push_back(pool.first);
        ranges.push_back(pool.last);
    }
    entry.insert_or_assign(
        keys::kDNS,
        PlistValue::Dictionary{{keys::kOfferedServerAddresses, textArray(server.dnsServers)},
                               {keys::kOfferedSearchDomains, textArray(server.searchDomains)}});
    entry.insert_or_assign(keys::kIPv4,
                           PlistValue::Dictionary{{keys::kConfigMethod, keys::kManual},
                                                  {keys::kDestAddressRanges, textArray(ranges)}});
}

std::int64_t writtenSessionLimit(const ServiceSettings &service)
{
    // A limit of zero or below writes kDefaultMaximumSessions, which is 128.
    return service.maximumSessions > 0 ? service.maximumSessions : kDefaultMaximumSessions;
}

} // namespace vpn

#include "IpsecServiceDictionary.h"

#include "PppServiceDictionary.h"
#include "ServerSettings.h"
#include "SettingsKeys.h"

namespace vpn {

PlistValue::Dictionary ipsecServiceDictionary(const ServiceSettings &service,
                                              const ServerSettings &server,
                                              std::string_view subType,
                                              PlistValue::Dictionary ipsecOptions)
{
    std::vector<std::string> ranges;
    for (const auto &pool : service.pools) {
        ranges.push_back(pool.first);
        ranges.push_back(pool.last);
    }
    ipsecOptions.insert_or_assign(keys::kLocalIdentifier, server.serverName);
    const std::int64_t maximum =
        service.maximumSessions > 0 ? service.maximumSessions : kDefaultMaximumSessions;
    return PlistValue::Dictionary{
        {keys::kDNS,
         PlistValue::Dictionary{{keys::kOfferedServerAddresses, textArray(server.dnsServers)},
                                {keys::kOfferedSearchDomains, textArray(server.searchDomains)}}},
        {keys::kIPv4, PlistValue::Dictionary{{keys::kConfigMethod, keys::kManual},
                                             {keys::kDestAddressRanges, textArray(ranges)}}},
        {keys::kInterface, PlistValue::Dictionary{{keys::kSubType, std::string(subType)},
                                                  {keys::kType, keys::kIPSec}}},
        {keys::kIPSec, std::move(ipsecOptions)},
        {keys::kServer, PlistValue::Dictionary{{keys::kMaximumSessions, maximum}}},
    };
}

} // namespace vpn

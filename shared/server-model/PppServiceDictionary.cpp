#include "PppServiceDictionary.h"

#include "ServerFiles.h"
#include "ServerSettings.h"
#include "SettingsKeys.h"

namespace vpn {

PlistValue::Dictionary pppServiceDictionary(const ServiceSettings &service,
                                            const ServerSettings &server, std::string_view subType,
                                            PlistValue::Dictionary pppOptions)
{
    std::vector<std::string> ranges;
    for (const auto &pool : service.pools) {
        ranges.push_back(pool.first);
        ranges.push_back(pool.last);
    }
    pppOptions.insert_or_assign(keys::kAuthenticatorProtocol, textArray({keys::kMSCHAP2}));
    pppOptions.insert_or_assign(keys::kLCPEchoEnabled, 1);
    pppOptions.insert_or_assign(keys::kLCPEchoFailure, 5);
    pppOptions.insert_or_assign(keys::kLCPEchoInterval, 60);
    pppOptions.insert_or_assign(keys::kLogfile, kServerLogFile);
    pppOptions.insert_or_assign(keys::kVerboseLogging, 1);
    const std::int64_t maximum =
        service.maximumSessions > 0 ? service.maximumSessions : kDefaultMaximumSessions;
    return PlistValue::Dictionary{
        {keys::kDNS,
         PlistValue::Dictionary{{keys::kOfferedServerAddresses, textArray(server.dnsServers)},
                                {keys::kOfferedSearchDomains, textArray(server.searchDomains)}}},
        {keys::kIPv4, PlistValue::Dictionary{{keys::kConfigMethod, keys::kManual},
                                             {keys::kDestAddressRanges, textArray(ranges)}}},
        {keys::kInterface,
         PlistValue::Dictionary{{keys::kSubType, std::string(subType)}, {keys::kType, keys::kPPP}}},
        {keys::kPPP, std::move(pppOptions)},
        {keys::kServer, PlistValue::Dictionary{{keys::kLogfile, kServerLogFile},
                                               {keys::kMaximumSessions, maximum},
                                               {keys::kVerboseLogging, 1}}},
    };
}

} // namespace vpn

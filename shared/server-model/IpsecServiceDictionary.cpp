/*
 * Builds the service dictionary shared by the IPsec-only services. The caller's IPSec options
 * first get the server name as the local identifier. Then the interface, IPSec and server entries
 * are assembled, and addPoolAndOffers adds the client pool and the offers.
 */
#include "IpsecServiceDictionary.h"

#include "ServerSettings.h"
#include "ServiceDictionaryParts.h"
#include "SettingsKeys.h"

namespace vpn {

PlistValue::Dictionary ipsecServiceDictionary(const ServiceSettings &service,
                                              const ServerSettings &server,
                                              std::string_view subType,
                                              PlistValue::Dictionary ipsecOptions)
{
    // insert_or_assign replaces any local identifier the caller passed with server.serverName.
    ipsecOptions.insert_or_assign(keys::kLocalIdentifier, server.serverName);
    PlistValue::Dictionary entry{
        {keys::kInterface, PlistValue::Dictionary{{keys::kSubType, std::string(subType)},
                                                  {keys::kType, keys::kIPSec}}},
        {keys::kIPSec, std::move(ipsecOptions)},
        {keys::kServer,
         PlistValue::Dictionary{{keys::kMaximumSessions, writtenSessionLimit(service)}}},
    };
    addPoolAndOffers(entry, service, server);
    return entry;
}

} // namespace vpn

/*
 * Builds the dictionary that every PPP-based service shares. The common PPP options are merged
 * over the caller's, then an interface naming the subtype and the server limits and logging are
 * added, and finally the DNS offer and client pool come from addPoolAndOffers.
 */
#include "PppServiceDictionary.h"

#include "ServerFiles.h"
#include "ServerSettings.h"
#include "ServiceDictionaryParts.h"
#include "SettingsKeys.h"

namespace vpn {

PlistValue::Dictionary pppServiceDictionary(const ServiceSettings &service,
                                            const ServerSettings &server, std::string_view subType,
                                            PlistValue::Dictionary pppOptions)
{
    // insert_or_assign is used rather than emplace so that these common values override any the
    // caller passed under the same keys; a caller's own authenticator list, for example, would be
    // replaced by MS-CHAPv2 alone.
    pppOptions.insert_or_assign(keys::kAuthenticatorProtocol, textArray({keys::kMSCHAP2}));
    pppOptions.insert_or_assign(keys::kLCPEchoEnabled, 1);
    pppOptions.insert_or_assign(keys::kLCPEchoFailure, 5);
    pppOptions.insert_or_assign(keys::kLCPEchoInterval, 60);
    pppOptions.insert_or_assign(keys::kLogfile, kServerLogFile);
    pppOptions.insert_or_assign(keys::kVerboseLogging, 1);
    PlistValue::Dictionary entry{
        {keys::kInterface,
         PlistValue::Dictionary{{keys::kSubType, std::string(subType)}, {keys::kType, keys::kPPP}}},
        {keys::kPPP, std::move(pppOptions)},
        {keys::kServer,
         PlistValue::Dictionary{{keys::kLogfile, kServerLogFile},
                                {keys::kMaximumSessions, writtenSessionLimit(service)},
                                {keys::kVerboseLogging, 1}}},
    };
    addPoolAndOffers(entry, service, server);
    return entry;
}

} // namespace vpn

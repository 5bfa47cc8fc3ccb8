#include "L2tpProtocol.h"

#include "PppServiceDictionary.h"
#include "SettingsKeys.h"

namespace vpn {

std::string_view L2tpProtocol::serviceKey() const
{
    return keys::kL2tpService;
}

std::string_view L2tpProtocol::label() const
{
    return keys::kL2TP;
}

std::vector<ForwardedPort> L2tpProtocol::forwardedPorts() const
{
    // IKE, IPsec through NAT, and L2TP itself.
    return {{500, "UDP"}, {4500, "UDP"}, {1701, "UDP"}};
}

PlistValue L2tpProtocol::serviceDictionary(const ServiceSettings &service,
                                           const ServerSettings &server) const
{
    auto entry = pppServiceDictionary(service, server, label(), {});
    // The secret itself lives in the keychain, under the account this names.
    entry.emplace(keys::kL2TP,
                  PlistValue::Dictionary{{keys::kIPSecSharedSecret, keys::kSecretAccount},
                                         {keys::kIPSecSharedSecretEncryption, keys::kKeychain},
                                         {keys::kTransport, keys::kIPSec}});
    return entry;
}

} // namespace vpn

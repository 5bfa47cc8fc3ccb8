#include "Ikev2Protocol.h"

#include "IpsecServiceDictionary.h"
#include "ServerSettings.h"
#include "SettingsKeys.h"

#include <algorithm>

namespace vpn {

std::string_view Ikev2Protocol::serviceKey() const
{
    return keys::kIkev2Service;
}

std::vector<ForwardedPort> Ikev2Protocol::forwardedPorts() const
{
    // IKE, and ESP inside UDP through NAT.
    return {{500, "UDP"}, {4500, "UDP"}};
}

AddressPool Ikev2Protocol::autoconfigurationPool(const AddressPool &lanPool, int clients) const
{
    // A network of its own, translated to the server's: one that the server's own
    // network is not.
    const std::string network = lanPool.first.starts_with("10.231.") ? "172.29.0." : "10.231.0.";
    const int last = std::clamp(10 + std::max(clients, 1) - 1, 10, 254);
    return {network + "10", network + std::to_string(last)};
}

PlistValue Ikev2Protocol::serviceDictionary(const ServiceSettings &service,
                                            const ServerSettings &server) const
{
    return ipsecServiceDictionary(service, server, label(),
                                  PlistValue::Dictionary{
                                      {keys::kAuthenticationMethod, keys::kCertificate},
                                      {keys::kExtendedAuthEnabled, 1},
                                  });
}

} // namespace vpn

#include "Ikev2Protocol.h"

#include "IpsecServiceDictionary.h"
#include "SettingsKeys.h"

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

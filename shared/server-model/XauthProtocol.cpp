/*
 * Describes IPsec/XAuth, which needs only the IKE and IPsec-through-NAT UDP ports. It writes an
 * IPsec service dictionary asking for shared-secret authentication with extended authentication
 * enabled.
 */
#include "XauthProtocol.h"

#include "IpsecServiceDictionary.h"
#include "SettingsKeys.h"

namespace vpn {

std::string_view XauthProtocol::serviceKey() const
{
    return keys::kXauthService;
}

std::vector<ForwardedPort> XauthProtocol::forwardedPorts() const
{
    // These are the same two ports as L2TP without 1701; forwardedPortNumbers merges the
    // duplicates.
    return {{500, "UDP"}, {4500, "UDP"}};
}

PlistValue XauthProtocol::serviceDictionary(const ServiceSettings &service,
                                            const ServerSettings &server) const
{
    // The secret itself lives in the keychain, under the account L2TP names too.
    return ipsecServiceDictionary(
        service, server, label(),
        PlistValue::Dictionary{{keys::kAuthenticationMethod, keys::kSharedSecretMethod},
                               {keys::kExtendedAuthEnabled, 1},
                               {keys::kIPSecSharedSecret, keys::kSecretAccount},
                               {keys::kIPSecSharedSecretEncryption, keys::kKeychain}});
}

} // namespace vpn

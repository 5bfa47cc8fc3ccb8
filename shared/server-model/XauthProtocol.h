#pragma once

#include "VpnProtocol.h"

namespace vpn {

/// IPsec with XAuth (IKEv1 main mode): the shared secret of the keychain, then an
/// account; the "Cisco IPSec" type of macOS and iOS.
class XauthProtocol : public VpnProtocol
{
public:
    std::string_view serviceKey() const override;
    std::string_view label() const override { return "IPsec"; }
    std::vector<ForwardedPort> forwardedPorts() const override;
    std::string_view commandWord() const override { return "xauth"; }
    std::string_view title() const override { return "IPsec/XAuth (Cisco IPSec)"; }
    bool usesSharedSecret() const override { return true; }
    bool needsServerName() const override { return true; }
    bool alwaysWritten() const override { return false; }
    PlistValue serviceDictionary(const ServiceSettings &service,
                                 const ServerSettings &server) const override;
};

} // namespace vpn

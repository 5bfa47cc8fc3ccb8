#pragma once

#include "VpnProtocol.h"

namespace vpn {

/// L2TP over IPsec: PPP in L2TP, in IPsec transport mode with the shared secret of
/// the keychain.
class L2tpProtocol : public VpnProtocol
{
public:
    std::string_view serviceKey() const override;
    std::string_view label() const override;
    std::vector<ForwardedPort> forwardedPorts() const override;
    std::string_view commandWord() const override { return "l2tp"; }
    std::string_view title() const override { return "L2TP over IPSec"; }
    bool usesSharedSecret() const override { return true; }
    bool onAfterAutoconfiguration() const override { return true; }
    PlistValue serviceDictionary(const ServiceSettings &service,
                                 const ServerSettings &server) const override;
};

} // namespace vpn

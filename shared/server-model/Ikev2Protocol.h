#pragma once

#include "VpnProtocol.h"

namespace vpn {

/// IKEv2: the server proves itself with a certificate of the suite's own authority
/// that names the server name; the accounts sign in by EAP-MSCHAPv2. What Android,
/// Windows, macOS and iOS create today without extra software.
class Ikev2Protocol : public VpnProtocol
{
public:
    std::string_view serviceKey() const override;
    std::string_view label() const override { return "IKEv2"; }
    std::vector<ForwardedPort> forwardedPorts() const override;
    std::string_view commandWord() const override { return "ikev2"; }
    std::string_view title() const override { return "IKEv2"; }
    bool onAfterAutoconfiguration() const override { return true; }
    bool needsServerName() const override { return true; }
    bool usesServerCertificate() const override { return true; }
    bool alwaysWritten() const override { return false; }
    AddressPool autoconfigurationPool(const AddressPool &lanPool, int clients) const override;
    PlistValue serviceDictionary(const ServiceSettings &service,
                                 const ServerSettings &server) const override;
};

} // namespace vpn

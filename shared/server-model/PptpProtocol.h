/*
 * Declares PPTP's protocol unit, which keeps the base defaults for everything it does not
 * override: no shared secret, off after one-step set-up, and written in every settings file.
 */
#pragma once

#include "VpnProtocol.h"

namespace vpn {

/// PPTP: PPP over GRE, encrypted with MPPE of 128 or 40 bits.
class PptpProtocol : public VpnProtocol
{
public:
    std::string_view serviceKey() const override;
    std::string_view label() const override;
    std::vector<ForwardedPort> forwardedPorts() const override;
    std::string_view caution() const override;
    std::string_view commandWord() const override { return "pptp"; }
    std::string_view title() const override { return "PPTP"; }
    // Pairs with serviceDictionary and readOptions, which write and read the key size held in
    // ServiceSettings::mppe128.
    bool usesMppe() const override { return true; }
    PlistValue serviceDictionary(const ServiceSettings &service,
                                 const ServerSettings &server) const override;
    void readOptions(const PlistValue &entry, ServiceSettings &service) const override;
};

} // namespace vpn

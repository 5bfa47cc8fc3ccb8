#pragma once

#include "ServiceEngines.h"

namespace vpn::vpnd {

/// PPTP: pptpd answers on TCP port 1723 and starts pppd per client, which encrypts
/// with MPPE.
class PptpEngines final : public ServiceEngines
{
public:
    std::string_view label() const override { return "PPTP"; }
    bool hasPppLinks() const override { return true; }
    std::vector<RenderedFile> files(const ServicePlan &plan,
                                    const RenderTarget &target) const override;
    std::vector<EngineLaunch> launches(const std::string &runtimeFolder) const override;
    std::vector<const char *> programs() const override;
    std::vector<ServicePort> ports() const override;

    static constexpr const char *kPptpdConf = "pptpd.conf";
    static constexpr const char *kPppOptions = "options.pptpd";
};

} // namespace vpn::vpnd

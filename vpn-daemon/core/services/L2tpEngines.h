#pragma once

#include "ServiceEngines.h"

namespace vpn::vpnd {

/// L2TP over IPsec: charon holds a transport-mode SA for L2TP's UDP port 1701 with
/// the shared secret (IKEv1 main mode for the built-in clients, IKEv2 for the rest);
/// xl2tpd answers the tunnel and starts pppd per client.
class L2tpEngines final : public ServiceEngines
{
public:
    std::string_view label() const override { return "L2TP"; }
    bool hasPppLinks() const override { return true; }
    IpsecUse ipsecUse() const override { return IpsecUse::Transport; }
    std::string swanctlConnections(const ServicePlan &plan, const EngineInput &input,
                                   const RenderTarget &target) const override;
    std::string swanctlSecrets(const ServicePlan &plan, const EngineInput &input) const override;
    std::string refusal(const EngineInput &input) const override;
    std::vector<RenderedFile> files(const ServicePlan &plan,
                                    const RenderTarget &target) const override;
    std::vector<EngineLaunch> launches(const std::string &runtimeFolder) const override;
    std::vector<const char *> programs() const override;
    std::vector<ServicePort> ports() const override;

    static constexpr const char *kXl2tpdConf = "xl2tpd.conf";
    static constexpr const char *kXl2tpdControl = "l2tp-control";
    static constexpr const char *kPppOptions = "options.xl2tpd";

    /// IKE and ESP proposals that the built-in L2TP clients of Windows, macOS, iOS
    /// and Android offer, strongest first, then strongSwan's defaults.
    static constexpr const char *kIkeProposals =
        "aes256-sha256-modp2048,aes128-sha256-modp2048,aes256-sha1-modp2048,"
        "aes128-sha1-modp2048,aes256-sha1-modp1024,aes128-sha1-modp1024,3des-sha1-modp1024,"
        "default";
    static constexpr const char *kEspProposals =
        "aes256-sha256,aes128-sha256,aes256-sha1,aes128-sha1,3des-sha1,default";
};

} // namespace vpn::vpnd

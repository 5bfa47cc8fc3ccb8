#pragma once

#include "IpsecAccessEngines.h"

namespace vpn::vpnd {

/// IKEv2: the server proves itself with its certificate under the server name; the
/// accounts sign in by EAP-MSCHAPv2; charon hands out the pool and DNS servers.
class Ikev2Engines final : public IpsecAccessEngines
{
public:
    std::string_view label() const override { return "IKEv2"; }
    bool usesServerCertificate() const override { return true; }
    std::vector<RenderedFile> credentialFiles(const EngineInput &input) const override;
    std::vector<std::string> charonPlugins() const override;
    std::string swanctlConnections(const ServicePlan &plan, const EngineInput &input,
                                   const RenderTarget &target) const override;
    std::string swanctlSecrets(const ServicePlan &plan, const EngineInput &input) const override;
    std::string refusal(const EngineInput &input) const override;

    /// What today's IKEv2 clients offer (Windows, macOS and iOS, Android, strongSwan),
    /// strongest first, then strongSwan's defaults.
    static constexpr const char *kIkeProposals =
        "aes256gcm16-prfsha384-ecp384,aes256-sha256-ecp256,aes256-sha256-modp2048,"
        "aes128-sha256-modp2048,aes256-sha1-modp2048,aes256-sha1-modp1024,default";

protected:
    std::string poolName() const override { return "ikev2-pool"; }
};

} // namespace vpn::vpnd

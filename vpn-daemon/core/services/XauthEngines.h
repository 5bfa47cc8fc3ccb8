#pragma once

#include "IpsecAccessEngines.h"

namespace vpn::vpnd {

/// IPsec with XAuth: IKEv1 main mode with the shared secret, then the account by
/// XAuth; charon hands out the pool and DNS servers (mode config). Aggressive mode
/// is never offered: with a shared secret it gives the key away to anyone asking.
class XauthEngines final : public IpsecAccessEngines
{
public:
    std::string_view label() const override { return "IPsec"; }
    std::vector<std::string> charonPlugins() const override;
    std::string swanctlConnections(const ServicePlan &plan, const EngineInput &input,
                                   const RenderTarget &target) const override;
    std::string swanctlSecrets(const ServicePlan &plan, const EngineInput &input) const override;
    std::string refusal(const EngineInput &input) const override;

protected:
    std::string poolName() const override { return "xauth-pool"; }
};

} // namespace vpn::vpnd

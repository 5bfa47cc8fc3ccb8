#pragma once

#include "ServiceEngines.h"

namespace vpn::vpnd {

/// What the services that are IPsec alone share: charon hands out the pool's
/// addresses and the DNS servers itself, reports each client's arrival and departure
/// through its updown hook, and runs no engine of their own.
class IpsecAccessEngines : public ServiceEngines
{
public:
    IpsecUse ipsecUse() const override { return IpsecUse::Tunnel; }
    bool reportsLinks() const override { return true; }
    std::string swanctlPools(const ServicePlan &plan) const override;
    /// The updown hook (the same file for every such service).
    std::vector<RenderedFile> files(const ServicePlan &plan,
                                    const RenderTarget &target) const override;
    std::vector<EngineLaunch> launches(const std::string &) const override { return {}; }
    std::vector<const char *> programs() const override { return {}; }
    std::vector<ServicePort> ports() const override { return {}; }

    /// The hook charon's updown runs for a client's tunnel (IpsecClientHook).
    static constexpr const char *kUpdownHook = "ipsec-updown";

protected:
    /// The pool's name in swanctl.conf.
    virtual std::string poolName() const = 0;
    /// The child SA every client gets: all of IPv4 behind the server, the updown hook.
    std::string clientChild(const std::string &name, const RenderTarget &target) const;
    /// One entry per account: `kind` "eap" or "xauth".
    static std::string accountSecrets(const EngineInput &input, const std::string &kind);
};

/// The updown hook: turns charon's word for a client's tunnel into vpnd's link
/// report (`vpnd --link-up LABEL` with the client's virtual address and account).
std::string ipsecClientHook(const RenderTarget &target);

} // namespace vpn::vpnd

#pragma once

#include "ServiceEngines.h"

#include <string>
#include <vector>

namespace vpn::vpnd {

/// Where charon's ESP runs, and why, for the log.
struct IpsecBackend
{
    /// "kernel-netlink" (the kernel's xfrm) or "kernel-libipsec" (charon's own, over
    /// a TUN device).
    std::string plugin;
    std::string reason;
};

/// Picks the ESP back end for the services that use IPsec: the kernel's where it
/// has ESP; charon's own where it has not and a service can use tunnel mode (L2TP's
/// transport mode then cannot work, and the reason says so); else the kernel's.
IpsecBackend chooseIpsecBackend(const std::vector<const ServiceEngines *> &ipsecServices,
                                const KernelAbilities &kernel);

/// Exactly the plugins charon loads, in the order that matters: the ESP back end
/// first, the kernel's networking, the sockets, vici, the crypto, then what the
/// services ask for. Nothing else that happens to be installed.
std::vector<std::string> charonPlugins(const IpsecBackend &backend,
                                       const std::vector<const ServiceEngines *> &ipsecServices);

/// charon's own settings ("strongswan.conf") with that plugin list.
std::string charonSettingsText(const std::vector<std::string> &plugins, const RenderTarget &target);

} // namespace vpn::vpnd

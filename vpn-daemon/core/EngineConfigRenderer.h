#pragma once

#include "AddressPlan.h"
#include "ChapSecrets.h"
#include "CharonSettings.h"
#include "Checked.h"
#include "ServerConfig.h"
#include "ServiceEngines.h"

#include <string>
#include <vector>

namespace vpn::vpnd {

/// What vpnd runs for the active services: the files, and the engines in order.
struct EnginePlan
{
    std::vector<RenderedFile> files;
    /// The services' engines in the table's order; charon comes before them when
    /// `ipsec` is set.
    std::vector<const ServiceEngines *> services;
    /// Some service uses IPsec: charon runs and swanctl loads its connections.
    bool ipsec = false;
    IpsecBackend backend;
};

/// The configurations of the engines behind the active services. Each service's
/// engines (ServiceEngineTable.h) give their own files and their IPsec connections;
/// this adds what they share:
///  - charon's settings ("strongswan.conf", with exactly the plugins the services
///    need) and swanctl's connections and secrets ("swanctl.conf"), when a service
///    uses IPsec;
///  - always: the NAT table ("nftables.conf") and the PPP hooks ("ip-up", "ip-down").
/// Refuses, naming the reason, what the engines' formats cannot carry: an account
/// or password that breaks the account rules (ChapSecrets::refusedAccount), what a
/// service refuses (an empty pre-shared key for L2TP), a runtime folder or program
/// path with blanks, quotes or control characters, a service vpnd has no engines for.
class EngineConfigRenderer
{
public:
    static Checked<EnginePlan> plan(const EngineInput &input, const RenderTarget &target);
    /// The files alone.
    static Checked<std::vector<RenderedFile>> render(const EngineInput &input,
                                                     const RenderTarget &target);

    /// The name of the nftables table vpnd owns.
    static constexpr const char *kNatTable = "vpnd";
    /// The file names, for the daemon that starts the engines.
    static constexpr const char *kCharonSettings = "strongswan.conf";
    static constexpr const char *kSwanctlConf = "swanctl.conf";
    static constexpr const char *kViciSocket = "charon.vici";
    static constexpr const char *kNftables = "nftables.conf";
    static constexpr const char *kIpUpHook = "ip-up";
    static constexpr const char *kIpDownHook = "ip-down";
};

} // namespace vpn::vpnd

/*
 * Renders the PPTP service's pptpd.conf and pppd options files and its pptpd launch. pptpd.conf
 * points at the options file by its path in the runtime folder. It also caps connections at the
 * plan's session count.
 */
#include "PptpEngines.h"

#include "PppOptions.h"
#include "VpnEngines.h"

namespace vpn::vpnd {

std::vector<RenderedFile> PptpEngines::files(const ServicePlan &plan,
                                             const RenderTarget &target) const
{
    std::string remote;
    // Every piece of every run lands in one comma-separated remoteip list, in pool order.
    for (const AddressRun &run : plan.pool) {
        for (const std::string &piece : octetRanges(run))
            remote += (remote.empty() ? "" : ",") + piece;
    }
    const std::string conf = "# The PPTP service; written by vpnd, removed when it stops\n"
                             "option " +
                             target.runtimeFolder + "/" + kPppOptions +
                             "\n"
                             "localip " +
                             plan.local.toString() +
                             "\n"
                             "remoteip " +
                             remote +
                             "\n"
                             "connections " +
                             std::to_string(plan.sessions) + "\n";
    // mppe128 selects required 128-bit MPPE, otherwise 40-bit is required; nomppe-stateful keeps
    // MPPE in stateless mode.
    const std::string options =
        pppServerOptions(plan) +
        (plan.service->mppe128 ? "require-mppe-128\n" : "require-mppe-40\n") +
        "nomppe-stateful\n"
        "mtu 1400\n"
        "mru 1400\n";
    return {{kPptpdConf, conf}, {kPppOptions, options}};
}

std::vector<EngineLaunch> PptpEngines::launches(const std::string &run) const
{
    // --fg keeps pptpd in the foreground, and its pid file sits in the runtime folder; readiness
    // is the TCP port from ports().
    return {{"pptpd",
             {vpn::engines::kPptpd, "--fg", "-c", run + "/" + kPptpdConf, "-p", run + "/pptpd.pid"},
             {},
             ports().front()}};
}

std::vector<const char *> PptpEngines::programs() const
{
    return {vpn::engines::kPptpd, vpn::engines::kPppd};
}

std::vector<ServicePort> PptpEngines::ports() const
{
    // TCP (tcp is true) on 1723.
    return {{true, 1723, "PPTP", "pptpd"}};
}

} // namespace vpn::vpnd

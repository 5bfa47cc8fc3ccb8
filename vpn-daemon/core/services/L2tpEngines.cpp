/*
 * Renders the L2TP-over-IPsec service: a transport-mode swanctl connection keyed by the shared
 * secret, the xl2tpd configuration and pppd options files, and the xl2tpd launch. xl2tpd.conf
 * names the options file by its path in the runtime folder. So the files must be written to the
 * same folder that launches is given.
 */
#include "L2tpEngines.h"

#include "IpsecText.h"
#include "PppOptions.h"
#include "VpnEngines.h"

namespace vpn::vpnd {

std::string L2tpEngines::swanctlConnections(const ServicePlan &, const EngineInput &,
                                            const RenderTarget &) const
{
    // version = 0 accepts both IKE versions. The child covers only UDP port 1701 on the server
    // side, the port xl2tpd is set to listen on below.
    return std::string("  l2tp-psk {\n"
                       "    # IKEv1 main mode for the built-in L2TP clients, IKEv2 for the rest\n"
                       "    version = 0\n"
                       "    proposals = ") +
           kIkeProposals +
           "\n"
           "    encap = no\n"
           "    dpd_delay = 30s\n"
           "    local {\n"
           "      auth = psk\n"
           "    }\n"
           "    remote {\n"
           "      auth = psk\n"
           "    }\n"
           "    children {\n"
           "      l2tp {\n"
           "        mode = transport\n"
           "        local_ts = dynamic[udp/1701]\n"
           "        remote_ts = dynamic[udp]\n"
           "        esp_proposals = " +
           kEspProposals +
           "\n"
           "        dpd_action = clear\n"
           "      }\n"
           "    }\n"
           "  }\n";
}

std::string L2tpEngines::swanctlSecrets(const ServicePlan &, const EngineInput &input) const
{
    // A single entry without an id, so it is not tied to one peer's identity; the key is
    // hex-encoded so that any byte in it survives.
    return "  ike-l2tp {\n"
           "    secret = " +
           ipsecHex(input.presharedKey) +
           "\n"
           "  }\n";
}

std::string L2tpEngines::refusal(const EngineInput &input) const
{
    // Only the shared secret is checked, because this service's accounts are authenticated by pppd
    // rather than charon.
    if (input.presharedKey.empty())
        return "the L2TP service has no IPsec shared secret in the keychain";
    return {};
}

std::vector<RenderedFile> L2tpEngines::files(const ServicePlan &plan,
                                             const RenderTarget &target) const
{
    std::string conf = "; The L2TP service; written by vpnd, removed when it stops\n"
                       "[global]\n"
                       "port = 1701\n"
                       "access control = no\n"
                       "\n"
                       "[lns default]\n";
    for (const AddressRun &run : plan.pool)
        conf += "ip range = " + run.first.toString() + "-" + run.last.toString() + "\n";
    // pppoptfile is built from the runtime folder, so it has to match where the files are written
    // and the folder launches receives.
    conf += "local ip = " + plan.local.toString() + "\n" +
            "refuse pap = yes\n"
            "refuse chap = yes\n"
            "require authentication = yes\n"
            "name = vpnd\n"
            "length bit = yes\n"
            "pppoptfile = " +
            target.runtimeFolder + "/" + kPppOptions + "\n";
    // IPsec encrypts the link already; no MPPE beneath it.
    const std::string options = pppServerOptions(plan) + "noccp\n"
                                                         "mtu 1400\n"
                                                         "mru 1400\n";
    // Both files take RenderedFile's default mode 0600.
    return {{kXl2tpdConf, conf}, {kPppOptions, options}};
}

std::vector<EngineLaunch> L2tpEngines::launches(const std::string &run) const
{
    // xl2tpd's pid and control files go in the same runtime folder, and the launch counts as ready
    // once the single L2TP port is bound; ports must stay non-empty for front().
    return {{"xl2tpd",
             {vpn::engines::kXl2tpd, "-D", "-c", run + "/" + kXl2tpdConf, "-p", run + "/xl2tpd.pid",
              "-C", run + "/" + kXl2tpdControl},
             {},
             ports().front()}};
}

std::vector<const char *> L2tpEngines::programs() const
{
    return {vpn::engines::kXl2tpd, vpn::engines::kPppd};
}

std::vector<ServicePort> L2tpEngines::ports() const
{
    // UDP (tcp is false) on 1701, the same port set in [global] and in the IPsec child's local_ts.
    return {{false, 1701, "L2TP", "xl2tpd"}};
}

} // namespace vpn::vpnd

/*
 * Builds the pppd options text shared by the PPTP and L2TP services; each caller appends its own
 * encryption and MTU lines after it.
 */
#include "PppOptions.h"

namespace vpn::vpnd {

std::string pppServerOptions(const ServicePlan &plan)
{
    std::string text = "# pppd options of one client link; written by vpnd, removed when it stops\n"
                       "name vpnd\n"
                       "auth\n"
                       "refuse-pap\n"
                       "refuse-chap\n"
                       "refuse-mschap\n"
                       "require-mschap-v2\n"
                       "lcp-echo-interval 60\n"
                       "lcp-echo-failure 5\n"
                       "proxyarp\n"
                       "nodefaultroute\n"
                       "nobsdcomp\n"
                       "nodeflate\n"
                       "novj\n"
                       "novjccomp\n"
                       // Said again whatever /etc/ppp/options holds: no account's
                       // password in the log.
                       "hide-password\n";
    // One ms-dns line per configured DNS server, in order; with none, pppd offers no DNS to
    // clients.
    for (const Ipv4Address &dns : plan.service->dnsServers)
        text += "ms-dns " + dns.toString() + "\n";
    return text;
}

} // namespace vpn::vpnd

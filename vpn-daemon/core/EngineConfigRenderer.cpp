#include "EngineConfigRenderer.h"

#include "ShellQuote.h"

#include <algorithm>

namespace vpn::vpnd {

namespace {

// The engines' files take paths unquoted.
bool isPlainPath(std::string_view path)
{
    return !path.empty() && path.front() == '/' && std::ranges::none_of(path, [](unsigned char c) {
        return c <= ' ' || c == '"' || c == '\'' || c == '\\' || c == '#' || c == ';' || c == 0x7f;
    });
}

std::string hex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "0x";
    for (unsigned char c : bytes) {
        text.push_back(kDigits[c >> 4]);
        text.push_back(kDigits[c & 0xF]);
    }
    return text;
}

const ServicePlan *planFor(const std::vector<ServicePlan> &plans, std::string_view label)
{
    for (const auto &plan : plans) {
        if (plan.service->label == label)
            return &plan;
    }
    return nullptr;
}

// What both PPP servers share: MS-CHAPv2 only, against the CHAP secrets, the DNS
// servers offered to clients, and the link checks the settings ask for.
std::string commonPppOptions(const ServicePlan &plan)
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
                       "novjccomp\n";
    for (const Ipv4Address &dns : plan.service->dnsServers)
        text += "ms-dns " + dns.toString() + "\n";
    return text;
}

std::string charonSettings(const RenderTarget &target)
{
    return "# strongSwan's IKE daemon as vpnd runs it; written by vpnd, removed when it stops\n"
           "charon {\n"
           "  plugins {\n"
           "    vici {\n"
           "      socket = unix://" +
           target.runtimeFolder + "/" + EngineConfigRenderer::kViciSocket +
           "\n"
           "    }\n"
           "    # The legacy control socket too, else it stays in /run after a stop.\n"
           "    stroke {\n"
           "      socket = unix://" +
           target.runtimeFolder +
           "/charon.ctl\n"
           "    }\n"
           "  }\n"
           "  filelog {\n"
           "    vpnd {\n"
           "      path = " +
           target.runtimeFolder +
           "/charon.log\n"
           "      time_format = %b %e %T\n"
           "      default = 1\n"
           "      flush_line = yes\n"
           "    }\n"
           "  }\n"
           "}\n";
}

std::string swanctlConf(const std::string &presharedKey)
{
    // The key goes in hex: any byte the administrator chose survives, and nothing in
    // it can end the value early.
    return std::string("# The L2TP service's IPsec layer; written by vpnd, removed when it stops\n"
                       "connections {\n"
                       "  l2tp-psk {\n"
                       "    # IKEv1 main mode for the built-in L2TP clients, IKEv2 for the rest\n"
                       "    version = 0\n"
                       "    proposals = ") +
           EngineConfigRenderer::kIkeProposals +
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
           EngineConfigRenderer::kEspProposals +
           "\n"
           "        dpd_action = clear\n"
           "      }\n"
           "    }\n"
           "  }\n"
           "}\n"
           "secrets {\n"
           "  ike-l2tp {\n"
           "    secret = " +
           hex(presharedKey) +
           "\n"
           "  }\n"
           "}\n";
}

std::string xl2tpdConf(const ServicePlan &plan, const RenderTarget &target)
{
    std::string text = "; The L2TP service; written by vpnd, removed when it stops\n"
                       "[global]\n"
                       "port = 1701\n"
                       "access control = no\n"
                       "\n"
                       "[lns default]\n";
    for (const AddressRun &run : plan.pool)
        text += "ip range = " + run.first.toString() + "-" + run.last.toString() + "\n";
    text += "local ip = " + plan.local.toString() + "\n" +
            "refuse pap = yes\n"
            "refuse chap = yes\n"
            "require authentication = yes\n"
            "name = vpnd\n"
            "length bit = yes\n"
            "pppoptfile = " +
            target.runtimeFolder + "/options.xl2tpd\n";
    return text;
}

std::string xl2tpdOptions(const ServicePlan &plan)
{
    // IPsec encrypts the link already; no MPPE beneath it.
    return commonPppOptions(plan) + "noccp\n"
                                    "mtu 1400\n"
                                    "mru 1400\n";
}

std::string pptpdConf(const ServicePlan &plan, const RenderTarget &target)
{
    std::string remote;
    for (const AddressRun &run : plan.pool) {
        for (const std::string &piece : octetRanges(run))
            remote += (remote.empty() ? "" : ",") + piece;
    }
    return "# The PPTP service; written by vpnd, removed when it stops\n"
           "option " +
           target.runtimeFolder +
           "/options.pptpd\n"
           "localip " +
           plan.local.toString() +
           "\n"
           "remoteip " +
           remote +
           "\n"
           "connections " +
           std::to_string(plan.sessions) + "\n";
}

std::string pptpdOptions(const ServicePlan &plan)
{
    return commonPppOptions(plan) +
           (plan.service->mppe128 ? "require-mppe-128\n" : "require-mppe-40\n") +
           "nomppe-stateful\n"
           "mtu 1400\n"
           "mru 1400\n";
}

std::string nftables(const std::vector<ServicePlan> &plans)
{
    std::string pools;
    for (const auto &plan : plans) {
        for (const AddressRun &run : plan.pool)
            pools += std::string(pools.empty() ? "" : ", ") + run.first.toString() + "-" +
                     run.last.toString();
    }
    const std::string table = EngineConfigRenderer::kNatTable;
    // Deleting first makes loading it again (after a crash) replace, not add.
    return "# Forwarding and NAT for the VPN clients; vpnd removes the table when it stops\n"
           "table ip " +
           table +
           "\n"
           "delete table ip " +
           table +
           "\n"
           "table ip " +
           table +
           " {\n"
           "  chain forward {\n"
           "    type filter hook forward priority filter; policy accept;\n"
           "    ip saddr { " +
           pools +
           " } accept\n"
           "    ip daddr { " +
           pools +
           " } ct state established,related accept\n"
           "  }\n"
           "  chain postrouting {\n"
           "    type nat hook postrouting priority srcnat; policy accept;\n"
           "    ip saddr { " +
           pools +
           " } oifname != \"ppp*\" masquerade\n"
           "  }\n"
           "}\n";
}

std::string hook(const std::vector<ServicePlan> &plans, const RenderTarget &target,
                 const char *event)
{
    std::string text = "#!/bin/sh\n"
                       "# Tells vpnd of a client link its engines brought up or down; installed\n"
                       "# by vpnd while it runs. pppd's ip-up and ip-down run it with the link's\n"
                       "# addresses in PPP_LOCAL and PPP_REMOTE and the account in PEERNAME.\n"
                       "case \"$PPP_LOCAL\" in\n";
    for (const auto &plan : plans)
        text += plan.local.toString() + ") label=" + plan.service->label + " ;;\n";
    text += "*) exit 0 ;;\n"
            "esac\n"
            "exec " +
            vpn::shellQuote(target.vpndProgram);
    if (!target.systemRoot.empty())
        text += " --system-root " + vpn::shellQuote(target.systemRoot);
    text += std::string(" ") + event + " \"$label\"\n";
    return text;
}

} // namespace

Checked<std::vector<RenderedFile>> EngineConfigRenderer::render(const EngineInput &input,
                                                                const RenderTarget &target)
{
    using Result = Checked<std::vector<RenderedFile>>;
    if (!isPlainPath(target.runtimeFolder))
        return Result::failure("the runtime folder '" + target.runtimeFolder +
                               "' is not a plain absolute path");
    if (!isPlainPath(target.vpndProgram))
        return Result::failure("the program path '" + target.vpndProgram +
                               "' is not a plain absolute path");
    // Checked when the files were read too; the engines never get what pppd misreads.
    if (auto refused = input.secrets.refusedAccount(); !refused.empty())
        return Result::failure("the CHAP secrets, " + refused);
    auto plans = planAddresses(input.server);
    if (!plans)
        return Result::failure(plans.error());

    std::vector<RenderedFile> files;
    if (const ServicePlan *l2tp = planFor(*plans, "L2TP")) {
        if (input.presharedKey.empty())
            return Result::failure("the L2TP service has no IPsec shared secret in the keychain");
        files.push_back({kCharonSettings, charonSettings(target)});
        files.push_back({kSwanctlConf, swanctlConf(input.presharedKey)});
        files.push_back({kXl2tpdConf, xl2tpdConf(*l2tp, target)});
        files.push_back({"options.xl2tpd", xl2tpdOptions(*l2tp)});
    }
    if (const ServicePlan *pptp = planFor(*plans, "PPTP")) {
        files.push_back({kPptpdConf, pptpdConf(*pptp, target)});
        files.push_back({"options.pptpd", pptpdOptions(*pptp)});
    }
    files.push_back({kNftables, nftables(*plans)});
    files.push_back({kIpUpHook, hook(*plans, target, "--link-up"), 0755});
    files.push_back({kIpDownHook, hook(*plans, target, "--link-down"), 0755});
    return files;
}

} // namespace vpn::vpnd

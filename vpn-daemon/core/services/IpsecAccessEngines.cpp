/*
 * Holds the swanctl.conf pieces and the updown hook shared by the tunnel-mode IPsec services.
 * swanctlPools lists the plan's address runs under the subclass's pool name. clientChild gives
 * each connection the same child SA, which points at the hook in the runtime folder, and
 * accountSecrets writes one numbered entry per account. ipsecClientHook renders the shell script
 * that charon's updown runs, which calls vpnd back with --link-up or --link-down.
 */
#include "IpsecAccessEngines.h"

#include "IpsecText.h"
#include "ShellQuote.h"

namespace vpn::vpnd {

std::string IpsecAccessEngines::swanctlPools(const ServicePlan &plan) const
{
    std::string addresses;
    for (const AddressRun &run : plan.pool)
        addresses +=
            (addresses.empty() ? "" : ",") + run.first.toString() + "-" + run.last.toString();
    std::string text = "  " + poolName() + " {\n    addrs = " + addresses + "\n";
    std::string dns;
    for (const Ipv4Address &server : plan.service->dnsServers)
        dns += (dns.empty() ? "" : ",") + server.toString();
    // With no DNS servers the dns line is left out rather than written empty.
    if (!dns.empty())
        text += "    dns = " + dns + "\n";
    return text + "  }\n";
}

std::vector<RenderedFile> IpsecAccessEngines::files(const ServicePlan &,
                                                    const RenderTarget &target) const
{
    // Mode 0700 because charon executes this file as a program.
    return {{kUpdownHook, ipsecClientHook(target), 0700}};
}

std::string IpsecAccessEngines::clientChild(const std::string &name,
                                            const RenderTarget &target) const
{
    // The child name passed here is what the hook's case on PLUTO_CONNECTION maps back to a label
    // (ikev2, xauth); renaming one side alone makes the hook exit 0 silently.
    return "    children {\n"
           "      " +
           name +
           " {\n"
           "        local_ts = 0.0.0.0/0\n"
           "        esp_proposals = aes128gcm16,aes256gcm16,aes256-sha256,aes128-sha256,"
           "aes256-sha1,aes128-sha1,default\n"
           "        dpd_action = clear\n"
           "        updown = " +
           target.runtimeFolder + "/" + kUpdownHook +
           "\n"
           "      }\n"
           "    }\n";
}

std::string IpsecAccessEngines::accountSecrets(const EngineInput &input, const std::string &kind)
{
    std::string text;
    // Numbering starts at 1, giving distinct section names such as eap-1 and eap-2; with no
    // accounts the result is empty.
    int number = 0;
    for (const ChapSecret &account : input.secrets.entries()) {
        // The password goes in hex: no character of it can end the value. The name is
        // an identity, quoted: the account rules leave no quote or backslash in it.
        text += "  " + kind + "-" + std::to_string(++number) + " {\n    id = \"" + account.client +
                "\"\n    secret = " + ipsecHex(account.secret) + "\n  }\n";
    }
    return text;
}

std::string ipsecClientHook(const RenderTarget &target)
{
    // PPP_REMOTE and PEERNAME are the variables vpnd's link handling reads, so IPsec clients take
    // the same reporting path as PPP links.
    std::string text =
        "#!/bin/sh\n"
        "# Tells vpnd of a client of the IPsec services coming or going; charon's\n"
        "# updown runs it with the child SA's name in PLUTO_CONNECTION, the client's\n"
        "# virtual address in PLUTO_PEER_SOURCEIP and its account in PLUTO_XAUTH_ID\n"
        "# (the XAuth or EAP identity), else PLUTO_PEER_ID.\n"
        "case \"$PLUTO_CONNECTION\" in\n"
        "ikev2) label=IKEv2 ;;\n"
        "xauth) label=IPsec ;;\n"
        "*) exit 0 ;;\n"
        "esac\n"
        "case \"$PLUTO_VERB\" in\n"
        "up-client) event=--link-up ;;\n"
        "down-client) event=--link-down ;;\n"
        "*) exit 0 ;;\n"
        "esac\n"
        "PPP_REMOTE=\"$PLUTO_PEER_SOURCEIP\" PEERNAME=\"${PLUTO_XAUTH_ID:-$PLUTO_PEER_ID}\" "
        "exec " +
        vpn::shellQuote(target.vpndProgram);
    // The option is added only for a non-empty root, so on the real system the hook calls vpnd
    // without it; both paths are shell-quoted.
    if (!target.systemRoot.empty())
        text += " --system-root " + vpn::shellQuote(target.systemRoot);
    return text + " \"$event\" \"$label\"\n";
}

} // namespace vpn::vpnd

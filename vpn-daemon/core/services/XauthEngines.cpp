/*
 * Renders the IPsec/XAuth service: an IKEv1 connection authenticated first by the shared secret
 * and then by an account through XAuth, using the shared pool and child SA. It borrows L2TP's IKE
 * proposals, so changing those changes this service's offer too.
 */
#include "XauthEngines.h"

#include "IpsecText.h"
#include "L2tpEngines.h"

namespace vpn::vpnd {

std::vector<std::string> XauthEngines::charonPlugins() const
{
    return {"xauth-generic", "updown"};
}

// remote and remote-xauth are two authentication rounds on the client side, PSK first, then XAuth
// against the account secrets.
std::string XauthEngines::swanctlConnections(const ServicePlan &plan, const EngineInput &,
                                             const RenderTarget &target) const
{
    // The built-in clients of macOS and iOS offer what L2TP's clients offer.
    return std::string("  xauth-psk {\n"
                       "    version = 1\n"
                       "    aggressive = no\n"
                       "    proposals = ") +
           L2tpEngines::kIkeProposals +
           "\n"
           "    dpd_delay = 30s\n"
           "    pools = " +
           poolName() +
           "\n"
           "    local {\n"
           "      auth = psk\n"
           "      id = " +
           plan.service->serverName +
           "\n"
           "    }\n"
           "    remote {\n"
           "      auth = psk\n"
           "    }\n"
           "    remote-xauth {\n"
           "      auth = xauth\n"
           "    }\n" +
           clientChild("xauth", target) + "  }\n";
}

std::string XauthEngines::swanctlSecrets(const ServicePlan &, const EngineInput &input) const
{
    // Account entries come first, numbered xauth-1, xauth-2 and so on, followed by one ike-xauth
    // entry with the hex shared secret.
    return accountSecrets(input, "xauth") +
           "  ike-xauth {\n    secret = " + ipsecHex(input.presharedKey) + "\n  }\n";
}

std::string XauthEngines::refusal(const EngineInput &input) const
{
    // The shared secret is checked before the accounts, so with both missing the message names the
    // secret.
    if (input.presharedKey.empty())
        return "the IPsec/XAuth service has no IPsec shared secret in the keychain";
    if (input.secrets.entries().empty())
        return "the IPsec/XAuth service has no account to sign in with";
    return {};
}

} // namespace vpn::vpnd

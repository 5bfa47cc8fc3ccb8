/*
 * Renders the IKEv2 service's part of charon's setup. It writes one connection where the server
 * signs with its certificate and clients authenticate by EAP-MSCHAPv2, one EAP secret per account,
 * and the certificate and key files swanctl loads. refusal names the first missing input.
 */
#include "Ikev2Engines.h"

namespace vpn::vpnd {

std::vector<std::string> Ikev2Engines::charonPlugins() const
{
    // updown is needed for the child SA's hook, which reports each client's arrival and departure
    // to vpnd.
    return {"eap-identity", "eap-mschapv2", "updown"};
}

std::string Ikev2Engines::swanctlConnections(const ServicePlan &plan, const EngineInput &input,
                                             const RenderTarget &target) const
{
    // The local id is the server name from the plan; eap_id %any lets any EAP identity begin, and
    // the per-account secrets then decide who gets in.
    return std::string("  ikev2-eap {\n"
                       "    version = 2\n"
                       "    proposals = ") +
           kIkeProposals +
           "\n"
           "    send_certreq = no\n"
           "    send_cert = always\n"
           "    dpd_delay = 30s\n"
           "    pools = " +
           poolName() +
           "\n"
           "    local {\n"
           "      auth = pubkey\n"
           "      certs = server.pem\n"
           "      id = " +
           plan.service->serverName +
           "\n"
           "    }\n"
           "    remote {\n"
           "      auth = eap-mschapv2\n"
           "      eap_id = %any\n"
           "    }\n" +
           clientChild("ikev2", target) + "  }\n";
}

std::string Ikev2Engines::swanctlSecrets(const ServicePlan &, const EngineInput &input) const
{
    return accountSecrets(input, "eap");
}

std::vector<RenderedFile> Ikev2Engines::credentialFiles(const EngineInput &input) const
{
    // The key is written 0600, owner only, while the certificate stays readable at 0644.
    return {{"x509/server.pem", input.serverCertificate, 0644},
            {"private/server.key", input.serverKey, 0600}};
}

std::string Ikev2Engines::refusal(const EngineInput &input) const
{
    // Accounts are checked first, so with neither accounts nor a certificate the message names the
    // accounts.
    if (input.secrets.entries().empty())
        return "the IKEv2 service has no account to sign in with";
    if (input.serverCertificate.empty() || input.serverKey.empty())
        return "the IKEv2 service has no server certificate and key";
    return {};
}

} // namespace vpn::vpnd

#include "Ikev2Engines.h"

namespace vpn::vpnd {

std::vector<std::string> Ikev2Engines::charonPlugins() const
{
    return {"eap-identity", "eap-mschapv2", "updown"};
}

std::string Ikev2Engines::swanctlConnections(const ServicePlan &plan, const EngineInput &input,
                                             const RenderTarget &target) const
{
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
           "      certs = " +
           input.certificateFolder +
           "/server.pem\n"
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
    return accountSecrets(input, "eap") +
           "  private-ikev2 {\n    file = " + input.certificateFolder + "/server.key\n  }\n";
}

std::string Ikev2Engines::refusal(const EngineInput &input) const
{
    if (input.secrets.entries().empty())
        return "the IKEv2 service has no account to sign in with";
    return {};
}

} // namespace vpn::vpnd

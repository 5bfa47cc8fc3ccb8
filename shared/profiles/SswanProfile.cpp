/*
 * Writes the strongSwan app's JSON profile by joining strings, with every value passing through
 * jsonString. Only IKEv2 is accepted, and the CA must decode to DER before any text is built.
 */
#include "SswanProfile.h"

#include "CaCertificate.h"

#include <cstdio>

namespace vpn {

namespace SswanProfile {

std::string jsonString(const std::string &value)
{
    std::string out = "\"";
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::optional<std::string> text(const ConnectionSettings &settings, std::string &problem)
{
    // Every other kind is refused, and its label from connectionKindInfo names it in problem.
    if (settings.kind != ConnectionKind::Ikev2) {
        problem = "The strongSwan app's profile carries IKEv2 only, not " +
                  std::string(connectionKindInfo(settings.kind).label) +
                  ": choose IKEv2, or hand out the settings as text instead.";
        return std::nullopt;
    }
    const auto ca = CaCertificate::der(settings.caCertificate);
    if (!ca) {
        problem = CaCertificate::kUnreadable;
        return std::nullopt;
    }
    // The same UUID on every export: the app replaces the profile it imported before.
    return "{\n"
           "  \"uuid\": " +
           jsonString(settings.stableUuid("sswan")) +
           ",\n"
           "  \"name\": " +
           jsonString(settings.connectionName()) +
           ",\n"
           "  \"type\": \"ikev2-eap\",\n"
           "  \"remote\": {\n"
           "    \"addr\": " +
           jsonString(settings.server) +
           ",\n"
           "    \"id\": " +
           jsonString(settings.serverName) +
           ",\n"
           "    \"cert\": " +
           jsonString(CaCertificate::base64(*ca)) +
           "\n"
           "  },\n"
           "  \"local\": {\n"
           "    \"eap_id\": " +
           jsonString(settings.user) +
           "\n"
           "  }\n"
           "}\n";
}

} // namespace SswanProfile

} // namespace vpn

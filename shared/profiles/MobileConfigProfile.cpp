#include "MobileConfigProfile.h"

#include "PropertyList.h"

#include <algorithm>
#include <cctype>

namespace vpn {

namespace MobileConfigProfile {

namespace {

constexpr const char *kIdentifierPrefix = "org.vpnsuite.profile.";

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

PlistValue::Array strings(const std::vector<std::string> &values)
{
    return PlistValue::Array(values.begin(), values.end());
}

} // namespace

std::optional<PlistValue> profile(const ConnectionSettings &settings, std::string &problem)
{
    if (!settings.l2tp) {
        problem = "Apple devices no longer offer PPTP, the only service the server runs: "
                  "hand out the settings as text instead.";
        return std::nullopt;
    }
    const std::string profileUuid = upper(settings.stableUuid("mobileconfig profile"));
    const std::string payloadUuid = upper(settings.stableUuid("mobileconfig vpn payload"));
    const std::string identifier = kIdentifierPrefix + profileUuid;

    PlistValue::Dictionary vpn{
        {"PayloadType", "com.apple.vpn.managed"},
        {"PayloadVersion", 1},
        {"PayloadIdentifier", identifier + ".vpn"},
        {"PayloadUUID", payloadUuid},
        {"PayloadDisplayName", "VPN"},
        {"UserDefinedName", settings.connectionName()},
        {"VPNType", "L2TP"},
        {"PPP",
         PlistValue::Dictionary{
             {"AuthName", settings.user},
             {"AuthPassword", settings.password},
             {"CommRemoteAddress", settings.server},
         }},
        {"IPSec",
         PlistValue::Dictionary{
             {"AuthenticationMethod", "SharedSecret"},
             {"LocalIdentifierType", "KeyID"},
             {"SharedSecret", Bytes(settings.sharedSecret.begin(), settings.sharedSecret.end())},
         }},
    };
    // The DNS dictionary needs its server list; domains alone go with the servers
    // the connection gets from the server itself.
    if (!settings.dnsServers.empty()) {
        PlistValue::Dictionary dns{{"ServerAddresses", strings(settings.dnsServers)}};
        if (!settings.searchDomains.empty())
            dns.emplace("SearchDomains", strings(settings.searchDomains));
        vpn.emplace("DNS", std::move(dns));
    }
    return PlistValue(PlistValue::Dictionary{
        {"PayloadType", "Configuration"},
        {"PayloadVersion", 1},
        {"PayloadIdentifier", identifier},
        {"PayloadUUID", profileUuid},
        {"PayloadDisplayName", settings.connectionName()},
        {"PayloadDescription", "The VPN connection of " + settings.user + " to " + settings.server +
                                   ", with its password and shared secret."},
        {"PayloadRemovalDisallowed", false},
        {"PayloadContent", PlistValue::Array{std::move(vpn)}},
    });
}

std::optional<std::string> text(const ConnectionSettings &settings, std::string &problem)
{
    const auto root = profile(settings, problem);
    if (!root)
        return std::nullopt;
    const auto bytes = PropertyList::write(*root, PropertyList::Format::Xml);
    if (!bytes) {
        problem = "A value holds a character a configuration profile cannot carry.";
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

} // namespace MobileConfigProfile

} // namespace vpn

/*
 * Builds an Apple configuration profile for one connection and writes it as XML property-list
 * text. profile() assembles the root dictionary: a VPN payload whose connection dictionaries
 * addConnection() fills by kind, an optional DNS dictionary, and for IKEv2 a root-CA payload
 * holding the certificate's DER bytes. Every identifier and UUID derives from stableUuid() with a
 * fixed role string, so the same server and user always give the same values. text() serializes
 * the result and turns a write failure into a problem sentence.
 */
#include "MobileConfigProfile.h"

#include "CaCertificate.h"
#include "PropertyList.h"

#include <algorithm>
#include <cctype>

namespace vpn {

namespace MobileConfigProfile {

namespace {

// The profile's identifier is this prefix followed by the profile's uppercased UUID; the payloads
// add ".vpn" and ".ca" to it.
constexpr const char *kIdentifierPrefix = "org.vpnsuite.profile.";

// stableUuid() yields lowercase hex; this turns its letters to uppercase and leaves digits and
// hyphens as they are.
std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Copies the strings into a property-list array, one string element each.
PlistValue::Array strings(const std::vector<std::string> &values)
{
    return PlistValue::Array(values.begin(), values.end());
}

// Makes the text a data value instead of a string, which is how the shared secret and the CA's DER
// bytes are stored.
Bytes bytesOf(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

/// The VPN payload's type and its dictionaries of the kind's connection.
void addConnection(PlistValue::Dictionary &vpn, const ConnectionSettings &settings)
{
    // Each case sets VPNType and the dictionaries that type reads.
    switch (settings.kind) {
    case ConnectionKind::Ikev2:
        // The server proves itself with its certificate, the account signs in by
        // EAP (MSCHAPv2, what the server asks for) with its name and password.
        vpn.emplace("VPNType", "IKEv2");
        // AuthenticationMethod "None" with extended auth on: the account's name and password do
        // the signing in, and the certificate check uses RemoteIdentifier against the server's
        // certificate.
        vpn.emplace("IKEv2", PlistValue::Dictionary{
                                 {"RemoteAddress", settings.server},
                                 {"RemoteIdentifier", settings.serverName},
                                 {"LocalIdentifier", settings.user},
                                 {"AuthenticationMethod", "None"},
                                 {"ExtendedAuthEnabled", 1},
                                 {"AuthName", settings.user},
                                 {"AuthPassword", settings.password},
                             });
        return;
    case ConnectionKind::Xauth:
        // No LocalIdentifier: with a group name the device would use aggressive
        // mode, which the server does not offer.
        vpn.emplace("VPNType", "IPSec");
        vpn.emplace("IPSec", PlistValue::Dictionary{
                                 {"RemoteAddress", settings.server},
                                 {"AuthenticationMethod", "SharedSecret"},
                                 {"SharedSecret", bytesOf(settings.sharedSecret)},
                                 {"XAuthEnabled", 1},
                                 {"XAuthName", settings.user},
                                 {"XAuthPassword", settings.password},
                                 {"PromptForVPNPIN", false},
                             });
        return;
    // PPTP shares this branch, but profile() refuses PPTP before calling here, so only L2TP
    // reaches it.
    case ConnectionKind::L2tp:
    case ConnectionKind::Pptp:
        vpn.emplace("VPNType", "L2TP");
        vpn.emplace("PPP", PlistValue::Dictionary{
                               {"AuthName", settings.user},
                               {"AuthPassword", settings.password},
                               {"CommRemoteAddress", settings.server},
                           });
        vpn.emplace("IPSec", PlistValue::Dictionary{
                                 {"AuthenticationMethod", "SharedSecret"},
                                 {"LocalIdentifierType", "KeyID"},
                                 {"SharedSecret", bytesOf(settings.sharedSecret)},
                             });
        return;
    }
}

} // namespace

std::optional<PlistValue> profile(const ConnectionSettings &settings, std::string &problem)
{
    // Rejected first, before any UUIDs are computed.
    if (settings.kind == ConnectionKind::Pptp) {
        problem = "Apple devices no longer offer PPTP: choose another service the server runs, "
                  "or hand out the settings as text instead.";
        return std::nullopt;
    }
    // ca is filled only for IKEv2; for the other kinds it stays empty and no CA payload is added.
    std::optional<std::string> ca;
    if (settings.kind == ConnectionKind::Ikev2 &&
        !(ca = CaCertificate::der(settings.caCertificate))) {
        problem = CaCertificate::kUnreadable;
        return std::nullopt;
    }
    // Distinct role strings keep the profile's and the payload's UUIDs different for the same
    // server and user.
    const std::string profileUuid = upper(settings.stableUuid("mobileconfig profile"));
    const std::string payloadUuid = upper(settings.stableUuid("mobileconfig vpn payload"));
    const std::string identifier = kIdentifierPrefix + profileUuid;

    // The common keys of the VPN payload; addConnection() adds the kind's own ones.
    PlistValue::Dictionary vpn{
        {"PayloadType", "com.apple.vpn.managed"},
        {"PayloadVersion", 1},
        {"PayloadIdentifier", identifier + ".vpn"},
        {"PayloadUUID", payloadUuid},
        {"PayloadDisplayName", "VPN"},
        {"UserDefinedName", settings.connectionName()},
        // All traffic through the tunnel, as the Windows and NetworkManager
        // connections route it.
        {"IPv4", PlistValue::Dictionary{{"OverridePrimary", 1}}},
    };
    addConnection(vpn, settings);
    // The DNS dictionary needs its server list; domains alone go with the servers
    // the connection gets from the server itself.
    if (!settings.dnsServers.empty()) {
        // Search domains without servers are dropped with the whole DNS dictionary.
        PlistValue::Dictionary dns{{"ServerAddresses", strings(settings.dnsServers)}};
        if (!settings.searchDomains.empty())
            dns.emplace("SearchDomains", strings(settings.searchDomains));
        vpn.emplace("DNS", std::move(dns));
    }
    // The VPN payload comes first in the content array, the CA payload, when there is one, after
    // it.
    PlistValue::Array content{std::move(vpn)};
    if (ca) {
        // The device trusts the server's certificate once it trusts the suite's CA.
        content.push_back(PlistValue::Dictionary{
            {"PayloadType", "com.apple.security.root"},
            {"PayloadVersion", 1},
            {"PayloadIdentifier", identifier + ".ca"},
            {"PayloadUUID", upper(settings.stableUuid("mobileconfig ca payload"))},
            {"PayloadDisplayName", "VPN server's certificate authority"},
            {"PayloadCertificateFileName", "vpn-ca.cer"},
            {"PayloadContent", bytesOf(*ca)},
        });
    }
    // The outer Configuration dictionary holds the payloads; its description names the shared
    // secret except for IKEv2, which carries the CA instead.
    return PlistValue(PlistValue::Dictionary{
        {"PayloadType", "Configuration"},
        {"PayloadVersion", 1},
        {"PayloadIdentifier", identifier},
        {"PayloadUUID", profileUuid},
        {"PayloadDisplayName", settings.connectionName()},
        {"PayloadDescription",
         "The VPN connection of " + settings.user + " to " + settings.server +
             (settings.kind == ConnectionKind::Ikev2
                  ? ", with its password and the certificate authority that vouches for the "
                    "server."
                  : ", with its password and shared secret.")},
        {"PayloadRemovalDisallowed", false},
        {"PayloadContent", std::move(content)},
    });
}

std::optional<std::string> text(const ConnectionSettings &settings, std::string &problem)
{
    // Any problem profile() sets passes through unchanged.
    const auto root = profile(settings, problem);
    if (!root)
        return std::nullopt;
    // The writer gives nothing when a value cannot be written, which is reported as a character
    // the profile cannot carry.
    const auto bytes = PropertyList::write(*root, PropertyList::Format::Xml);
    if (!bytes) {
        problem = "A value holds a character a configuration profile cannot carry.";
        return std::nullopt;
    }
    // The XML bytes are returned as they are, as text.
    return std::string(bytes->begin(), bytes->end());
}

} // namespace MobileConfigProfile

} // namespace vpn

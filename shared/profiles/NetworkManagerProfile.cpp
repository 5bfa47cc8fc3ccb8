/*
 * Builds a NetworkManager keyfile as text. The kind-specific [vpn] lines go into a list of their
 * own first, and the checks each kind needs run there. That list is then spliced between the
 * [connection] header and the secrets, IPv4 and IPv6 sections. Every free-text value passes
 * through escaped, and each DNS server or search domain also passes through listItem, which adds
 * the ';' that ends an item. A refused kind returns nothing, with problem set, before any keyfile
 * text is joined.
 */
#include "NetworkManagerProfile.h"

#include "CaCertificate.h"

#include <vector>

namespace vpn {

namespace NetworkManagerProfile {

namespace {

/// One list item: escaped as a value, and its ';' too, which would end the item.
std::string listItem(const std::string &value)
{
    // Escapes first, then puts a backslash before each ';' in the result. The backslashes that
    // escaped added stay as they are, so "a;b" becomes "a\;b;" and a lone "\" becomes "\\;".
    std::string item;
    for (char c : escaped(value)) {
        if (c == ';')
            item += '\\';
        item += c;
    }
    // Each item carries its own terminator, so two servers joined read "x;y;", and an empty list
    // gives an empty string.
    return item + ';';
}

} // namespace

std::string escaped(const std::string &value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case ' ':
            // Only a space at index 0 becomes "\s", which is why the loop keeps the index; later
            // spaces stay plain, so " a b" becomes "\sa b".
            out += i == 0 ? "\\s" : " ";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<std::string> text(const ConnectionSettings &settings, std::string &problem,
                                const std::string &caPath)
{
    // Kept apart from lines so each case of the switch can fill it or refuse; it is spliced in
    // right after the [connection] section.
    std::vector<std::string> vpn{"[vpn]"};
    switch (settings.kind) {
    case ConnectionKind::Ikev2:
        // The CA text must decode even though only its path goes into the keyfile: writeProfile
        // writes the file at caPath from this same settings.caCertificate.
        if (!CaCertificate::der(settings.caCertificate)) {
            problem = CaCertificate::kUnreadable;
            return std::nullopt;
        }
        // An empty or relative caPath refuses IKEv2, and the parameter defaults to empty.
        // caFilePath supplies an absolute path when it can, and only a path starting with '/' is
        // accepted here.
        if (caPath.empty() || caPath.front() != '/') {
            problem = "The NetworkManager profile names its CA certificate file by path: write "
                      "the profile to a file, and the CA goes beside it.";
            return std::nullopt;
        }
        // The server is dialled by address and checked by remote-identity (the server name)
        // against the CA file; the account signs in by EAP with user and the stored password.
        vpn.insert(vpn.end(), {
                                  std::string("service-type=") + kStrongswanServiceType,
                                  "address=" + escaped(settings.server),
                                  "remote-identity=" + escaped(settings.serverName),
                                  "certificate=" + escaped(caPath),
                                  "method=eap",
                                  "user=" + escaped(settings.user),
                                  "virtual=yes",
                                  "password-flags=0",
                              });
        break;
    case ConnectionKind::L2tp:
        // The shared secret is a secret of the connection (the plugin keeps it
        // there since 1.20), in the plugin's base64 form ("0s..."): a secret that
        // itself starts with "0s" would otherwise be taken for base64.
        vpn.insert(vpn.end(), {
                                  std::string("service-type=") + kServiceType,
                                  "gateway=" + escaped(settings.server),
                                  "user=" + escaped(settings.user),
                                  "password-flags=0",
                                  "ipsec-enabled=yes",
                                  "ipsec-psk-flags=0",
                              });
        break;
    case ConnectionKind::Xauth:
        problem = "NetworkManager has no client for IPsec/XAuth in main mode: choose IKEv2 or "
                  "L2TP if the server runs them, or hand out the settings as text instead.";
        return std::nullopt;
    case ConnectionKind::Pptp:
        problem = "The NetworkManager profile carries IKEv2 or L2TP over IPsec, not PPTP: choose "
                  "another service the server runs, or hand out the settings as text instead.";
        return std::nullopt;
    }
    // An empty list leaves its string empty, and then no dns= or dns-search= line is written
    // below.
    std::string dns;
    for (const auto &server : settings.dnsServers)
        dns += listItem(server);
    std::string domains;
    for (const auto &domain : settings.searchDomains)
        domains += listItem(domain);

    std::vector<std::string> lines{
        "[connection]",
        "id=" + escaped(settings.connectionName()),
        "uuid=" + settings.stableUuid("nmconnection"),
        "type=vpn",
        "autoconnect=false",
        "",
    };
    lines.insert(lines.end(), vpn.begin(), vpn.end());
    lines.insert(lines.end(), {"", "[vpn-secrets]"});
    // The password is written for every kind that reached here, whether IKEv2 or L2TP.
    lines.push_back("password=" + escaped(settings.password));
    // Only L2TP writes a shared secret, and it goes under [vpn-secrets] beside the password, not
    // among the L2TP keys in [vpn].
    if (settings.kind == ConnectionKind::L2tp)
        lines.push_back("ipsec-psk=0s" + CaCertificate::base64(settings.sharedSecret));
    lines.insert(lines.end(), {"", "[ipv4]", "method=auto"});
    if (!dns.empty())
        lines.push_back("dns=" + dns);
    if (!domains.empty())
        lines.push_back("dns-search=" + domains);
    lines.insert(lines.end(), {"", "[ipv6]", "method=ignore"});

    // Every line, the blank separators included, gets "\n", so the text ends with a newline after
    // "method=ignore".
    std::string keyfile;
    for (const auto &line : lines)
        keyfile += line + "\n";
    return keyfile;
}

} // namespace NetworkManagerProfile

} // namespace vpn

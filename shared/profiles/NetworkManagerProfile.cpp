#include "NetworkManagerProfile.h"

#include <openssl/evp.h>

#include <vector>

namespace vpn {

namespace NetworkManagerProfile {

namespace {

/// One list item: escaped as a value, and its ';' too, which would end the item.
std::string listItem(const std::string &value)
{
    std::string item;
    for (char c : escaped(value)) {
        if (c == ';')
            item += '\\';
        item += c;
    }
    return item + ';';
}

std::string base64(const std::string &bytes)
{
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int length =
        EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char *>(bytes.data()),
                        static_cast<int>(bytes.size()));
    return std::string(reinterpret_cast<const char *>(out.data()), static_cast<size_t>(length));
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
            out += i == 0 ? "\\s" : " ";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<std::string> text(const ConnectionSettings &settings, std::string &problem)
{
    if (!settings.l2tp) {
        problem = "The NetworkManager profile carries L2TP over IPsec, and the server runs only "
                  "PPTP: hand out the settings as text instead.";
        return std::nullopt;
    }
    std::string dns;
    for (const auto &server : settings.dnsServers)
        dns += listItem(server);
    std::string domains;
    for (const auto &domain : settings.searchDomains)
        domains += listItem(domain);

    // The shared secret goes in the plugin's base64 form ("0s..."): a secret that
    // itself starts with "0s" would otherwise be taken for base64.
    std::vector<std::string> lines{
        "[connection]",
        "id=" + escaped(settings.connectionName()),
        "uuid=" + settings.stableUuid("nmconnection"),
        "type=vpn",
        "autoconnect=false",
        "",
        "[vpn]",
        std::string("service-type=") + kServiceType,
        "gateway=" + escaped(settings.server),
        "user=" + escaped(settings.user),
        "password-flags=0",
        "ipsec-enabled=yes",
        "ipsec-psk=0s" + base64(settings.sharedSecret),
        "",
        "[vpn-secrets]",
        "password=" + escaped(settings.password),
        "",
        "[ipv4]",
        "method=auto",
    };
    if (!dns.empty())
        lines.push_back("dns=" + dns);
    if (!domains.empty())
        lines.push_back("dns-search=" + domains);
    lines.insert(lines.end(), {"", "[ipv6]", "method=ignore"});

    std::string keyfile;
    for (const auto &line : lines)
        keyfile += line + "\n";
    return keyfile;
}

} // namespace NetworkManagerProfile

} // namespace vpn

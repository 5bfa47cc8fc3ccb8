/*
 * Writes the connection as plain "Name: value" lines for someone to type into a client's form,
 * followed for IKEv2 by the CA's PEM text. The fields depend on the kind; the DNS, account and
 * password lines are common to all. An IKEv2 connection whose CA text holds no readable
 * certificate yields nothing and sets problem.
 */
#include "ManualSettingsText.h"

#include "CaCertificate.h"
#include "ProfileFormat.h"

namespace vpn {

namespace ManualSettingsText {

namespace {

std::string joined(const std::vector<std::string> &values)
{
    std::string text;
    for (const auto &value : values)
        text += (text.empty() ? "" : " ") + value;
    return text.empty() ? "(none)" : text;
}

} // namespace

std::optional<std::string> text(const ConnectionSettings &settings, std::string &problem)
{
    std::string text = "VPN connection settings\n" + std::string(kProfileTravelNote) + "\n\n";
    auto field = [&text](const std::string &name, const std::string &value) {
        text += name + ": " + value + "\n";
    };
    // Android 12 and later create only IKEv2 connections: the other kinds name no
    // type of Android's form, and say so.
    const char *oldAndroid =
        "Android 12 and later no longer create this kind of connection: use an IKEv2 "
        "profile where the server offers IKEv2";
    field("Name", settings.connectionName());
    switch (settings.kind) {
    case ConnectionKind::Ikev2:
        // The DER result is only a check that the PEM text parses; the text itself, not DER, is
        // what is printed below.
        if (!CaCertificate::der(settings.caCertificate)) {
            problem = CaCertificate::kUnreadable;
            return std::nullopt;
        }
        field("Type", "IKEv2/IPSec MSCHAPv2");
        field("Server address", settings.server);
        field("IPSec identifier", settings.serverName);
        field("IPSec CA certificate", "the certificate below, installed first as a CA certificate");
        field("IPSec server certificate", "(received from server)");
        break;
    case ConnectionKind::L2tp:
        field("Protocol", "L2TP over IPsec with a pre-shared key");
        field("Note", oldAndroid);
        field("Server address", settings.server);
        field("L2TP secret", "(not used)");
        field("IPSec identifier", "(not used)");
        field("IPSec pre-shared key", settings.sharedSecret);
        break;
    case ConnectionKind::Xauth:
        field("Protocol", "IPsec (IKEv1 main mode) with a pre-shared key and XAuth");
        field("Note", oldAndroid);
        field("Server address", settings.server);
        field("IPSec identifier", "(not used)");
        field("IPSec pre-shared key", settings.sharedSecret);
        break;
    case ConnectionKind::Pptp:
        field("Protocol", "PPTP");
        field("Note", oldAndroid);
        field("Server address", settings.server);
        // MPPE is listed as on in both cases; the flag only adds the key size.
        field("PPP encryption (MPPE)", settings.mppe128 ? "on, 128-bit" : "on");
        break;
    }
    field("DNS search domains", joined(settings.searchDomains));
    field("DNS servers", joined(settings.dnsServers));
    field("Username", settings.user);
    field("Password", settings.password);
    // The certificate goes last so everything after the instruction line can be saved as the .pem
    // file.
    if (settings.kind == ConnectionKind::Ikev2) {
        // Android installs a CA from a file: Settings, Security, Encryption &
        // credentials, Install a certificate, CA certificate.
        text += "\nSave the lines below as a file ending in .pem and install it as a CA "
                "certificate (Settings > Security > Encryption & credentials > Install a "
                "certificate > CA certificate), then choose it as the IPSec CA certificate.\n\n";
        text += settings.caCertificate;
        // The PEM text may lack a final newline; text is never empty here, so back() is valid.
        if (text.back() != '\n')
            text += '\n';
    }
    return text;
}

} // namespace ManualSettingsText

} // namespace vpn

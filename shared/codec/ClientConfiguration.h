#pragma once

#include "PlistValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vpn {

/// What the clients take from a client configuration: the entries the client
/// configurator shows and the connection profiles carry,
/// read from the decoded archive. An entry the configuration lacks reads as
/// empty (or off); an entry of the wrong kind makes the whole configuration unreadable,
/// as if it had not decoded, since the server configurator never writes one.
struct ClientConfiguration
{
    struct Account
    {
        std::string user;
        std::string password;
        friend bool operator==(const Account &, const Account &) = default;
    };

    std::string sharedSecret;
    std::string ipPublicAddress;
    /// "settingDic" / "ActiveServers": the service types that run.
    std::vector<std::string> activeServers;
    /// The PPTP service's "MPPEKeySize128" is a number equal to 1.
    bool mppeKeySize128 = false;
    /// "DNS" / "OfferedServerAddresses" and "OfferedSearchDomains" of the first service
    /// dictionary that has them, in the order L2TP, IKEv2, XAuth: the server offers
    /// the same to every service.
    std::vector<std::string> dnsServers;
    std::vector<std::string> searchDomains;
    /// "IPSec" / "LocalIdentifier" of the IKEv2 service, else of the XAuth one: the
    /// name the server proves with its certificate; "" when neither has one.
    std::string serverName;
    /// "caCertificate": the PEM text of the CA that signed the server's certificate.
    std::string caCertificate;
    /// "usersArray", in order.
    std::vector<Account> accounts;

    /// The configuration held by the archive's root object; nothing when the root is
    /// no dictionary or an entry read has the wrong kind.
    static std::optional<ClientConfiguration> fromRoot(const PlistValue &root);

    /// The configuration in a text (a file, a mail body, a paste) under the ID;
    /// nothing when the text is too long, does not decode, or fromRoot refuses it.
    static std::optional<ClientConfiguration> fromText(std::string_view text, std::string_view id);
};

} // namespace vpn

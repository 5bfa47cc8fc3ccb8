#pragma once

#include "PlistValue.h"
#include "VpnProtocol.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vpn {

/// One service of the server: a protocol, whether it runs, and its settings.
struct ServiceSettings
{
    const VpnProtocol *protocol = nullptr;
    bool active = false;
    /// Pools as "DestAddressRanges" lists them; the window edits the first.
    std::vector<AddressPool> pools;
    /// 128-bit MPPE (else 40-bit), for the protocols that encrypt with MPPE.
    bool mppe128 = false;
    /// At most this many clients at once; 0: not said.
    std::int64_t maximumSessions = 0;
};

/// The VPN server's settings: one service per protocol of the table, in its order,
/// and what every service offers its clients. The window and the command line edit
/// it; it is read from and written to the remote-access settings dictionary here
/// alone.
struct ServerSettings
{
    std::vector<ServiceSettings> services;
    std::vector<std::string> dnsServers;
    std::vector<std::string> searchDomains;
    /// The name (DNS name or address) clients dial; the IPsec services' identity.
    std::string serverName;
    /// "ActiveServers" as it stood, in its order (what a reader of an older or a
    /// hand-made file may need beyond the services' flags).
    std::vector<std::string> activeServers;

    /// Every protocol of the table, none active, no pool.
    static ServerSettings withEveryProtocol();

    ServiceSettings *service(std::string_view serviceKey);
    const ServiceSettings *service(std::string_view serviceKey) const;

    /// The remote-access settings dictionary: every service, the active ones listed
    /// in "ActiveServers" in the table's order.
    PlistValue toPlist() const;

    /// What a remote-access settings dictionary holds: a service is active when
    /// "ActiveServers" names it; what is missing or of another kind reads as empty.
    /// The DNS servers and search domains are the first service's that offers any.
    static ServerSettings fromPlist(const PlistValue &root);
};

/// A name clients can dial and a certificate can carry: a DNS name or an IPv4
/// address (letters, digits, dots and hyphens, at most 253 characters).
bool isServerName(std::string_view text);

/// The texts of an array of texts; other elements and other values give nothing.
std::vector<std::string> textsOf(const PlistValue *value);

/// An array of texts.
PlistValue textArray(const std::vector<std::string> &texts);

} // namespace vpn

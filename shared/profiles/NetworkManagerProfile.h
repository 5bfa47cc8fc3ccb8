#pragma once

#include "ConnectionSettings.h"

#include <optional>
#include <string>

namespace vpn {

/// A NetworkManager keyfile ("nmconnection"): for IKEv2 the strongSwan plugin's
/// (the server checked by the CA file the keyfile names, the account by EAP), for
/// L2TP the L2TP plugin's (IPsec with the shared secret); the password and the
/// shared secret as stored secrets, the offered DNS servers and search domains.
/// NetworkManager reads it from its keyfile folder, or through `nmcli --offline`
/// without a running daemon.
namespace NetworkManagerProfile {

/// The VPN services NetworkManager hands the connections to: L2TP's and IKEv2's.
inline constexpr const char *kServiceType = "org.freedesktop.NetworkManager.l2tp";
inline constexpr const char *kStrongswanServiceType = "org.freedesktop.NetworkManager.strongswan";

/// The keyfile text; nothing, with `problem` set, for XAuth or PPTP (NetworkManager
/// has no plugin for them that fits), or for IKEv2 without the CA file's absolute
/// path `caPath`.
std::optional<std::string> text(const ConnectionSettings &settings, std::string &problem,
                                const std::string &caPath = {});

/// A value as a keyfile holds it: backslash, line breaks, tabs and a leading space
/// escaped, so that any text reads back as it was.
std::string escaped(const std::string &value);

} // namespace NetworkManagerProfile

} // namespace vpn

#pragma once

#include "ConnectionSettings.h"

#include <optional>
#include <string>

namespace vpn {

/// A NetworkManager keyfile ("nmconnection") for the L2TP plugin: gateway, user,
/// the password as a stored secret, IPsec with the shared secret, the offered DNS
/// servers and search domains. NetworkManager reads it from its keyfile folder, or
/// through `nmcli --offline` without a running daemon.
namespace NetworkManagerProfile {

/// The VPN service NetworkManager hands the connection to.
inline constexpr const char *kServiceType = "org.freedesktop.NetworkManager.l2tp";

/// The keyfile text; nothing, with `problem` set, when only PPTP runs.
std::optional<std::string> text(const ConnectionSettings &settings, std::string &problem);

/// A value as a keyfile holds it: backslash, line breaks, tabs and a leading space
/// escaped, so that any text reads back as it was.
std::string escaped(const std::string &value);

} // namespace NetworkManagerProfile

} // namespace vpn

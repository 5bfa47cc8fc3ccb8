#pragma once

#include "ConnectionSettings.h"

#include <optional>
#include <string>

namespace vpn {

/// A configuration profile for Apple devices: an XML property list with one VPN
/// payload ("com.apple.vpn.managed": IKEv2 with EAP, L2TP over IPsec or IPsec with
/// XAuth ("Cisco IPSec")) and, for IKEv2, a "com.apple.security.root" payload with
/// the CA that vouches for the server. Its
/// identifiers and UUIDs follow from the server and the account, so importing it
/// again replaces the connection instead of adding a second one.
namespace MobileConfigProfile {

/// The profile's root dictionary; nothing, with `problem` set, for PPTP (today's
/// Apple clients have none) or an IKEv2 connection whose CA does not read.
std::optional<PlistValue> profile(const ConnectionSettings &settings, std::string &problem);
/// The profile as XML property-list text.
std::optional<std::string> text(const ConnectionSettings &settings, std::string &problem);

} // namespace MobileConfigProfile

} // namespace vpn

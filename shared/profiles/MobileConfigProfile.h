#pragma once

#include "ConnectionSettings.h"

#include <optional>
#include <string>

namespace vpn {

/// A configuration profile for Apple devices: an XML property list with one VPN
/// payload ("com.apple.vpn.managed", L2TP over IPsec with the shared secret). Its
/// identifiers and UUIDs follow from the server and the account, so importing it
/// again replaces the connection instead of adding a second one.
namespace MobileConfigProfile {

/// The profile's root dictionary; nothing, with `problem` set, when only PPTP runs
/// (today's Apple clients have no PPTP).
std::optional<PlistValue> profile(const ConnectionSettings &settings, std::string &problem);
/// The profile as XML property-list text.
std::optional<std::string> text(const ConnectionSettings &settings, std::string &problem);

} // namespace MobileConfigProfile

} // namespace vpn

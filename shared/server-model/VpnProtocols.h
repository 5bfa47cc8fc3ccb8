#pragma once

#include "VpnProtocol.h"

#include <span>
#include <string_view>
#include <vector>

namespace vpn {

/// Every protocol the suite serves, in the order the settings list them. A new
/// protocol is one unit and one line of this table.
std::span<const VpnProtocol *const> vpnProtocols();

/// The protocol of a service key ("com.apple.ppp.l2tp"), or nullptr.
const VpnProtocol *vpnProtocolForService(std::string_view serviceKey);

/// Every port some protocol needs forwarded, ascending, each once.
std::vector<int> forwardedPortNumbers();

/// The protocol of a label ("L2TP", any case), or nullptr.
const VpnProtocol *vpnProtocolForLabel(std::string_view label);

} // namespace vpn

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vpn {

/// One point-to-point link of this machine (network namespace) with its peer.
struct PointToPointLink
{
    std::string interface; ///< e.g. "ppp0"
    std::string local;     ///< dotted IPv4 address of this end
    std::string peer;      ///< dotted IPv4 address of the other end
};

/// The IPv4 point-to-point links whose interface name starts with `prefix`, in the
/// kernel's order; any user may ask.
std::vector<PointToPointLink> pointToPointLinks(std::string_view prefix);

} // namespace vpn

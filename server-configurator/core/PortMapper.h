#pragma once

#include "NetworkInterfaces.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

/// The machine's own local IPv4 address, from its interface listing.
class PortMapper
{
public:
    /// Where the listing comes from; tests hand in a table of interfaces.
    using InterfaceLister = std::function<std::optional<std::vector<vpn::NetworkInterface>>()>;

    /// The address (network byte order) of the first interface in the listing that
    /// is up, not a loopback and has an IPv4 address; 0 when there is none or the
    /// listing fails.
    static std::uint32_t
    rawLocalAddress(const InterfaceLister &lister = vpn::listNetworkInterfaces);

    /// rawLocalAddress as dotted text; nothing when there is none.
    static std::optional<std::string>
    localAddress(const InterfaceLister &lister = vpn::listNetworkInterfaces);
};

/// The address's four bytes in memory order as "%u.%u.%u.%u"; nothing for 0.
std::optional<std::string> StringFromIPv4Addr(std::uint32_t address);

} // namespace tarnwick

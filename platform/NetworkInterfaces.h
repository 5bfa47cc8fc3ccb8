#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vpn {

/// One entry of the machine's interface listing, as the kernel lists it.
struct NetworkInterface
{
    std::string name;
    unsigned flags = 0;     ///< IFF_UP, IFF_LOOPBACK, ...
    int family = 0;         ///< AF_INET, AF_INET6, or 0 when the entry has no address
    std::uint32_t ipv4 = 0; ///< AF_INET only: the address in network byte order
};

/// The machine's interface listing (getifaddrs), in its own order; nothing when the
/// listing fails.
std::optional<std::vector<NetworkInterface>> listNetworkInterfaces();

} // namespace vpn

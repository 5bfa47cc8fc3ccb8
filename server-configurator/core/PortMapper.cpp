/*
 * Finds the machine's local IPv4 address by scanning an interface listing that can be swapped out,
 * and turns the raw value into dotted text.
 */
#include "PortMapper.h"

#include <cstdio>
#include <cstring>

#include <net/if.h>
#include <sys/socket.h>

namespace tarnwick {

std::uint32_t PortMapper::rawLocalAddress(const InterfaceLister &lister)
{
    const auto interfaces = lister ? lister() : std::nullopt;
    if (!interfaces)
        return 0;
    // The listing's order decides which interface is taken when several qualify.
    for (const auto &entry : *interfaces) {
        if ((entry.flags & IFF_UP) && !(entry.flags & IFF_LOOPBACK) && entry.family == AF_INET)
            return entry.ipv4;
    }
    return 0;
}

std::optional<std::string> PortMapper::localAddress(const InterfaceLister &lister)
{
    return StringFromIPv4Addr(rawLocalAddress(lister));
}

std::optional<std::string> StringFromIPv4Addr(std::uint32_t address)
{
    if (address == 0)
        return std::nullopt;
    unsigned char bytes[4];
    // The bytes are copied in memory order, so an address held in network byte order prints as its
    // usual dotted form.
    std::memcpy(bytes, &address, sizeof bytes);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return std::string(text);
}

} // namespace tarnwick

/*
 * Copies getifaddrs' linked list into plain values, one per entry, so callers keep no pointers
 * into the list, which is freed before the function returns.
 */
#include "NetworkInterfaces.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vpn {

std::optional<std::vector<NetworkInterface>> listNetworkInterfaces()
{
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;
    std::vector<NetworkInterface> result;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        NetworkInterface item;
        item.name = entry->ifa_name ? entry->ifa_name : "";
        item.flags = entry->ifa_flags;
        // An entry without an address keeps family 0 and ipv4 0. Only AF_INET entries get an
        // address, and s_addr stays in network byte order.
        if (entry->ifa_addr) {
            item.family = entry->ifa_addr->sa_family;
            if (item.family == AF_INET)
                item.ipv4 = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr.s_addr;
        }
        result.push_back(std::move(item));
    }
    ::freeifaddrs(list);
    return result;
}

} // namespace vpn

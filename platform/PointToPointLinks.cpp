/*
 * Walks getifaddrs' list and keeps the IPv4 point-to-point entries whose name has the given
 * prefix, turning both ends into dotted text.
 */
#include "PointToPointLinks.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace vpn {

namespace {

std::string dotted(const sockaddr *address)
{
    // An address that inet_ntop cannot render gives "" rather than a failure.
    char text[INET_ADDRSTRLEN] = {};
    const auto *in = reinterpret_cast<const sockaddr_in *>(address);
    return inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) ? std::string(text) : std::string();
}

} // namespace

std::vector<PointToPointLink> pointToPointLinks(std::string_view prefix)
{
    std::vector<PointToPointLink> links;
    ifaddrs *all = nullptr;
    // A failed listing gives an empty list, the same as having no links.
    if (::getifaddrs(&all) != 0)
        return links;
    for (const ifaddrs *entry = all; entry; entry = entry->ifa_next) {
        // An entry is skipped unless both its address and its peer are IPv4, the interface is
        // flagged point-to-point, and its name starts with prefix. An empty prefix matches every
        // name.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET ||
            !(entry->ifa_flags & IFF_POINTOPOINT) || !entry->ifa_dstaddr ||
            entry->ifa_dstaddr->sa_family != AF_INET ||
            !std::string_view(entry->ifa_name).starts_with(prefix))
            continue;
        links.push_back({entry->ifa_name, dotted(entry->ifa_addr), dotted(entry->ifa_dstaddr)});
    }
    ::freeifaddrs(all);
    return links;
}

} // namespace vpn

/*
 * Answers whether a host name resolves to an IPv4 address that the kernel can route to. It
 * connects a throwaway UDP socket to each resolved address in turn and stops at the first that
 * succeeds.
 */
#include "Reachability.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vpn {

bool RouteReachability::isReachable(const std::string &host)
{
    if (host.empty())
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    // The service string only fills in the port that connect needs; a failed lookup or an empty
    // result means unreachable.
    if (::getaddrinfo(host.c_str(), "9", &hints, &found) != 0 || !found)
        return false;
    bool routed = false;
    for (const addrinfo *entry = found; entry && !routed; entry = entry->ai_next) {
        const int fd = ::socket(entry->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        // A datagram socket's connect only picks the route: nothing goes out.
        routed = ::connect(fd, entry->ai_addr, entry->ai_addrlen) == 0;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return routed;
}

} // namespace vpn

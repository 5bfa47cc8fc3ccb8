/*
 * Tells whether a local port is in use by reading the kernel's socket tables under a given proc
 * net folder, IPv4 and IPv6 alike. For UDP any socket bound to the port counts; for TCP only one
 * in the LISTEN state.
 */
#include "ListeningSockets.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vpn {

namespace {

// Each line: "sl local_address rem_address st ...", addresses as HEXIP:HEXPORT;
// TCP's state 0A is LISTEN.
bool listens(const std::string &table, unsigned port, bool tcp)
{
    std::ifstream in(table);
    std::string line;
    // The first line holds the column headings and is skipped.
    std::getline(in, line);
    char wanted[8];
    // The port is matched as a colon and four uppercase hex digits ending the local address, e.g.
    // port 443 as ":01BB".
    std::snprintf(wanted, sizeof wanted, ":%04X", port & 0xFFFFu);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local.size() > 5 && local.ends_with(wanted) && (!tcp || state == "0A"))
            return true;
    }
    return false;
}

} // namespace

bool listensOnUdp(unsigned port, const std::string &procNet)
{
    return listens(procNet + "/udp", port, false) || listens(procNet + "/udp6", port, false);
}

bool listensOnTcp(unsigned port, const std::string &procNet)
{
    return listens(procNet + "/tcp", port, true) || listens(procNet + "/tcp6", port, true);
}

} // namespace vpn

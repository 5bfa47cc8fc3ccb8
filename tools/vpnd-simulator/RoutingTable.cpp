/*
 * Builds the text of a routing table from the connected clients, in fixed-width columns. row and
 * row6 format one IPv4 or IPv6 line with printf field widths and drop the trailing spaces that an
 * empty last column leaves. routingTable adds, for each client, a default route through its
 * address and a host route back via the server address, both on its pppN.
 */
#include "RoutingTable.h"

#include <cstdio>

namespace vpn::simulator {

namespace {

constexpr const char *kServerAddress = "192.168.0.10";

// Columns are padded to fixed widths; a line longer than 255 characters is cut by snprintf.
std::string row(const std::string &destination, const std::string &gateway, const char *flags,
                const char *refs, const char *use, const std::string &netif,
                const char *expire = "")
{
    char line[256];
    std::snprintf(line, sizeof line, "%-18s %-18s %-10s %6s %8s %7s %s", destination.c_str(),
                  gateway.c_str(), flags, refs, use, netif.c_str(), expire);
    std::string text(line);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text + '\n';
}

std::string row6(const char *destination, const char *gateway, const char *flags, const char *netif,
                 const char *expire = "")
{
    char line[256];
    std::snprintf(line, sizeof line, "%-39s %-31s %-10s %7s %s", destination, gateway, flags, netif,
                  expire);
    std::string text(line);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text + '\n';
}

} // namespace

std::string routingTable(const std::vector<ConnectedClient> &clients)
{
    std::string table = "Routing tables\n\nInternet:\n";
    table += row("Destination", "Gateway", "Flags", "Refs", "Use", "Netif", "Expire");
    table += row("default", "192.168.0.1", "UGSc", "14", "0", "eth0");
    for (const auto &client : clients) {
        const std::string netif = "ppp" + std::to_string(client.unit);
        table += row("default", client.address, "UGScI", "1", "0", netif);
    }
    table += row("127", "127.0.0.1", "UCS", "0", "0", "lo0");
    table += row("127.0.0.1", "127.0.0.1", "UH", "2", "1874", "lo0");
    table += row("169.254", "link#2", "UCS", "0", "0", "eth0");
    table += row("192.168.0", "link#2", "UCS", "2", "0", "eth0");
    table += row("192.168.0.1", "0:1a:2b:3c:4d:5e", "UHLWIi", "15", "312", "eth0", "1187");
    table += row(kServerAddress, "127.0.0.1", "UHS", "0", "0", "lo0");
    // Host routes to each client, with the server address as gateway, follow the fixed IPv4 routes
    // in the same client order.
    for (const auto &client : clients) {
        const std::string netif = "ppp" + std::to_string(client.unit);
        table += row(client.address, kServerAddress, "UH", "1", "0", netif);
    }
    table += "\nInternet6:\n";
    table += row6("Destination", "Gateway", "Flags", "Netif", "Expire");
    table += row6("default", "fe80::1%eth0", "UGc", "eth0");
    table += row6("::1", "::1", "UHL", "lo0");
    table += row6("fe80::%eth0/64", "link#2", "UCI", "eth0");
    return table;
}

} // namespace vpn::simulator

#pragma once

#include "Checked.h"
#include "Ipv4Address.h"
#include "ServerConfig.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vpn::simulator {

// The daemon's files and log, shared with vpnd.
using namespace vpn::vpnd;

/// A client that the simulated daemon accepted; it has a route while it is here.
struct ConnectedClient
{
    std::string address;
    std::string user;
    std::string label; ///< "L2TP" or "PPTP"
    std::string serviceId;
    int unit = 0; ///< the N of its interface pppN
    std::time_t since = 0;

    friend bool operator==(const ConnectedClient &, const ConnectedClient &) = default;
};

/// The connected clients, kept in a file that the daemon rewrites after each change
/// and that netstat-simulator reads. One client per line, tab-separated fields with
/// '%', tab, CR and LF written as %XX, so any user name survives.
class ClientTable
{
public:
    std::vector<ConnectedClient> clients;

    std::string serialize() const;
    static Checked<ClientTable> parse(std::string_view text);

    /// A missing file is an empty table; an unreadable or garbled one is an error.
    static Checked<ClientTable> load(const std::filesystem::path &path);
    bool save(const std::filesystem::path &path) const;

    /// The lowest address of the service's ranges that no client holds.
    std::optional<Ipv4Address> freeAddress(const ServiceConfig &service) const;
    /// The lowest interface number that no client holds.
    int freeUnit() const;
    std::size_t countFor(std::string_view serviceId) const;
};

} // namespace vpn::simulator

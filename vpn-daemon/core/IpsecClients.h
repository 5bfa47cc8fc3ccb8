#pragma once

#include "PointToPointLinks.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vpn::vpnd {

/// The clients of the IPsec-only services while they are connected: they have no
/// interface of their own as a PPP client has, so charon's hook notes each one by
/// its virtual address in a folder every account may read (as every account sees
/// PPP links; no secret is in it) and that goes with a stop, and the route listing
/// shows them beside the PPP links.
class IpsecClients
{
public:
    explicit IpsecClients(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    /// False for anything but a dotted IPv4 address, or when it cannot be noted.
    bool arrived(const std::string &address) const;
    bool left(const std::string &address) const;
    /// As links: the interface charon's ESP runs over, and the client's address.
    std::vector<PointToPointLink> links() const;

    /// The interface name the listing gives them.
    static constexpr const char *kInterface = "ipsec0";

private:
    std::filesystem::path m_folder;
};

} // namespace vpn::vpnd

#pragma once

#include "SystemPaths.h"

#include <memory>
#include <string>
#include <vector>

namespace vpn {

/// The numeric routing table as `netstat -rn` lists it, one route per line.
class RoutingTable
{
public:
    virtual ~RoutingTable() = default;

    /// The listing, or "" when it cannot be had.
    virtual std::string numericListing() const = 0;
};

/// Runs a listing program (no shell) and takes its standard output.
class CommandRoutingTable : public RoutingTable
{
public:
    explicit CommandRoutingTable(std::vector<std::string> command);
    std::string numericListing() const override;

    const std::vector<std::string> &command() const { return m_command; }

private:
    std::vector<std::string> m_command;
};

/// The listing that shows the VPN daemon's client routes, as the system-paths table
/// names it: `vpnd --routes` of the installed daemon, else the simulator's listing
/// (netstat-simulator from `helperDir`, for the sandbox's root).
std::unique_ptr<CommandRoutingTable> createRoutingTable(const SystemPaths &paths,
                                                        const std::string &helperDir);

} // namespace vpn

#pragma once

#include <string>

namespace vpn {

/// Whether a host could be reached now, without sending it anything.
class Reachability
{
public:
    virtual ~Reachability() = default;

    /// True when the name resolves and the kernel has a route to its address that
    /// needs no connection to be set up first.
    virtual bool isReachable(const std::string &host) = 0;
};

/// Name resolution through the system's resolver, then a route check: connecting a
/// UDP socket makes the kernel choose a route and sends no packet.
class RouteReachability : public Reachability
{
public:
    bool isReachable(const std::string &host) override;
};

} // namespace vpn

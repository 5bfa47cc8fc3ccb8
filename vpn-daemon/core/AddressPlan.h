#pragma once

#include "Checked.h"
#include "ServerConfig.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vpn::vpnd {

/// A run of consecutive client addresses.
struct AddressRun
{
    Ipv4Address first;
    Ipv4Address last;
    std::uint32_t size() const { return last.value - first.value + 1; }
};

/// The addresses of one service as the engines take them: the server's end of every
/// client link and the client pool, cut to the number of sessions the service allows.
struct ServicePlan
{
    const ServiceConfig *service = nullptr;
    Ipv4Address local;
    std::vector<AddressRun> pool;
    std::uint32_t sessions = 0;
};

/// Most sessions one service serves when the settings give no MaximumSessions.
inline constexpr std::uint32_t kDefaultSessions = 128;
/// Most sessions one service serves whatever the settings say: the engines keep a
/// process per client.
inline constexpr std::uint32_t kMaxSessions = 1024;

/// Plans every active service. The server's end is the address just before the
/// pool, or else just after it, never a network or broadcast address of a /24 and
/// never in any service's pool; the pool keeps its first `sessions` addresses.
/// Refuses overlapping pools and a pool with no free address beside it.
Checked<std::vector<ServicePlan>> planAddresses(const ServerConfig &config);

/// The run split at /24 boundaries, as "a.b.c.x-y" pieces (pptpd's range form).
std::vector<std::string> octetRanges(const AddressRun &run);

} // namespace vpn::vpnd

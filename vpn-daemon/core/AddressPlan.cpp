/*
 * Plans each service's addresses from the server settings: the server's end of its links and the
 * part of its pool that sessions may take. planAddresses first refuses pools that overlap between
 * services, then for each service picks the local address from just outside its pool with
 * usableLocal and cuts the pool runs to the session limit. octetRanges later turns one planned run
 * into the per-/24 pieces the engines' files take. Each ServicePlan points into the ServiceConfig
 * it was made from, so the config must outlive the plans.
 */
#include "AddressPlan.h"

#include <algorithm>

namespace vpn::vpnd {

namespace {

// True when `value` lies in any of the closed ranges, ends included.
bool inRuns(const std::vector<std::pair<Ipv4Address, Ipv4Address>> &ranges, std::uint32_t value)
{
    return std::ranges::any_of(ranges, [&](const auto &range) {
        return range.first.value <= value && value <= range.second.value;
    });
}

bool inAnyPool(const ServerConfig &config, std::uint32_t value)
{
    return std::ranges::any_of(config.services,
                               [&](const ServiceConfig &s) { return inRuns(s.ranges, value); });
}

bool usableLocal(const ServerConfig &config, std::uint64_t candidate)
{
    if (candidate == 0 || candidate > 0xFFFFFFFFu)
        return false;
    const auto value = static_cast<std::uint32_t>(candidate);
    const std::uint32_t lastOctet = value & 0xFF;
    return lastOctet != 0 && lastOctet != 255 && !inAnyPool(config, value);
}

} // namespace

Checked<std::vector<ServicePlan>> planAddresses(const ServerConfig &config)
{
    using Result = Checked<std::vector<ServicePlan>>;
    // Two services handing out the same address would route one client's traffic
    // to the other.
    for (std::size_t a = 0; a < config.services.size(); ++a) {
        // Only pairs of different services are compared; ranges within one service are not checked
        // against each other.
        for (std::size_t b = a + 1; b < config.services.size(); ++b) {
            for (const auto &x : config.services[a].ranges) {
                for (const auto &y : config.services[b].ranges) {
                    if (x.first <= y.second && y.first <= x.second)
                        return Result::failure("the address pools of '" + config.services[a].id +
                                               "' and '" + config.services[b].id + "' overlap");
                }
            }
        }
    }

    std::vector<ServicePlan> plans;
    for (const ServiceConfig &service : config.services) {
        ServicePlan plan;
        plan.service = &service;
        const std::uint64_t before = std::uint64_t(service.ranges.front().first.value) - 1;
        const std::uint64_t after = std::uint64_t(service.ranges.back().second.value) + 1;
        if (usableLocal(config, before))
            plan.local.value = static_cast<std::uint32_t>(before);
        else if (usableLocal(config, after))
            plan.local.value = static_cast<std::uint32_t>(after);
        else
            return Result::failure("service '" + service.id +
                                   "' leaves no address beside its pool for the server's end "
                                   "of the links");

        // Zero or less means no limit was set and 128 is used; 5000 is capped at 1024.
        std::uint32_t wanted = service.maximumSessions > 0
                                   ? static_cast<std::uint32_t>(std::min<std::int64_t>(
                                         service.maximumSessions, kMaxSessions))
                                   : kDefaultSessions;
        for (const auto &[first, last] : service.ranges) {
            if (wanted == 0)
                break;
            AddressRun run{first, last};
            if (run.size() > wanted)
                run.last.value = first.value + wanted - 1;
            wanted -= run.size();
            plan.sessions += run.size();
            plan.pool.push_back(run);
        }
        plans.push_back(plan);
    }
    return plans;
}

std::vector<std::string> octetRanges(const AddressRun &run)
{
    std::vector<std::string> pieces;
    std::uint32_t start = run.first.value;
    while (true) {
        const std::uint32_t blockEnd = start | 0xFF;
        const std::uint32_t end = std::min(blockEnd, run.last.value);
        std::string piece = Ipv4Address{start}.toString();
        if (end != start)
            piece += "-" + std::to_string(end & 0xFF);
        pieces.push_back(std::move(piece));
        if (end == run.last.value)
            break;
        start = end + 1;
    }
    return pieces;
}

} // namespace vpn::vpnd

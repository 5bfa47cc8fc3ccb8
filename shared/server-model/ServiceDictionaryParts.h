#pragma once

#include "PlistValue.h"

#include <cstdint>

namespace vpn {

struct ServiceSettings;
struct ServerSettings;

/// What every service's dictionary says alike: the DNS offer ("DNS") and the client
/// pool ("IPv4"), added to `entry`.
void addPoolAndOffers(PlistValue::Dictionary &entry, const ServiceSettings &service,
                      const ServerSettings &server);

/// The session limit a service is written with: its own, else the default.
std::int64_t writtenSessionLimit(const ServiceSettings &service);

} // namespace vpn

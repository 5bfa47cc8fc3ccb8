#pragma once

#include "PlistValue.h"

#include <string_view>

namespace vpn {

struct ServiceSettings;
struct ServerSettings;

/// Clients a service takes at once when its settings say nothing else.
inline constexpr std::int64_t kDefaultMaximumSessions = 128;

/// The dictionary every PPP-based service is written as: what it offers (DNS), its
/// pool (IPv4), its interface (PPP of `subType`), its PPP options (the common ones
/// plus `pppOptions`) and its server limits, logging to the server's log.
PlistValue::Dictionary pppServiceDictionary(const ServiceSettings &service,
                                            const ServerSettings &server, std::string_view subType,
                                            PlistValue::Dictionary pppOptions);

} // namespace vpn

#pragma once

#include "PlistValue.h"

#include <string_view>

namespace vpn {

struct ServiceSettings;
struct ServerSettings;

/// What the services that are IPsec alone (no PPP beneath) write alike: the
/// interface, the client pool, the DNS offer, the session limit, and under "IPSec"
/// the server's identity (the server name) and how it proves itself.
PlistValue::Dictionary ipsecServiceDictionary(const ServiceSettings &service,
                                              const ServerSettings &server,
                                              std::string_view subType,
                                              PlistValue::Dictionary ipsecOptions);

} // namespace vpn

#pragma once

namespace vpn {

/// libcurl's process-wide start-up, done once before the first transfer, from
/// whichever thread comes first.
void ensureCurlInitialised();

} // namespace vpn

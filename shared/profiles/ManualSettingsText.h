#pragma once

#include "ConnectionSettings.h"

#include <optional>
#include <string>

namespace vpn {

/// The connection's values for a person to type, for Android and any other client
/// without an import: one line per field, in the order Android's VPN form asks for
/// them.
namespace ManualSettingsText {

std::optional<std::string> text(const ConnectionSettings &settings, std::string &problem);

} // namespace ManualSettingsText

} // namespace vpn

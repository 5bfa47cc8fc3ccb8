#pragma once

#include "ServiceEngines.h"

#include <span>
#include <string_view>

namespace vpn::vpnd {

/// Every protocol's engines, in the order vpnd starts them.
std::span<const ServiceEngines *const> serviceEngines();

/// The engines of the protocol with that label (any case), or nullptr.
const ServiceEngines *serviceEnginesFor(std::string_view label);

} // namespace vpn::vpnd

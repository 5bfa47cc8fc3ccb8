#pragma once

#include <string>
#include <string_view>

namespace vpn {

/// The name-based (version 5, SHA-1) UUID of `name` in the suite's own namespace,
/// in lower-case 8-4-4-4-12 form: the same name always gives the same UUID.
std::string nameBasedUuid(std::string_view name);

} // namespace vpn

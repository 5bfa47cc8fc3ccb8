#pragma once

#include <string>
#include <string_view>

namespace vpn::vpnd {

/// A secret as swanctl.conf takes it in hex: any byte the administrator chose
/// survives, and nothing in it can end the value early.
std::string ipsecHex(std::string_view bytes);

} // namespace vpn::vpnd

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vpn::vpnd {

/// A dotted IPv4 address as the server's address pools hold them.
struct Ipv4Address
{
    std::uint32_t value = 0;

    /// Exactly four decimal parts of 0 to 255, nothing around them. Leading zeros
    /// are refused, since some readers take them as octal and would hand out
    /// another address than the administrator meant.
    static std::optional<Ipv4Address> parse(std::string_view text);
    std::string toString() const;

    friend auto operator<=>(const Ipv4Address &, const Ipv4Address &) = default;
};

} // namespace vpn::vpnd

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

/// New passwords, shared secrets and configurator IDs, drawn from the system's
/// cryptographic random source.
class PasswordGenerator
{
public:
    /// The 62 characters new secrets are drawn from, in keyboard order per group.
    static constexpr std::string_view kAlphabet =
        "qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM1234567890";

    /// `length` characters, each drawn independently and uniformly from the
    /// alphabet; "" for 0 or less.
    std::string generate(std::int32_t length) const;
};

} // namespace tarnwick

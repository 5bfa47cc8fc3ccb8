#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

/// Stateless helpers about the system; a caller makes a fresh one for each call.
class KYSysInfo
{
public:
    /// The 62 characters new secrets are drawn from, in keyboard order per group.
    static constexpr std::string_view kPasswordAlphabet =
        "qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM1234567890";

    /// `length` characters, each drawn independently and uniformly from the
    /// alphabet by the system's cryptographic random source; "" for 0 or less.
    std::string genPassword(std::int32_t length) const;
};

} // namespace tarnwick

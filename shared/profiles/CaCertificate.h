#pragma once

#include <optional>
#include <string>

namespace vpn {

/// The CA certificate a client configuration carries (PEM text), in the forms the
/// profile formats want it.
namespace CaCertificate {

/// The DER bytes of the PEM text's certificate; nothing when the text holds none
/// that parses.
std::optional<std::string> der(const std::string &pem);

/// The bytes in base64, on one line.
std::string base64(const std::string &bytes);

/// What a profile says when the configuration's CA text is no certificate.
inline constexpr const char *kUnreadable =
    "The configuration's CA certificate cannot be read: export the configuration again "
    "from Tarnwick.";

} // namespace CaCertificate

} // namespace vpn

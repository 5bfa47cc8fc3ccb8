#pragma once

#include <string>
#include <string_view>

namespace vpn {

/// How the security reader shows a value (an attribute or an item's data).
/// Printable ASCII (0x20 to 0x7E, quotes and backslashes included) is shown as it
/// stands between double quotes: "text". Anything else is shown as
/// 0x<UPPER-CASE HEX>  "<text with \", \\ and \ooo escapes>".
std::string formatSecurityValue(std::string_view bytes);

/// The line the reader prints on its error stream for an item's data:
/// "password: " + formatSecurityValue(secret) + "\n".
std::string securityPasswordLine(std::string_view secret);

/// The secret out of what `security find-generic-password -g` printed.
///
/// Looks for the first line that starts with "password: ". In the quoted form the
/// secret is that line less its first 11 characters and its closing quote and line
/// feed (the fixed positions of password: "...", so quotes inside the secret do no
/// harm). In the 0x form the hex digits are decoded, which gives back any bytes.
/// Output without such a line, or with a malformed one, gives "".
std::string secretFromSecurityOutput(std::string_view output);

} // namespace vpn

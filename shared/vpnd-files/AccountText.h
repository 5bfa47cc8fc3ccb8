#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vpn::vpnd {

/// Longest account name or password the server's files and the clients carry.
inline constexpr std::size_t kMaxAccountText = 128;

/// Why an account name or password cannot stand in the CHAP secrets file (and so in
/// no file the VPN engines read), or "" when it can. The file quotes each field with
/// double quotes and the PPP daemon reads a backslash as an escape; a line break
/// would start a new account. The reason reads "contains ...".
std::string accountTextProblem(std::string_view text);

} // namespace vpn::vpnd

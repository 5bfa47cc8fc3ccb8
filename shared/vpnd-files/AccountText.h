#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vpn::vpnd {

/// Longest account name or password the server's files and the clients carry.
inline constexpr std::size_t kMaxAccountText = 128;

/// What an account may hold: the one rule the window, the command line, the import
/// of a client configuration and the daemon's check of the installed files share.
/// Each answer is why the text cannot stand in the CHAP secrets file (and so in no
/// file the VPN engines read), worded to follow "its name" or "its password" ("contains
/// a double quote"), or "" when it can.
///
/// Both fields: the file quotes each field with double quotes and the PPP daemon reads
/// a backslash as an escape; a line break would start a new account; control
/// characters and bytes that are not UTF-8 cannot be shown or stored in the accounts
/// property list.
std::string accountNameProblem(std::string_view name);
/// Besides: the PPP daemon takes a password that starts with '@' as the name of a file
/// to read the password from, so "@/etc/shadow" would hand out a file's first line.
std::string accountPasswordProblem(std::string_view password);

} // namespace vpn::vpnd

#pragma once

#include "ConnectionSettings.h"

#include <optional>
#include <string>

namespace vpn {

/// A PowerShell script for Windows that creates the connection with
/// Add-VpnConnection (L2TP with the shared secret and MS-CHAPv2, or PPTP when only
/// PPTP runs) and stores the account's name and password for it. Nothing it prints
/// shows a secret, and no secret goes on a command line.
namespace PowerShellProfile {

/// The script: UTF-8 with a byte-order mark (Windows PowerShell reads a file
/// without one in the legacy code page) and Windows line ends.
std::optional<std::string> text(const ConnectionSettings &settings, std::string &problem);

/// The value as a single-quoted PowerShell string: inside one only the quote is
/// special, and PowerShell counts the typographic single quotes as quotes too, so
/// each of them is doubled. `$`, '"' and '`' stay plain characters.
std::string quoted(const std::string &value);

} // namespace PowerShellProfile

} // namespace vpn

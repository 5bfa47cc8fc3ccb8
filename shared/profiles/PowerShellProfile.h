#pragma once

#include "ConnectionSettings.h"

#include <optional>
#include <string>

namespace vpn {

/// A PowerShell script for Windows that creates the connection with
/// Add-VpnConnection (IKEv2 with EAP-MSCHAPv2 and the CA put into the computer's
/// root store; L2TP with the shared secret and MS-CHAPv2, with the registry value
/// Windows needs for a server behind NAT; or PPTP) and stores the account's name and
/// password for it. Nothing it prints shows a secret, and no secret goes on a
/// command line. Windows has no XAuth client: that connection is refused.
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

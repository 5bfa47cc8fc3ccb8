#pragma once

#include "DaemonLog.h"
#include "PointToPointLinks.h"

#include <string>
#include <string_view>
#include <vector>

namespace vpn::vpnd {

/// The lines a client link puts into the server log when pppd brings it up, in the
/// order the server agent reads them: the address given, the account that
/// authenticated, the kind of connection. False when the log cannot be written.
bool reportLinkUp(DaemonLog &log, std::string_view label, std::string_view clientAddress,
                  std::string_view account);
/// The line a client link leaves when it goes down.
bool reportLinkDown(DaemonLog &log, std::string_view clientAddress);

/// The active client links as the numeric routing listing shows them: one line per
/// link, holding "default" and the interface name, the client's address in the
/// second column ("default  10.0.0.2  UHc  ppp0").
std::string routeListing(const std::vector<PointToPointLink> &links);

} // namespace vpn::vpnd

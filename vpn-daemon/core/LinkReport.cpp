/*
 * Writes the log lines for a client link coming up or going down, and renders the active links as
 * a routing table listing for the server agent to read.
 */
#include "LinkReport.h"

#include "LogFormat.h"

namespace vpn::vpnd {

bool reportLinkUp(DaemonLog &log, std::string_view label, std::string_view clientAddress,
                  std::string_view account)
{
    // The `&&` chain stops at the first write that fails, so later lines of the report are not
    // written after it.
    return log.daemonLine(logformat::addressGiven(clientAddress)) &&
           log.pppLine(logformat::authenticationSucceeded(account)) &&
           log.pppLine(logformat::connectionEstablished(label));
}

bool reportLinkDown(DaemonLog &log, std::string_view clientAddress)
{
    return log.daemonLine(logformat::clientHungUp(clientAddress));
}

std::string routeListing(const std::vector<PointToPointLink> &links)
{
    std::string text;
    for (const auto &link : links) {
        // A name with blanks would shift the columns the agent reads.
        if (link.peer.empty() || link.interface.find_first_of(" \t\n") != std::string::npos)
            continue;
        text += "default         " + link.peer + "       UHc          " + link.interface + "\n";
    }
    return text;
}

} // namespace vpn::vpnd

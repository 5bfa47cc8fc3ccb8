// The active connections: counted from the routing table, named from the server log.
#include "ServerAgent.h"

#include "ActiveRoutes.h"
#include "ConnectionLineText.h"
#include "DisplayText.h"

#include <limits>

namespace brisken {

using vpn::escapedForDisplay;

std::string ServerAgent::routesText() const
{
    if (!m_services.routes)
        return {};
    return activeRoutesText(m_services.routes->numericListing());
}

int32_t ServerAgent::controlActiveUser() const
{
    const size_t count = activeAddresses(routesText()).size();
    return static_cast<int32_t>(
        std::min<size_t>(count, static_cast<size_t>(std::numeric_limits<int32_t>::max())));
}

std::vector<std::string> ServerAgent::getActiveIpArray() const
{
    return activeAddresses(routesText());
}

ConnectionRecord ServerAgent::dataArrayForIP(const std::string &address) const
{
    return ConnectionLog(m_services.paths.map(kLogFile)).records({address}).front();
}

std::vector<std::string> ServerAgent::activeConnectionLines() const
{
    const std::vector<std::string> addresses = getActiveIpArray();
    // All records in one reading of the log; each is the one dataArrayForIP gives.
    const auto records = ConnectionLog(m_services.paths.map(kLogFile)).records(addresses);
    std::vector<std::string> lines;
    lines.reserve(records.size());
    // The log is written by others: nothing in it reaches a widget unescaped.
    for (const ConnectionRecord &record : records)
        lines.push_back(connectionLineForDisplay(record));
    return lines;
}

std::string ServerAgent::logProblem(bool connectionsActive) const
{
    return ConnectionLog(m_services.paths.map(kLogFile))
        .readProblem(connectionsActive, m_services.groupName);
}

void ServerAgent::refreshConnections()
{
    activeUsersMenu.removeAllItems();
    std::vector<std::string> lines = activeConnectionLines();
    // Without the log the connections have no names: the menu says why.
    if (const std::string problem = logProblem(!lines.empty()); !problem.empty())
        lines.push_back(escapedForDisplay(problem));
    activeUsersMenu.setItemTitles(lines);
}

} // namespace brisken

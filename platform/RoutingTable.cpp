/*
 * Gets the routing listing by running the configured command, whose first word is the program's
 * path and the rest its arguments; a program that cannot be started yields an empty string.
 */
#include "RoutingTable.h"

#include "ProcessRunner.h"

namespace vpn {

CommandRoutingTable::CommandRoutingTable(std::vector<std::string> command)
    : m_command(std::move(command))
{
}

std::string CommandRoutingTable::numericListing() const
{
    if (m_command.empty())
        return {};
    const ProcessResult result = ProcessRunner::run(
        m_command.front(), std::vector<std::string>(m_command.begin() + 1, m_command.end()));
    // The output of a program that started but exited with a failure is still returned as it is.
    return result.started ? result.output : std::string();
}

std::unique_ptr<CommandRoutingTable> createRoutingTable(const SystemPaths &paths,
                                                        const std::string &helperDir)
{
    return std::make_unique<CommandRoutingTable>(paths.activeConnectionsCommand(helperDir));
}

} // namespace vpn

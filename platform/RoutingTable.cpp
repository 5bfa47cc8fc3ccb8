#include "RoutingTable.h"

#include "ProcessRunner.h"

#include <filesystem>

namespace vpn {

namespace {

constexpr const char *kInstalledDaemon = "/usr/sbin/vpnd";
constexpr const char *kNetstat = "/bin/netstat";

} // namespace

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
    return result.started ? result.output : std::string();
}

std::unique_ptr<CommandRoutingTable> createRoutingTable(const SystemPaths &paths,
                                                        const std::string &helperDir)
{
    std::error_code error;
    if (!paths.isSandboxed() && std::filesystem::exists(kInstalledDaemon, error))
        return std::make_unique<CommandRoutingTable>(std::vector<std::string>{kNetstat, "-rn"});
    std::vector<std::string> command{helperDir + "/netstat-simulator", "-rn"};
    if (paths.isSandboxed()) {
        command.push_back("--system-root");
        command.push_back(paths.root());
    }
    return std::make_unique<CommandRoutingTable>(std::move(command));
}

} // namespace vpn

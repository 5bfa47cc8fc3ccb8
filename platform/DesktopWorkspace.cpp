/*
 * Runs the configured opener program on one file or web address and reports success only when it
 * exits with status 0. Both open calls end in runOpener, which looks the program up in the search
 * path and hands it the single target with the patience limit; fromEnvironment picks the program
 * from VPN_OPENER.
 */
#include "DesktopWorkspace.h"

#include "ProcessRunner.h"

#include <cstdlib>
#include <filesystem>

namespace vpn {

DesktopWorkspace::DesktopWorkspace(std::string opener, std::chrono::milliseconds patience)
    : m_opener(std::move(opener)), m_patience(patience)
{
}

DesktopWorkspace DesktopWorkspace::fromEnvironment()
{
    const char *opener = std::getenv("VPN_OPENER");
    return DesktopWorkspace(opener && *opener ? opener : "xdg-open");
}

bool DesktopWorkspace::openFile(const std::string &path)
{
    std::error_code error;
    // A path that does not exist, or whose existence cannot be checked, fails before any program
    // is looked up or run.
    if (path.empty() || !std::filesystem::exists(path, error))
        return false;
    return runOpener(std::filesystem::absolute(path, error).string());
}

bool DesktopWorkspace::openUrl(const std::string &url)
{
    // An address starting with "-" would read as an option of the opener.
    return !url.empty() && url.front() != '-' && runOpener(url);
}

bool DesktopWorkspace::runOpener(const std::string &target) const
{
    const std::string program = ProcessRunner::findInPath(m_opener);
    if (program.empty())
        return false;
    const auto status = ProcessRunner::runFor(program, {target}, m_patience);
    // An empty result from runFor counts as failure here, as does any nonzero exit status.
    return status && *status == 0;
}

} // namespace vpn

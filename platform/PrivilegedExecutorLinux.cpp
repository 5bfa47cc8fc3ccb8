#include "PrivilegedExecutorLinux.h"

#include "SystemPaths.h"

#include <cstdlib>
#include <unistd.h>

namespace vpn {

namespace {

std::string findProgram(const char *name)
{
    for (const char *dir : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"}) {
        std::string path = std::string(dir) + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

} // namespace

PrivilegedExecutorLinux::PrivilegedExecutorLinux()
    : m_isRoot(::geteuid() == 0), m_sudo(findProgram("sudo")), m_pkexec(findProgram("pkexec"))
{
}

bool PrivilegedExecutorLinux::createAuthorization()
{
    m_hasRights = m_isRoot;
    return m_isRoot || !m_sudo.empty() || !m_pkexec.empty();
}

void PrivilegedExecutorLinux::freeAuthorization()
{
    if (!m_isRoot && !m_sudo.empty())
        ProcessRunner::run(m_sudo, {"-k"});
    m_hasRights = m_isRoot;
}

bool PrivilegedExecutorLinux::acquireSudoRights()
{
    ++m_passwordRequests;
    // sudo reads the password from the program named here instead of a terminal.
    std::string askpass = SystemPaths::executableDir() + "/tarnwick-askpass";
    if (::access(askpass.c_str(), X_OK) == 0)
        ::setenv("SUDO_ASKPASS", askpass.c_str(), 1);
    ProcessResult result = ProcessRunner::run(m_sudo, {"-A", "-v"});
    m_hasRights = result.started && result.exitStatus == 0;
    return m_hasRights;
}

ChildProcess PrivilegedExecutorLinux::executeWithPrivileges(
    const std::string &tool, const std::vector<std::string> &arguments, const std::string &input)
{
    if (m_isRoot)
        return ProcessRunner::start(tool, arguments, input);

    if (!m_sudo.empty()) {
        if (!m_hasRights && !acquireSudoRights())
            return {};
        std::vector<std::string> sudoArguments{"-n", "--", tool};
        sudoArguments.insert(sudoArguments.end(), arguments.begin(), arguments.end());
        return ProcessRunner::start(m_sudo, sudoArguments, input);
    }

    if (!m_pkexec.empty()) {
        ++m_passwordRequests;
        std::vector<std::string> pkexecArguments{tool};
        pkexecArguments.insert(pkexecArguments.end(), arguments.begin(), arguments.end());
        return ProcessRunner::start(m_pkexec, pkexecArguments, input);
    }
    return {};
}

} // namespace vpn

#include "PrivilegedExecutorSandbox.h"

namespace vpn {

bool PrivilegedExecutorSandbox::createAuthorization()
{
    m_hasRights = false;
    return true;
}

void PrivilegedExecutorSandbox::freeAuthorization()
{
    m_hasRights = false;
}

ChildProcess PrivilegedExecutorSandbox::executeWithPrivileges(
    const std::string &tool, const std::vector<std::string> &arguments, const std::string &input)
{
    if (!m_hasRights) {
        ++m_passwordRequests;
        if (m_refuse)
            return {};
        m_hasRights = true;
    }
    return ProcessRunner::start(tool, arguments, input);
}

} // namespace vpn

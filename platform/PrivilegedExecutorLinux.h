#pragma once

#include "PrivilegedExecutor.h"

namespace vpn {

/// The real backend on Linux.
///
/// Already root: runs the tool directly. Otherwise, with sudo, it validates the
/// administrator once through `sudo -A -v` with our password dialog as askpass
/// program and then runs tools with `sudo -n`, so the rights are kept until
/// freeAuthorization() (`sudo -k`). Without sudo it falls back to pkexec, whose
/// polkit agent asks for the password on each run.
class PrivilegedExecutorLinux : public PrivilegedExecutor
{
public:
    PrivilegedExecutorLinux();

    bool createAuthorization() override;
    void freeAuthorization() override;
    ChildProcess executeWithPrivileges(const std::string &tool,
                                       const std::vector<std::string> &arguments,
                                       const std::string &input = {}) override;
    int passwordRequests() const override { return m_passwordRequests; }

private:
    bool acquireSudoRights();

    bool m_isRoot = false;
    std::string m_sudo;
    std::string m_pkexec;
    bool m_hasRights = false;
    int m_passwordRequests = 0;
};

} // namespace vpn

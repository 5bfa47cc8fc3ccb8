#pragma once

#include "PrivilegedExecutor.h"

namespace vpn {

/// The programs through which the Linux backend gains rights. Tests hand in
/// stand-ins; detect() finds the machine's own.
struct PrivilegePrograms
{
    bool isRoot = false;
    std::string sudo;   ///< empty: no sudo
    std::string pkexec; ///< empty: polkit is not used
    std::string helper; ///< the suite's privileged helper that our polkit action names
    /// The helper that sudo, or root itself, runs: the one of this program's install.
    std::string localHelper = privilegedHelperProgram();
    std::string account; ///< the name of the account asking

    /// The running account and what this machine has. Polkit is used only when
    /// pkexec, our installed action and the helper it names are all present.
    static PrivilegePrograms detect();
};

/// The real backend on Linux.
///
/// Already root: runs the tool directly. Otherwise the desktop's standard way comes
/// first: polkit, through pkexec and the suite's helper, so the system's own dialog
/// names what is asked for. Where polkit cannot grant rights (no action installed,
/// no authentication agent, not authorized) sudo follows: `sudo -n -v` tells whether
/// the account may use sudo at all; then our password prompt asks (up to three
/// tries) and `sudo -S -v` checks the password, and the helper runs with `sudo -n`,
/// so the rights last until freeAuthorization() (`sudo -k`).
class PrivilegedExecutorLinux : public PrivilegedExecutor
{
public:
    PrivilegedExecutorLinux(PrivilegePrograms programs, PasswordPrompt *prompt);

    bool createAuthorization() override;
    void freeAuthorization() override;
    bool acquireRights() override;
    int passwordRequests() const override { return m_passwordRequests; }

    static constexpr int kPasswordAttempts = 3;

protected:
    ChildProcess startHelper(const std::vector<std::string> &words,
                             const std::string &input) override;

private:
    enum class Route { None, Direct, Polkit, Sudo };
    bool acquireThroughPolkit();
    bool acquireThroughSudo();

    PrivilegePrograms m_programs;
    PasswordPrompt *m_prompt = nullptr;
    Route m_route = Route::None;
    int m_passwordRequests = 0;
};

} // namespace vpn

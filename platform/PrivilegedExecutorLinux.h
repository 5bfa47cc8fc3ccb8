#pragma once

#include "PolkitTerminalAgent.h"
#include "PrivilegedExecutor.h"

namespace vpn {

/// The programs through which the Linux backend gains rights. Tests hand in
/// stand-ins; detect() finds the machine's own.
struct PrivilegePrograms
{
    bool isRoot = false;
    std::string sudo;       ///< empty: no sudo
    std::string pkexec;     ///< empty: polkit is not used
    std::string pkcheck;    ///< asks polkit for the action's authorization; needed with pkexec
    std::string pkttyagent; ///< polkit's text agent for terminals; empty: none
    std::string dbusSend;   ///< revokes a kept authorization; empty: it expires on its own
    std::string helper;     ///< the suite's privileged helper that our polkit action names
    /// The helper that sudo, or root itself, runs: the one of this program's install.
    std::string localHelper = privilegedHelperProgram();
    std::string account; ///< the name of the account asking

    /// The running account and what this machine has. Polkit is used only when
    /// pkexec, pkcheck, our installed action and the helper it names are all present.
    static PrivilegePrograms detect();
};

/// The real backend on Linux.
///
/// Already root: runs the tool directly. Otherwise polkit comes first, and one
/// action asks one password, of one kind:
/// - pkcheck asks polkit for the suite's action on behalf of this process. Granted
///   without a question (a kept authorization, a rule): done.
/// - When a password is needed and sudo names the account as no administrator, it
///   is told so instead of being asked for someone else's password.
/// - With a terminal prompt, polkit's text agent is started for this process
///   (otherwise the desktop's agent asks), then pkcheck asks with interaction, up to
///   three times: granted, dismissed (cancelled) and failed (a wrong password) are
///   told apart by pkcheck's answer, not by pkexec's exit status.
/// - The action keeps the authorization for this process for a few minutes, so the
///   helper runs through pkexec without asking again; freeAuthorization() revokes it.
/// Only where polkit asked nobody (no action installed, no agent could run, polkit
/// refuses outright) does sudo follow: `sudo -n -v` tells whether the account may
/// use sudo at all; then our password prompt asks (up to three tries), `sudo -S -v`
/// checks the password, and the helper runs with `sudo -n`, so the rights last
/// until freeAuthorization() (`sudo -k`).
class PrivilegedExecutorLinux : public PrivilegedExecutor
{
public:
    PrivilegedExecutorLinux(PrivilegePrograms programs, PasswordPrompt *prompt);
    ~PrivilegedExecutorLinux() override;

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
    /// What polkit made of a request: granted, refused after someone was asked (or
    /// told no), or nobody asked, so that sudo may.
    enum class PolkitAnswer { Granted, Refused, NotAsked };
    PolkitAnswer acquireThroughPolkit();
    bool acquireThroughSudo();
    bool sudoSaysNotAllowed();
    void revokeKeptAuthorization();

    PrivilegePrograms m_programs;
    PasswordPrompt *m_prompt = nullptr;
    Route m_route = Route::None;
    int m_passwordRequests = 0;
    PolkitTerminalAgent m_agent;
    std::string m_keptAuthorization; ///< polkit's id of the authorization it keeps for us
};

} // namespace vpn

#include "PrivilegedExecutorLinux.h"

#include "PasswordPrompt.h"
#include "PolkitAction.h"

#include <filesystem>

#include <pwd.h>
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

/// Runs sudo with its messages in English, so they can be told apart, and returns
/// the exit status together with everything it wrote.
ProcessResult runSudo(const std::string &sudo, std::vector<std::string> arguments,
                      const std::string &input = {})
{
    arguments.insert(arguments.begin(), {"LC_ALL=C", "LANGUAGE=", sudo});
    ProcessResult result;
    ChildProcess child = ProcessRunner::start("/usr/bin/env", arguments, input, true);
    if (!child.isValid())
        return result;
    result.started = true;
    result.output = child.readAllOutput();
    result.exitStatus = child.wait();
    return result;
}

/// sudo's words for an account that the sudoers policy does not let in.
bool saysNotAllowed(const std::string &output)
{
    for (const char *phrase : {"may not run sudo", "is not in the sudoers file",
                               "is not allowed to", "not allowed to execute"}) {
        if (output.find(phrase) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

PrivilegePrograms PrivilegePrograms::detect()
{
    PrivilegePrograms programs;
    programs.isRoot = ::geteuid() == 0;
    programs.sudo = findProgram("sudo");
    if (const passwd *entry = ::getpwuid(::getuid()))
        programs.account = entry->pw_name;
    else
        programs.account = std::to_string(::getuid());

    std::error_code error;
    const std::string pkexec = findProgram("pkexec");
    if (!pkexec.empty() && std::filesystem::exists(polkitActionFile(), error) &&
        ::access(kPrivilegedHelperPath, X_OK) == 0) {
        programs.pkexec = pkexec;
        programs.helper = kPrivilegedHelperPath;
    }
    return programs;
}

PrivilegedExecutorLinux::PrivilegedExecutorLinux(PrivilegePrograms programs, PasswordPrompt *prompt)
    : m_programs(std::move(programs)), m_prompt(prompt)
{
}

bool PrivilegedExecutorLinux::createAuthorization()
{
    m_route = m_programs.isRoot ? Route::Direct : Route::None;
    return m_programs.isRoot || !m_programs.sudo.empty() || !m_programs.pkexec.empty();
}

void PrivilegedExecutorLinux::freeAuthorization()
{
    if (m_route == Route::Sudo)
        runSudo(m_programs.sudo, {"-k"});
    m_route = m_programs.isRoot ? Route::Direct : Route::None;
}

bool PrivilegedExecutorLinux::acquireRights()
{
    if (m_route != Route::None)
        return true;
    m_lastFailure = PrivilegeFailure::None;
    if (m_programs.isRoot) {
        m_route = Route::Direct;
        return true;
    }
    if (!m_programs.pkexec.empty() && acquireThroughPolkit())
        return true;
    // The person dismissed the system's own dialog: that is an answer, not a reason
    // to ask a second time another way.
    if (m_lastFailure == PrivilegeFailure::Cancelled)
        return false;
    if (!m_programs.sudo.empty())
        return acquireThroughSudo();
    m_lastFailure =
        m_programs.pkexec.empty() ? PrivilegeFailure::Unavailable : PrivilegeFailure::NotAllowed;
    return false;
}

bool PrivilegedExecutorLinux::acquireThroughPolkit()
{
    ++m_passwordRequests;
    // The action keeps the authorization for a while, so the runs that follow do not
    // ask again. pkexec answers 126 when the dialog was dismissed, 127 when no
    // authorization could be had (not allowed, or no agent to ask with).
    const ProcessResult check = ProcessRunner::run(m_programs.pkexec, {m_programs.helper, "check"});
    if (check.started && check.exitStatus == 0) {
        m_route = Route::Polkit;
        return true;
    }
    m_lastFailure =
        check.exitStatus == 126 ? PrivilegeFailure::Cancelled : PrivilegeFailure::NotAllowed;
    return false;
}

bool PrivilegedExecutorLinux::acquireThroughSudo()
{
    m_lastFailure = PrivilegeFailure::None;
    // Without a password first: the account may need none, or may not use sudo at
    // all, in which case asking for a password would only mislead.
    const ProcessResult probe = runSudo(m_programs.sudo, {"-n", "-v"});
    if (probe.started && probe.exitStatus == 0) {
        m_route = Route::Sudo;
        return true;
    }
    if (saysNotAllowed(probe.output)) {
        m_lastFailure = PrivilegeFailure::NotAllowed;
        return false;
    }

    PasswordPrompt::Request request;
    request.purpose = m_purpose;
    request.account = m_programs.account;
    request.attempts = kPasswordAttempts;
    for (int attempt = 1; attempt <= kPasswordAttempts; ++attempt) {
        request.attempt = attempt;
        ++m_passwordRequests;
        const auto password = m_prompt ? m_prompt->askPassword(request) : std::nullopt;
        if (!password) {
            m_lastFailure = PrivilegeFailure::Cancelled;
            return false;
        }
        // An empty prompt keeps sudo's own words out; the password goes over a pipe.
        const ProcessResult check =
            runSudo(m_programs.sudo, {"-S", "-p", "", "-v"}, *password + "\n");
        if (check.started && check.exitStatus == 0) {
            m_route = Route::Sudo;
            return true;
        }
        if (saysNotAllowed(check.output)) {
            m_lastFailure = PrivilegeFailure::NotAllowed;
            return false;
        }
        request.previousWasWrong = true;
    }
    m_lastFailure = PrivilegeFailure::WrongPassword;
    return false;
}

ChildProcess PrivilegedExecutorLinux::startHelper(const std::vector<std::string> &words,
                                                  const std::string &input)
{
    std::string program;
    std::vector<std::string> command;
    switch (m_route) {
    case Route::Direct:
        // Already root: nothing is gained, so the helper must not take this
        // process's elevation marks (left by an outer sudo) for a gained right.
        program = "/usr/bin/env";
        command = {"-u", "SUDO_UID", "-u", "PKEXEC_UID", m_programs.localHelper};
        break;
    case Route::Polkit:
        program = m_programs.pkexec;
        command = {m_programs.helper};
        break;
    case Route::Sudo:
        program = m_programs.sudo;
        command = {"-n", "--", m_programs.localHelper};
        break;
    case Route::None:
        return {};
    }
    command.insert(command.end(), words.begin(), words.end());
    return ProcessRunner::start(program, command, input);
}

} // namespace vpn

#include "PrivilegedExecutorLinux.h"

#include "PasswordPrompt.h"
#include "PolkitAction.h"

#include <filesystem>
#include <fstream>
#include <sstream>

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

/// Runs a program to its end and returns its exit status with everything it wrote,
/// standard error included.
ProcessResult runCollecting(const std::string &program, const std::vector<std::string> &arguments,
                            const std::string &input = {})
{
    ProcessResult result;
    ChildProcess child = ProcessRunner::start(program, arguments, input, true);
    if (!child.isValid())
        return result;
    result.started = true;
    result.output = child.readAllOutput();
    result.exitStatus = child.wait();
    return result;
}

/// Runs sudo with its messages in English, so they can be told apart.
ProcessResult runSudo(const std::string &sudo, std::vector<std::string> arguments,
                      const std::string &input = {})
{
    arguments.insert(arguments.begin(), {"LC_ALL=C", "LANGUAGE=", sudo});
    return runCollecting("/usr/bin/env", arguments, input);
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

/// How polkit names this process: its id, its start time (so that a later process
/// with the same id is not taken for it) and its account.
std::string polkitSubject()
{
    std::ifstream file("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The fields after the program's name, which may hold spaces and parentheses:
    // the start time is the 22nd field of the line, the 20th after the name.
    std::string startTime = "0";
    const auto nameEnd = stat.rfind(')');
    if (nameEnd != std::string::npos) {
        std::istringstream fields(stat.substr(nameEnd + 1));
        std::string field;
        for (int i = 3; i <= 22 && fields >> field; ++i) {
            if (i == 22)
                startTime = field;
        }
    }
    return std::to_string(::getpid()) + "," + startTime + "," + std::to_string(::getuid());
}

/// The value of one of the details pkcheck prints ("key=value" lines); "" if none.
std::string pkcheckDetail(const std::string &output, const std::string &key)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(key + "="))
            return line.substr(key.size() + 1);
    }
    return {};
}

// pkcheck's answers.
constexpr int kPolkitAuthorized = 0;
constexpr int kPolkitNotAuthorized = 1; // with interaction: the authentication failed
constexpr int kPolkitChallenge = 2;     // a password is needed / no agent to ask with
constexpr int kPolkitDismissed = 3;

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
    const std::string pkcheck = findProgram("pkcheck");
    if (!pkexec.empty() && !pkcheck.empty() && std::filesystem::exists(polkitActionFile(), error) &&
        ::access(kPrivilegedHelperPath, X_OK) == 0) {
        programs.pkexec = pkexec;
        programs.pkcheck = pkcheck;
        programs.pkttyagent = findProgram("pkttyagent");
        programs.dbusSend = findProgram("dbus-send");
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

PrivilegedExecutorLinux::~PrivilegedExecutorLinux()
{
    revokeKeptAuthorization();
}

void PrivilegedExecutorLinux::freeAuthorization()
{
    if (m_route == Route::Sudo)
        runSudo(m_programs.sudo, {"-k"});
    revokeKeptAuthorization();
    m_route = m_programs.isRoot ? Route::Direct : Route::None;
}

void PrivilegedExecutorLinux::revokeKeptAuthorization()
{
    m_agent.stop();
    if (m_keptAuthorization.empty())
        return;
    // polkit would keep it for some minutes more, for this process only; it goes
    // now, so that the next request asks again. polkit revokes only for a caller in
    // a login session; elsewhere (a container without logind) it lapses on its own,
    // still for this process alone.
    if (!m_programs.dbusSend.empty()) {
        // Its complaint where polkit cannot revoke is not for the person.
        ChildProcess revoke = ProcessRunner::start(
            m_programs.dbusSend,
            {"--system", "--print-reply", "--reply-timeout=5000",
             "--dest=org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
             "org.freedesktop.PolicyKit1.Authority.RevokeTemporaryAuthorizationById",
             "string:" + m_keptAuthorization},
            {}, true);
        revoke.readAllOutput();
        revoke.wait();
    }
    m_keptAuthorization.clear();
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
    if (!m_programs.pkexec.empty()) {
        switch (acquireThroughPolkit()) {
        case PolkitAnswer::Granted:
            return true;
        case PolkitAnswer::Refused:
            // Someone was asked, or told no: that is the answer, not a reason to
            // ask a second time another way.
            return false;
        case PolkitAnswer::NotAsked:
            break;
        }
    }
    if (!m_programs.sudo.empty())
        return acquireThroughSudo();
    m_lastFailure =
        m_programs.pkexec.empty() ? PrivilegeFailure::Unavailable : PrivilegeFailure::NotAllowed;
    return false;
}

PrivilegedExecutorLinux::PolkitAnswer PrivilegedExecutorLinux::acquireThroughPolkit()
{
    const std::string subject = polkitSubject();
    const auto check = [&](bool interact) {
        std::vector<std::string> words = {"--action-id", kPolkitActionId, "--process", subject};
        if (interact)
            words.push_back("--allow-user-interaction");
        // Its messages ("Not authorized.") are not for the person: the answer is.
        return runCollecting(m_programs.pkcheck, words);
    };
    const auto granted = [&](const ProcessResult &result) {
        m_keptAuthorization = pkcheckDetail(result.output, "polkit\\56temporary_authorization_id");
        m_route = Route::Polkit;
        return PolkitAnswer::Granted;
    };

    // Without interaction first: an authorization polkit keeps, or a rule, may
    // grant it at once; and polkit says whether a password would be needed.
    const ProcessResult quiet = check(false);
    if (!quiet.started)
        return PolkitAnswer::NotAsked;
    if (quiet.exitStatus == kPolkitAuthorized)
        return granted(quiet);
    if (quiet.exitStatus != kPolkitChallenge) {
        m_lastFailure = PrivilegeFailure::NotAllowed;
        return PolkitAnswer::NotAsked;
    }
    // polkit asks an administrator, whoever runs the program: an account that sudo
    // names as none is told so rather than asked for someone else's password.
    if (sudoSaysNotAllowed()) {
        m_lastFailure = PrivilegeFailure::NotAllowed;
        return PolkitAnswer::Refused;
    }
    if (m_prompt && m_prompt->asksOnTerminal() && !m_programs.pkttyagent.empty())
        m_agent.start(m_programs.pkttyagent, ::getpid());

    for (int attempt = 1; attempt <= kPasswordAttempts; ++attempt) {
        ++m_passwordRequests;
        const ProcessResult answer = check(true);
        switch (answer.exitStatus) {
        case kPolkitAuthorized:
            return granted(answer);
        case kPolkitDismissed:
            m_agent.stop();
            m_lastFailure = PrivilegeFailure::Cancelled;
            return PolkitAnswer::Refused;
        case kPolkitNotAuthorized:
            // The agent asked and the password did not do.
            break;
        default:
            // No agent could ask (no desktop agent, no terminal): nobody was asked.
            --m_passwordRequests;
            m_agent.stop();
            m_lastFailure = PrivilegeFailure::None;
            return PolkitAnswer::NotAsked;
        }
    }
    m_agent.stop();
    m_lastFailure = PrivilegeFailure::WrongPassword;
    return PolkitAnswer::Refused;
}

bool PrivilegedExecutorLinux::sudoSaysNotAllowed()
{
    if (m_programs.sudo.empty())
        return false;
    return saysNotAllowed(runSudo(m_programs.sudo, {"-n", "-v"}).output);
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

/*
 * Simulates gaining administrator rights. acquireRights() answers according to the configured
 * Answer, and for AskPassword it compares prompted passwords with the expected one. Once granted,
 * m_hasRights stays set until createAuthorization() or freeAuthorization() clears it.
 * startHelper() then runs the helper as the current user through env.
 */
#include "PrivilegedExecutorSandbox.h"

#include "PasswordPrompt.h"

#include <unistd.h>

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

bool PrivilegedExecutorSandbox::askForPassword()
{
    PasswordPrompt::Request request;
    request.purpose = m_purpose;
    // The account shown to the prompt is the numeric user id, not an account name.
    request.account = std::to_string(::getuid());
    for (int attempt = 1; attempt <= request.attempts; ++attempt) {
        request.attempt = attempt;
        // The first try was already counted by acquireRights(), so a request that takes three
        // tries counts three.
        if (attempt > 1)
            ++m_passwordRequests;
        const auto password = m_prompt ? m_prompt->askPassword(request) : std::nullopt;
        if (!password) {
            m_lastFailure = PrivilegeFailure::Cancelled;
            return false;
        }
        // A wrong password only marks the next request; after the last try the failure is
        // WrongPassword.
        if (*password == m_expectedPassword)
            return true;
        request.previousWasWrong = true;
    }
    m_lastFailure = PrivilegeFailure::WrongPassword;
    return false;
}

bool PrivilegedExecutorSandbox::acquireRights()
{
    if (m_hasRights)
        return true;
    m_lastFailure = PrivilegeFailure::None;
    // Every request counts once, including Grant, Cancel and NotAllowed, which never reach a
    // prompt.
    ++m_passwordRequests;
    switch (m_answer) {
    case Answer::Grant:
        break;
    case Answer::Cancel:
        m_lastFailure = PrivilegeFailure::Cancelled;
        return false;
    case Answer::NotAllowed:
        m_lastFailure = PrivilegeFailure::NotAllowed;
        return false;
    case Answer::AskPassword:
        if (!askForPassword())
            return false;
        break;
    }
    // Kept rights make later calls return true at once without counting or asking again.
    m_hasRights = true;
    return true;
}

ChildProcess PrivilegedExecutorSandbox::startHelper(const std::vector<std::string> &words,
                                                    const std::string &input)
{
    // No right is gained here: the helper must not take marks an outer sudo left in
    // the environment for one, or it would refuse the sandbox's root.
    std::vector<std::string> command{"-u", "SUDO_UID", "-u", "PKEXEC_UID", m_helper};
    command.insert(command.end(), words.begin(), words.end());
    return ProcessRunner::start("/usr/bin/env", command, input);
}

} // namespace vpn

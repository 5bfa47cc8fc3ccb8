/*
 * Runs the suite's privileged helper and builds the executor that does so. runHelper first
 * acquires rights, then starts the helper with encoded input fields. It reads all the output,
 * waits for the exit, and decodes the output, folding status and fields into one HelperReply. The
 * remaining functions find the helper's path, put --system-root in front of its words, and pick a
 * sandbox or system executor from VPN_PRIVILEGES.
 */
#include "PrivilegedExecutor.h"

#include "PolkitAction.h"
#include "PrivilegedExecutorLinux.h"
#include "PrivilegedExecutorSandbox.h"
#include "SystemPaths.h"

#include <cstdlib>

#include <unistd.h>

namespace vpn {

namespace {

// Caps both the bytes read from the helper and what decoding accepts, at 128 MiB.
constexpr std::size_t kMaxHelperAnswer = 128 * 1024 * 1024;

} // namespace

std::string privilegeFailureText(PrivilegeFailure failure)
{
    switch (failure) {
    case PrivilegeFailure::None:
        return {};
    case PrivilegeFailure::Cancelled:
        return "The request for administrator rights was cancelled.";
    case PrivilegeFailure::WrongPassword:
        return "The password was wrong three times: administrator rights were not granted.";
    case PrivilegeFailure::NotAllowed:
        return "This account may not administer this machine: it is neither allowed through "
               "polkit nor in the sudoers list. Ask an administrator to do this, or to give this "
               "account administrator rights (for example membership in the group sudo).";
    case PrivilegeFailure::Unavailable:
        return "This machine has no way to ask for administrator rights: neither polkit (pkexec) "
               "nor sudo is installed.";
    }
    // Reached only for a value outside the enum's listed ones.
    return {};
}

HelperReply PrivilegedExecutor::runHelper(const std::vector<std::string> &words,
                                          const HelperFields &input)
{
    HelperReply reply;
    if (!acquireRights()) {
        // The message comes from m_lastFailure, read once acquireRights has failed.
        reply.error = privilegeFailureText(m_lastFailure);
        return reply;
    }
    ChildProcess child = startHelper(words, encodeHelperFields(input));
    if (!child.isValid()) {
        reply.error = "The suite's privileged helper could not be started.";
        return reply;
    }
    // The caller waits for the helper's end, however long a busy machine takes:
    // its exit status, not a clock, says whether the operation was done.
    const std::string output = child.readAllOutput(kMaxHelperAnswer);
    reply.exitStatus = child.wait();
    const auto fields = decodeHelperFields(output, kMaxHelperAnswer);
    if (fields)
        reply.fields = *fields;
    const auto error = reply.fields.find("error");
    // pkexec answers 126 and 127 itself, without running the helper, when the
    // authorization was dismissed or not given.
    reply.ran = fields.has_value() && (error != reply.fields.end() ||
                                       (reply.exitStatus != 126 && reply.exitStatus != 127));
    // The first matching case wins, in this order: unreadable output with status 0, then the
    // helper's own error, then not run, then a nonzero status.
    if (reply.exitStatus == 0 && !fields)
        reply.error = "The suite's privileged helper gave an answer that was not understood.";
    else if (error != reply.fields.end())
        reply.error = error->second;
    else if (!reply.ran)
        reply.error = "Administrator rights were not granted for this step.";
    else if (reply.exitStatus != 0)
        reply.error = "The suite's privileged helper failed (exit status " +
                      std::to_string(reply.exitStatus) + ").";
    // A reply that carries an error never keeps status 0.
    if (!reply.error.empty() && reply.exitStatus == 0)
        reply.exitStatus = -1;
    return reply;
}

std::string privilegedHelperProgram()
{
    // A program run from its build tree uses the helper built with it; an installed
    // one has none beside it and uses the installed helper.
    const std::string beside = SystemPaths::executableDir() + "/vpn-suite-privileged";
    if (::access(beside.c_str(), X_OK) == 0)
        return beside;
    return kPrivilegedHelperPath;
}

std::vector<std::string> helperWords(const std::string &systemRoot,
                                     std::vector<std::string> operation)
{
    // For example, the root /srv/r and {"install"} give {"--system-root", "/srv/r", "install"}. An
    // empty root leaves the words as they are.
    if (!systemRoot.empty())
        operation.insert(operation.begin(), {"--system-root", systemRoot});
    return operation;
}

std::unique_ptr<PrivilegedExecutor> createPrivilegedExecutor(PrivilegeMode mode,
                                                             PasswordPrompt *prompt)
{
    switch (mode) {
    case PrivilegeMode::Sandbox:
        return std::make_unique<PrivilegedExecutorSandbox>(false);
    case PrivilegeMode::SandboxRefuse:
        return std::make_unique<PrivilegedExecutorSandbox>(true);
    case PrivilegeMode::System:
        break;
    }
    // System mode uses the executor for this machine, with the privilege programs detected here.
    return std::make_unique<PrivilegedExecutorLinux>(PrivilegePrograms::detect(), prompt);
}

PrivilegeMode privilegeModeFromText(const std::string &text)
{
    if (text == "sandbox")
        return PrivilegeMode::Sandbox;
    if (text == "sandbox-refuse")
        return PrivilegeMode::SandboxRefuse;
    // Any other text, an unset variable included, gives System.
    return PrivilegeMode::System;
}

PrivilegeMode privilegeModeFromEnvironment()
{
    const char *mode = std::getenv("VPN_PRIVILEGES");
    return privilegeModeFromText(mode ? mode : "");
}

} // namespace vpn

#include "PrivilegedExecutor.h"

#include "PrivilegedExecutorLinux.h"
#include "PrivilegedExecutorSandbox.h"

#include <cstdlib>

namespace vpn {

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
    return {};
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
    return std::make_unique<PrivilegedExecutorLinux>(PrivilegePrograms::detect(), prompt);
}

PrivilegeMode privilegeModeFromText(const std::string &text)
{
    if (text == "sandbox")
        return PrivilegeMode::Sandbox;
    if (text == "sandbox-refuse")
        return PrivilegeMode::SandboxRefuse;
    return PrivilegeMode::System;
}

PrivilegeMode privilegeModeFromEnvironment()
{
    const char *mode = std::getenv("VPN_PRIVILEGES");
    return privilegeModeFromText(mode ? mode : "");
}

} // namespace vpn

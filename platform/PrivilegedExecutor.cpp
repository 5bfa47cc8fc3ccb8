#include "PrivilegedExecutor.h"

#include "PrivilegedExecutorLinux.h"
#include "PrivilegedExecutorSandbox.h"

#include <cstdlib>

namespace vpn {

std::unique_ptr<PrivilegedExecutor> createPrivilegedExecutor(PrivilegeMode mode)
{
    switch (mode) {
    case PrivilegeMode::Sandbox:
        return std::make_unique<PrivilegedExecutorSandbox>(false);
    case PrivilegeMode::SandboxRefuse:
        return std::make_unique<PrivilegedExecutorSandbox>(true);
    case PrivilegeMode::System:
        break;
    }
    return std::make_unique<PrivilegedExecutorLinux>();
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

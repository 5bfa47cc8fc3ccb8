#pragma once

#include "ProcessRunner.h"

#include <memory>
#include <string>
#include <vector>

namespace vpn {

/// Runs programs as the superuser after an administrator agreed.
///
/// It mirrors an authorization reference: createAuthorization() makes a reference
/// that holds no rights; the first executeWithPrivileges() asks for an
/// administrator's password (blocking) and the rights gained are kept for later
/// runs until freeAuthorization() destroys them.
class PrivilegedExecutor
{
public:
    virtual ~PrivilegedExecutor() = default;

    /// Makes a fresh reference with no rights. False when none can be made.
    virtual bool createAuthorization() = 0;

    /// Frees the reference and destroys the rights it held.
    virtual void freeAuthorization() = 0;

    /// Asks for the password if no rights are held, then starts `tool` with
    /// `arguments` as the superuser and returns without waiting for it. `input` is
    /// handed to the tool's standard input. An invalid ChildProcess means nothing
    /// runs: the administrator refused, or the tool could not be started.
    virtual ChildProcess executeWithPrivileges(const std::string &tool,
                                               const std::vector<std::string> &arguments,
                                               const std::string &input = {}) = 0;

    /// How often an administrator has been asked for a password so far.
    virtual int passwordRequests() const = 0;
};

/// Which backend createPrivilegedExecutor() builds.
enum class PrivilegeMode {
    System,        ///< root: run directly; otherwise sudo with our password dialog, or pkexec
    Sandbox,       ///< run as the current user, as if an administrator always agreed
    SandboxRefuse, ///< run nothing, as if the administrator always cancelled
};

/// Reads "system", "sandbox" or "sandbox-refuse"; anything else is System.
PrivilegeMode privilegeModeFromText(const std::string &text);

/// The mode named by the environment variable VPN_PRIVILEGES (default System).
PrivilegeMode privilegeModeFromEnvironment();

std::unique_ptr<PrivilegedExecutor> createPrivilegedExecutor(PrivilegeMode mode);

} // namespace vpn

#pragma once

#include "HelperFields.h"
#include "ProcessRunner.h"

#include <memory>
#include <string>
#include <vector>

namespace vpn {

class PasswordPrompt;

/// Why administrator rights were not gained.
enum class PrivilegeFailure {
    None,          ///< rights are held, or nothing was asked yet
    Cancelled,     ///< the person cancelled the password request
    WrongPassword, ///< every try of the password was wrong
    NotAllowed,    ///< this account may not administer the machine
    Unavailable,   ///< no way to ask for rights exists on this machine
};

/// A sentence for the person at the machine that says why rights were not gained.
std::string privilegeFailureText(PrivilegeFailure failure);

/// What the suite's privileged helper answered to one operation.
struct HelperReply
{
    bool ran = false;    ///< rights were granted and the helper ran to its end
    int exitStatus = -1; ///< the helper's exit status; 0: the operation was done
    HelperFields fields; ///< what it answered
    std::string error;   ///< why it failed, in words for the person; "" when it was done

    bool done() const { return ran && exitStatus == 0; }
};

/// Performs the suite's own operations as the superuser after an administrator
/// agreed, through the privileged helper (vpn-suite-privileged): polkit first, sudo
/// second, directly when already root. The helper does a fixed list of operations
/// on data it reads from its standard input; nothing else runs with rights.
///
/// It mirrors an authorization reference: createAuthorization() makes a reference
/// that holds no rights; the first runHelper() (or acquireRights()) asks for an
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

    /// Asks for the password now if no rights are held. False when they were not
    /// granted; lastFailure() says why.
    virtual bool acquireRights() = 0;

    /// Gains rights if none are held, then runs the helper with `words` (an
    /// operation and its arguments) as the superuser, hands it `input` on its
    /// standard input and waits for its end, however long that takes.
    HelperReply runHelper(const std::vector<std::string> &words, const HelperFields &input = {});

    /// How often someone has been asked for a password so far.
    virtual int passwordRequests() const = 0;

    /// Why the last request for rights failed; None after a success.
    PrivilegeFailure lastFailure() const { return m_lastFailure; }

    /// What the next password request tells the person it is for, in the program's
    /// own words ("Tarnwick needs administrator rights to read ...").
    void setPurpose(std::string purpose) { m_purpose = std::move(purpose); }
    const std::string &purpose() const { return m_purpose; }

protected:
    /// Starts the helper with rights already held; an invalid ChildProcess when it
    /// could not be started.
    virtual ChildProcess startHelper(const std::vector<std::string> &words,
                                     const std::string &input) = 0;

    PrivilegeFailure m_lastFailure = PrivilegeFailure::None;
    std::string m_purpose;
};

/// Which backend createPrivilegedExecutor() builds.
enum class PrivilegeMode {
    System,        ///< root: run directly; otherwise polkit, else sudo with our password dialog
    Sandbox,       ///< run the helper as the current user, as if an administrator always agreed
    SandboxRefuse, ///< run nothing, as if the administrator always cancelled
};

/// Reads "system", "sandbox" or "sandbox-refuse"; anything else is System.
PrivilegeMode privilegeModeFromText(const std::string &text);

/// The mode named by the environment variable VPN_PRIVILEGES (default System).
PrivilegeMode privilegeModeFromEnvironment();

/// `prompt` asks for passwords where a backend needs one; it is not owned and may
/// be null (then a password request counts as cancelled).
std::unique_ptr<PrivilegedExecutor> createPrivilegedExecutor(PrivilegeMode mode,
                                                             PasswordPrompt *prompt = nullptr);

/// The helper that ships with the running program: the installed one where the
/// suite is installed, else the one built beside the program.
std::string privilegedHelperProgram();

/// The helper's words with `--system-root` first when `systemRoot` is a sandbox.
std::vector<std::string> helperWords(const std::string &systemRoot,
                                     std::vector<std::string> operation);

} // namespace vpn

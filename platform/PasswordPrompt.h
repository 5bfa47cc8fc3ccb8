#pragma once

#include <optional>
#include <string>

namespace vpn {

/// Asks the person at the machine for their password, on behalf of a request for
/// administrator rights. The window's implementation is a dialog over the window
/// the request belongs to; tests answer from a script.
class PasswordPrompt
{
public:
    struct Request
    {
        std::string purpose;           ///< what is asked for and why, in the program's words
        std::string account;           ///< whose password is wanted
        int attempt = 1;               ///< 1 for the first try
        int attempts = 3;              ///< how many tries there are in all
        bool previousWasWrong = false; ///< the last password given was not accepted
    };

    virtual ~PasswordPrompt() = default;

    /// The password typed, or nothing when the person cancelled.
    virtual std::optional<std::string> askPassword(const Request &request) = 0;

    /// Whether the person answers on a terminal rather than in a window: then
    /// polkit, too, is given an agent that asks on the terminal.
    virtual bool asksOnTerminal() const { return false; }
};

} // namespace vpn

#pragma once

#include "PasswordPrompt.h"

#include <ostream>
#include <string>

namespace vpn {

/// Asks for the password on the controlling terminal, for the command lines: says
/// what the rights are for, says when the last password was wrong, and reads the
/// password with echo off. Without a terminal nobody can answer: the request counts
/// as cancelled, and `notices` says why.
class TerminalPasswordPrompt : public PasswordPrompt
{
public:
    explicit TerminalPasswordPrompt(std::ostream &notices, std::string terminal = "/dev/tty")
        : m_notices(notices), m_terminal(std::move(terminal))
    {
    }

    std::optional<std::string> askPassword(const Request &request) override;
    bool asksOnTerminal() const override { return true; }

private:
    std::ostream &m_notices;
    std::string m_terminal;
};

} // namespace vpn

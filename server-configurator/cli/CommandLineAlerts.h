#pragma once

#include "ConsoleAlerts.h"

namespace tarnwick {

/// The window's messages on standard error. Its questions ("Save anyway?") are
/// answered by the command line: yes with --force, otherwise no, and a question
/// answered no ends the command as a failure.
class CommandLineAlerts : public vpn::ConsoleAlerts
{
public:
    CommandLineAlerts(std::ostream &out, bool force) : ConsoleAlerts(out), m_force(force) {}

    bool confirm(const std::string &message, const std::string &details,
                 const std::string &acceptLabel) override;
    /// Success messages go to `out` instead, without the blank lines the window
    /// puts above them: for commands whose result is that message.
    void alertSuccess(const std::string &message, const std::string &details = {}) override;
    void sendSuccessTo(std::ostream *out) { m_successOut = out; }

    /// How many messages said that something did not happen: errors, and questions
    /// answered no.
    int failures() const { return errorCount() + m_declined; }

private:
    bool m_force;
    int m_declined = 0;
    std::ostream *m_successOut = nullptr;
};

} // namespace tarnwick

#pragma once

#include "CommandLineAlerts.h"
#include "ScriptedPanels.h"
#include "ServerConfigurator.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace tarnwick {

/// Exit statuses of every command.
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kBadUsage = 2;

/// One command's run of the configurator: the window's controller with console
/// messages and scripted dialogs in place of the window's, and the streams the
/// command reads and prints on.
class CommandSession
{
public:
    /// `services` brings the paths, the rights and the defaults; the session adds
    /// its own messages, dialogs and clipboard.
    CommandSession(ConfiguratorServices services, std::istream &in, std::ostream &out,
                   std::ostream &err, bool force);

    ServerConfigurator &main() { return *m_main; }
    CommandLineAlerts &alerts() { return m_alerts; }
    ScriptedPanels &panels() { return m_panels; }
    CapturingPasteboard &pasteboard() { return m_pasteboard; }
    std::istream &in() { return m_in; }
    std::ostream &out() { return m_out; }
    std::ostream &err() { return m_err; }

    /// The window's start-up, which reads the installed configuration. False, with
    /// the reason on standard error, when it could not be read.
    bool startReadingServer();
    /// The start-up without the server's files: the stored ID and the remembered
    /// lengths. Needs no administrator rights.
    void startWithoutServer();

    /// Saves what the holders show, as the Save button does, after the command
    /// line's own refusals: a running server, and an installed configuration that
    /// was never read (unless --force).
    int save();

    /// kFailure when any message since the start said that something did not happen.
    int outcome() const { return m_alerts.failures() > 0 ? kFailure : kSuccess; }

    /// One line of standard input holding a secret (`what` names it for the
    /// message), without its line end; nothing, with a message, when there is none.
    std::optional<std::string> secretLine(const std::string &what);

    /// Why administrator rights were refused last, in the window's words.
    std::string rightsRefusal() const;

    /// The first account row of that name, if any.
    std::optional<int> accountRow(const std::string &name);
    /// Selects the account row of that name; false, with a message, when the table
    /// holds none.
    bool selectAccount(const std::string &name);

private:
    std::istream &m_in;
    std::ostream &m_out;
    std::ostream &m_err;
    bool m_force;
    CommandLineAlerts m_alerts;
    ScriptedPanels m_panels;
    CapturingPasteboard m_pasteboard;
    std::unique_ptr<ServerConfigurator> m_main;
};

} // namespace tarnwick

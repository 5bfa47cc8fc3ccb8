/*
 * Wraps one ServerConfigurator for a command. The constructor wires the session's own alerts,
 * panels and clipboard into the services and sets the advice texts. The command then starts the
 * session with startReadingServer or startWithoutServer, changes its controls, and saves or reads
 * the outcome. Failures are judged from the alerts' count of messages that said something did not
 * happen.
 */
#include "CommandSession.h"

#include "DisplayText.h"

#include <istream>
#include <ostream>

namespace tarnwick {

CommandSession::CommandSession(ConfiguratorServices services, std::istream &in, std::ostream &out,
                               std::ostream &err, bool force)
    : m_in(in), m_out(out), m_err(err), m_force(force), m_alerts(err, force)
{
    // These point at members declared before m_main, so they exist before the controller is built
    // and outlive it, because m_main is destroyed first.
    services.alerts = &m_alerts;
    services.panels = &m_panels;
    services.pasteboard = &m_pasteboard;
    // Nothing repeats in a command that ends: the status is asked when needed.
    services.scheduler = nullptr;
    services.workspace = nullptr;
    m_main = std::make_unique<ServerConfigurator>(std::move(services));
    m_main->setEmptySecretAdvice(
        "Give one on standard input with --secret-stdin, or make one with --generate-secret "
        "LENGTH.");
    m_main->setServerNameAdvice("Give it with tarnwick set --server-name NAME.");
    // A command is one action: its rights cover its secrets too.
    m_main->setOneActionPerRun(true);
    m_main->setUnreadAdvice("Nothing was shown or changed.");
    m_main->setReplaceAdvice(
        "Saving now replaces the server's whole configuration (its services, address pools, DNS "
        "servers, accounts and shared secret) with what this command sets. To keep the server's "
        "configuration, run tarnwick show first to check that it can be read.");
}

bool CommandSession::startReadingServer()
{
    m_main->start();
    // Reading can fail without throwing; the reason is then the text of the readProblem control.
    if (m_main->installedConfigurationRead())
        return true;
    m_err << vpn::safeLinesForTerminal(m_main->controls.readProblem.stringValue()) << '\n';
    return false;
}

void CommandSession::startWithoutServer()
{
    m_main->loadSavedSettings();
}

int CommandSession::save()
{
    auto &main = *m_main;
    // The window locks its Save button while the server runs.
    main.setControlVPN();
    // setControlVPN just above refreshed the button, so its state reflects whether the server runs
    // now.
    if (!main.controls.btSaveParamStatus.isEnabled()) {
        m_err << "The VPN server is running: its settings cannot be saved until it is stopped "
                 "(tarnwick stop).\n";
        return kFailure;
    }
    // Where the window asks before replacing a configuration it never showed, the
    // command line refuses unless told otherwise.
    if (!main.installedConfigurationRead() && !m_force) {
        m_err << "The VPN server's installed settings were never read: " << main.privilegeProblem()
              << "\nNothing was saved. Add --force to replace the server's whole configuration "
                 "(its services, address pools, DNS servers, accounts and shared secret) with "
                 "what this command sets.\n";
        return kFailure;
    }
    // saveParam reports through the alerts, so a failure is any new error or refusal during it.
    const int before = m_alerts.failures();
    main.saveParam();
    return m_alerts.failures() > before ? kFailure : kSuccess;
}

std::optional<std::string> CommandSession::secretLine(const std::string &what)
{
    std::string line;
    if (!std::getline(m_in, line)) {
        m_err << "No " << what << " on standard input.\n";
        return std::nullopt;
    }
    // A CRLF line from a file or pipe leaves no \r in the secret: "abc\r\n" gives "abc".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty()) {
        m_err << "The " << what << " on standard input is empty.\n";
        return std::nullopt;
    }
    return line;
}

std::string CommandSession::rightsRefusal() const
{
    const auto *privileges = m_main->services().privileges;
    // An empty text falls back to the general refusal below, as does a missing executor.
    const std::string text =
        privileges ? vpn::privilegeFailureText(privileges->lastFailure()) : std::string();
    return text.empty() ? "Administrator rights were not granted." : text;
}

std::optional<int> CommandSession::accountRow(const std::string &name)
{
    const auto &accounts = m_main->controls.usersTableController.arrangedObjects();
    for (size_t row = 0; row < accounts.size(); ++row) {
        // Returns the first match, so a duplicated name selects the earlier row.
        if (accounts[row]->user() == name)
            return static_cast<int>(row);
    }
    return std::nullopt;
}

bool CommandSession::selectAccount(const std::string &name)
{
    if (const auto row = accountRow(name))
        return m_main->controls.usersTableController.setSelectionIndex(*row);
    m_err << "The server has no account named \"" << vpn::safeForTerminal(name) << "\".\n";
    return false;
}

} // namespace tarnwick

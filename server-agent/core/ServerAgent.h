#pragma once

#include "AgentServices.h"
#include "ConnectionLog.h"
#include "Menu.h"
#include "ServerFiles.h"
#include "StatusItem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brisken {

class AgentSettings;

using Sender = const void *;

/// The interval text of the user defaults read as a number the way the agent reads
/// it: leading blanks, a sign, digits with an optional fraction and exponent; 0 when
/// the text does not start with a number (or is missing).
double intervalFromText(const std::string *text);

/// The server agent: the status item and its one-second tick, the active
/// connections from the routing table and the server log, the public-address watch
/// and its notice mail. Construction sets up the state; start() shows the status item
/// and starts the tick and the watch.
class ServerAgent
{
public:
    using TimePoint = vpn::Clock::TimePoint;

    explicit ServerAgent(AgentServices services);
    ~ServerAgent();
    ServerAgent(const ServerAgent &) = delete;
    ServerAgent &operator=(const ServerAgent &) = delete;

    // Start-up, status tick, menu actions.
    void start();
    void setControlVPN();
    bool controlVPN() const;
    std::string resourcePathFile(const std::string &name) const;
    void refreshConnections();
    void viewLog(Sender sender = nullptr);
    void viewHelp(Sender sender = nullptr);
    void showWindowSettings(Sender sender = nullptr);
    void goToSite();
    void addAppToLoginItems();
    void quit();

    // Active connections.
    int32_t controlActiveUser() const;
    std::vector<std::string> getActiveIpArray() const;
    ConnectionRecord dataArrayForIP(const std::string &address) const;
    /// One submenu line per active connection, as the submenu shows it.
    std::vector<std::string> activeConnectionLines() const;
    /// Why the server log cannot be read, for the user; "" when it can (or when it
    /// is missing and no connection needs it).
    std::string logProblem(bool connectionsActive) const;

    // Public-address watch.
    void controlIpAddress();
    TimePoint getNewTimeRefresh() const;
    std::string getPublicIpAddress() const;
    void getPublicAddress(Sender sender = nullptr);
    /// Composes and sends the notice; the result is also kept for the tooltip.
    vpn::MailResult sendEmailMessage(const std::string &address);
    /// What one check did.
    struct AddressCheck
    {
        std::string address; ///< "" when the fetch failed
        bool mailed = false; ///< whether a notice was due and tried
        vpn::MailResult mail;
        /// Why the mail settings are unusable; then nothing was sent or stored.
        std::string settingsProblem;
    };
    /// One check with its mail rule, as a due check runs it: fetch, mail a change,
    /// store and show, set the next due time.
    AddressCheck checkPublicAddress();

    // Properties.
    const std::string &ipPublicAddress() const { return m_ipPublicAddress; }
    void setIpPublicAddress(const std::string &address) { m_ipPublicAddress = address; }
    TimePoint timeRefresh() const { return m_timeRefresh; }
    void setTimeRefresh(TimePoint when) { m_timeRefresh = when; }
    int32_t itemVpnActive() const { return m_itemVpnActive; }
    void setItemVpnActive(int32_t frame) { m_itemVpnActive = frame; }
    double timeInterval() const { return m_timeInterval; }
    void setTimeInterval(double seconds) { m_timeInterval = seconds; }

    /// The interval most recently read from the user defaults; the settings window
    /// writes it, the address tick compares against it.
    double timeIntervalGlobal = 0;

    /// What the last status tick found.
    struct ServerState
    {
        bool running = false;
        int32_t connections = 0;
    };
    const ServerState &serverState() const { return m_serverState; }
    /// The state in words: the tooltip's first line and the command line's answer.
    std::string stateInWords() const;
    /// Why the last mail was not sent; "" after a mail went out.
    const std::string &mailProblem() const { return m_mailProblem; }

    /// Called once, when the settings window's controller is first created, so the
    /// window layer can build the window for it.
    std::function<void(AgentSettings &)> agentSettingsCreated;
    AgentSettings *agentSettings() const { return m_agentSettings.get(); }

    const AgentServices &services() const { return m_services; }
    vpn::SmtpServer smtpServer() const;
    /// Why the mail settings cannot be used (an unknown security), in words; "" when
    /// they can.
    std::string mailSettingsProblem() const;

    // Controls.
    vpn::StatusItem statusItem;
    vpn::Menu activeUsersMenu;
    vpn::MenuItem ipPublic{"Public IP"};

    static constexpr const char *kLogFile = "/private/var/log/ppp/vpnd.log";
    static constexpr const char *kLogToView = vpn::kServerLogFile;
    /// Colour and font of the count while connections are active.
    static constexpr const char *kActiveTitleColor = "#0f8327";
    static constexpr const char *kActiveTitleFont = "Helvetica";
    static constexpr double kActiveTitleSize = 15;

private:
    std::string routesText() const;
    void updateToolTip();

    AgentServices m_services;
    std::unique_ptr<AgentSettings> m_agentSettings;
    std::string m_ipPublicAddress;
    TimePoint m_timeRefresh{};
    int32_t m_itemVpnActive = 1;
    double m_timeInterval = 0;
    ServerState m_serverState;
    std::string m_mailProblem;
    bool m_timersScheduled = false;
};

} // namespace brisken

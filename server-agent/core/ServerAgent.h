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
    /// The ten-minute request: the page the "siteURL" setting names, if any.
    void goToSite();
    /// Brings the login entry in line with the "startAtLogin" setting: adds it while
    /// the setting is on (an entry the user turned off stays off), removes it when off.
    void addAppToLoginItems();
    bool startsAtLogin() const;
    /// The login entry as the desktop shows it.
    vpn::LoginEntry loginEntry() const;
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

    // Public-address watch. The fetch and the mail run beside the main loop (the
    // services' background runner); their results are taken in on the main loop.
    void controlIpAddress();
    TimePoint getNewTimeRefresh() const;
    /// The fetch on the calling thread: the address, or "" on any failure.
    std::string getPublicIpAddress() const;
    /// The on-demand action: fetches beside the main loop, then shows the address.
    void getPublicAddress(Sender sender = nullptr);
    /// What one fetch found: the address, or why there is none, in words that name
    /// the service.
    struct AddressFetch
    {
        std::string address;
        std::string problem;
    };
    /// The public-address service's address, from the defaults.
    std::string publicAddressUrl() const;
    /// Fetches from `url` on the calling thread.
    AddressFetch fetchPublicAddress(const std::string &url) const;
    /// Work for beside the main loop: a fetch from the public-address service,
    /// through nothing but the web client, so it may outlive the agent.
    std::function<void()> fetchWork(std::shared_ptr<AddressFetch> into) const;
    /// Composes the notice and sends it beside the main loop; `done` gets the
    /// result on the main loop, which is also kept for the tooltip.
    void sendEmailMessage(const std::string &address,
                          std::function<void(const vpn::MailResult &)> done = {});
    /// What one check did.
    struct AddressCheck
    {
        std::string address;      ///< "" when the fetch failed
        std::string fetchProblem; ///< why, naming what did not answer
        bool mailed = false;      ///< whether a notice was due and tried
        vpn::MailResult mail;
        /// Why the mail settings are unusable; then nothing was sent or stored.
        std::string settingsProblem;
    };
    /// One check with its mail rule, as a due check runs it: fetch, mail a change,
    /// store and show, set the next due time. A changed address is stored only once
    /// its notice went out (or none was asked for), so a failed notice is tried
    /// again at the next check. `done` gets the outcome on the main loop. A check
    /// asked for while one runs starts nothing.
    void checkPublicAddress(std::function<void(const AddressCheck &)> done = {});
    bool addressCheckRunning() const { return m_checkRunning; }
    bool addressLookupRunning() const { return m_lookupRunning; }
    /// Why the last fetch found no address; "" after one that did.
    const std::string &addressProblem() const { return m_addressProblem; }

    /// Runs `work` beside the main loop, then `done` on it; `done` is dropped when
    /// the agent is gone by then.
    void runInBackground(std::function<void()> work, std::function<void()> done);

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
    /// The desktop entry's and the icon's name.
    static constexpr const char *kDesktopId = "org.vpnsuite.Brisken";
    static constexpr const char *kLogToView = vpn::kServerLogFile;
    /// Colour and font of the count while connections are active.
    static constexpr const char *kActiveTitleColor = "#0f8327";
    static constexpr const char *kActiveTitleFont = "Helvetica";
    static constexpr double kActiveTitleSize = 15;

private:
    std::string routesText() const;
    void updateToolTip();
    void takeInCheck(AddressCheck check, std::function<void(const AddressCheck &)> done);
    void finishCheck(const AddressCheck &check, bool store,
                     const std::function<void(const AddressCheck &)> &done);

    AgentServices m_services;
    std::unique_ptr<AgentSettings> m_agentSettings;
    std::string m_ipPublicAddress;
    TimePoint m_timeRefresh{};
    int32_t m_itemVpnActive = 1;
    double m_timeInterval = 0;
    ServerState m_serverState;
    std::string m_mailProblem;
    bool m_timersScheduled = false;
    bool m_checkRunning = false;
    bool m_lookupRunning = false;
    std::string m_addressProblem;
    /// Expires with the agent, so that work finishing later finds nobody to tell.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace brisken

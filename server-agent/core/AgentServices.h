#pragma once

#include "Alerts.h"
#include "BackgroundRunner.h"
#include "Clock.h"
#include "HttpClient.h"
#include "LoginItems.h"
#include "MailSender.h"
#include "ProcessList.h"
#include "RoutingTable.h"
#include "Scheduler.h"
#include "SecretFile.h"
#include "SystemPaths.h"
#include "UserDefaults.h"

#include <functional>
#include <string>

namespace brisken {

/// How long the agent waits on a web or mail server before it says which one did
/// not answer: long enough for a slow server, short enough for a person.
inline constexpr long kNetworkTimeoutSeconds = 10;

/// The platform services the agent works through. The program hands in the real
/// ones; tests hand in a sandbox root, memory defaults, a clock and timers they move
/// by hand, and fakes for the process list, routes, web and mail. None is owned.
struct AgentServices
{
    vpn::SystemPaths paths;
    vpn::UserDefaults *defaults = nullptr;
    vpn::Scheduler *scheduler = nullptr;
    vpn::Clock *clock = nullptr;
    vpn::ProcessList *processes = nullptr;
    vpn::RoutingTable *routes = nullptr;
    vpn::HttpClient *http = nullptr;
    vpn::MailSender *mail = nullptr;
    /// Where the mail server's password is kept (never in the defaults).
    vpn::SecretFile *smtpPassword = nullptr;
    vpn::Workspace *workspace = nullptr;
    /// Messages for what the user asked for and did not happen (help not found).
    vpn::Alerts *alerts = nullptr;
    vpn::LoginItems *loginItems = nullptr;
    /// Runs the address check and the mails beside the main loop; null: at once, on
    /// the calling thread (the command line).
    vpn::BackgroundRunner *background = nullptr;
    /// The time-out of the mail transfer; the web client is made with the same.
    long networkTimeoutSeconds = kNetworkTimeoutSeconds;
    /// Names a group id (for the advice when the server log cannot be read).
    std::function<std::string(unsigned)> groupName;

    /// Folder of the status item's pictures.
    std::string resourceDir;
    /// The agent's program, for the login item.
    std::string programPath;
    /// The help page that ships with the agent; "" when it is not installed.
    std::string helpPage;
};

} // namespace brisken

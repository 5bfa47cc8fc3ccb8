#pragma once

#include "AgentServices.h"
#include "CurlHttpClient.h"
#include "SettingsUserDefaults.h"

#include <memory>

namespace brisken {

/// The real services of the running agent, for the tray and the command line
/// alike. The window-system ones (timers, the workspace) are added by the tray.
class PlatformServices
{
public:
    /// `networkTimeoutSeconds` bounds every web request and mail transfer.
    explicit PlatformServices(vpn::SystemPaths paths,
                              long networkTimeoutSeconds = kNetworkTimeoutSeconds);
    ~PlatformServices();

    /// The services for the agent; all but the paths may be null (the command line
    /// has no timers, desktop or window, and waits on the network itself).
    AgentServices services(vpn::Scheduler *scheduler, vpn::Workspace *workspace,
                           vpn::BackgroundRunner *background = nullptr,
                           vpn::Alerts *alerts = nullptr);

    vpn::SettingsUserDefaults &defaults() { return m_defaults; }

private:
    vpn::SystemPaths m_paths;
    vpn::SettingsUserDefaults m_defaults{"brisken"};
    vpn::SystemClock m_clock;
    long m_networkTimeoutSeconds;
    std::unique_ptr<vpn::ProcessList> m_processes;
    std::unique_ptr<vpn::RoutingTable> m_routes;
    vpn::CurlHttpClient m_http;
    vpn::SmtpMailSender m_mail;
    std::unique_ptr<vpn::SecretFile> m_password;
    std::unique_ptr<vpn::XdgAutostart> m_loginItems;
};

} // namespace brisken

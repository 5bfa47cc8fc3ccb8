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
    explicit PlatformServices(vpn::SystemPaths paths);
    ~PlatformServices();

    /// The services for the agent; `scheduler` and `workspace` may be null.
    AgentServices services(vpn::Scheduler *scheduler, vpn::Workspace *workspace);

    vpn::SettingsUserDefaults &defaults() { return m_defaults; }

private:
    vpn::SystemPaths m_paths;
    vpn::SettingsUserDefaults m_defaults{"brisken"};
    vpn::SystemClock m_clock;
    std::unique_ptr<vpn::ProcessList> m_processes;
    std::unique_ptr<vpn::RoutingTable> m_routes;
    vpn::CurlHttpClient m_http;
    vpn::SmtpMailSender m_mail;
    std::unique_ptr<vpn::SecretFile> m_password;
    std::unique_ptr<vpn::XdgAutostart> m_loginItems;
};

} // namespace brisken

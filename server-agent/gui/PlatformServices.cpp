/*
 * Owns the concrete services of the running agent and hands out pointers to them in one
 * AgentServices bundle. The timers, workspace, background runner and alerts come from the caller.
 * The pointers stay valid only while this object lives.
 */
#include "PlatformServices.h"

#include "AccountGroups.h"

#include <filesystem>

namespace brisken {

// m_processes and m_routes read m_paths after it was moved into. This works only because m_paths
// is declared, and so initialised, before them.
PlatformServices::PlatformServices(vpn::SystemPaths paths, long networkTimeoutSeconds)
    : m_paths(std::move(paths)), m_networkTimeoutSeconds(networkTimeoutSeconds),
      m_processes(vpn::createProcessList(m_paths)),
      m_routes(vpn::createRoutingTable(m_paths, vpn::SystemPaths::executableDir())),
      m_http(networkTimeoutSeconds)
{
    // The password lives beside the settings file, in a file of its own.
    const std::string settingsFolder =
        std::filesystem::path(m_defaults.fileName()).parent_path().string();
    // The password file sits in the same folder as the settings file named by m_defaults, which is
    // already built when this body runs.
    m_password = std::make_unique<vpn::SecretFile>(settingsFolder + "/brisken.smtp-password");
    // A sandboxed agent keeps its login item inside the sandbox too.
    m_loginItems = std::make_unique<vpn::XdgAutostart>(
        m_paths.isSandboxed() ? m_paths.root() + "/autostart" : std::string());
}

PlatformServices::~PlatformServices() = default;

AgentServices PlatformServices::services(vpn::Scheduler *scheduler, vpn::Workspace *workspace,
                                         vpn::BackgroundRunner *background, vpn::Alerts *alerts)
{
    // The paths are copied into the bundle; each other service is a pointer to a member here or to
    // an argument.
    AgentServices services;
    services.paths = m_paths;
    services.defaults = &m_defaults;
    services.scheduler = scheduler;
    services.clock = &m_clock;
    services.processes = m_processes.get();
    services.routes = m_routes.get();
    services.http = &m_http;
    services.mail = &m_mail;
    services.smtpPassword = m_password.get();
    services.workspace = workspace;
    services.alerts = alerts;
    services.background = background;
    services.networkTimeoutSeconds = m_networkTimeoutSeconds;
    services.loginItems = m_loginItems.get();
    services.groupName = vpn::groupName;
    services.resourceDir = ":/brisken";
    services.programPath = vpn::SystemPaths::executableDir() + "/brisken";
    // The help page is looked up relative to the executable's folder, as is the program path
    // above.
    services.helpPage = vpn::SystemPaths::helpPage("brisken", vpn::SystemPaths::executableDir());
    return services;
}

} // namespace brisken

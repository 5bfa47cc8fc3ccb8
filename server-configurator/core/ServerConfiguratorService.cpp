// Starting, stopping and watching the VPN server daemon, and its start at boot.
#include "ServerConfigurator.h"

#include "AtomicFile.h"

#include <filesystem>

namespace tarnwick {

namespace fs = std::filesystem;

bool ServerConfigurator::controlVPN() const
{
    // A process whose name contains vpnd: read from the kernel, no `ps` started.
    return processes().hasProcessNameContaining("vpnd");
}

void ServerConfigurator::setControlVPN()
{
    const bool running = controlVPN();
    auto &o = controls;
    o.runVpnButton.setSelectedSegment(running ? 0 : 1);
    statusItem.setTitle(running ? "VPN ON" : "VPN OFF", running ? "black" : "gray");
    // Seen without a tray too.
    o.serverState.setStringValue(running ? "VPN ON" : "VPN OFF");

    // While the server runs its settings cannot change; the accounts stay editable.
    const bool editable = !running;
    for (ServiceControls &service : o.services) {
        service.enabled.setEnabled(editable);
        service.firstAddress.setEnabled(editable);
        service.lastAddress.setEnabled(editable);
    }
    for (vpn::Control *control : std::initializer_list<vpn::Control *>{
             &o.Shared_Secret, &o.Shared_SecretSec, &o.MPPEKeySize, &o.StartVPNatStart,
             &o.btSaveParamStatus, &o.btLoadParamStatus, &o.btLoadFromFile, &o.btGenSharedSecret,
             &o.lengthGenSharedSecret, &o.btAddDnsServer, &o.btRemoveDnsServer, &o.btAddDomain,
             &o.btRemoveDomain, &o.btAutoConfig})
        control->setEnabled(editable);
    o.dnsServersTableController.setEditable(editable);
    o.domainsTableController.setEditable(editable);
}

void ServerConfigurator::btChangeStatusVPN(Sender)
{
    changeStatusVPN();
}

void ServerConfigurator::changeStatusVPN()
{
    const int segment = controls.runVpnButton.selectedSegment();
    const bool start = segment == 0;
    if (start == controlVPN())
        return;
    setPrivilegePurpose(start ? "start the VPN server" : "stop the VPN server");
    // The next status tick shows the truth either way; a failure is said now.
    if (!runPrivileged({start ? "start-server" : "stop-server"}))
        alertError(start ? "The VPN server could not be started."
                         : "The VPN server could not be stopped.",
                   m_privilegeProblem);
}

void ServerConfigurator::menuStartVPN(Sender)
{
    controls.runVpnButton.setSelectedSegment(0);
    changeStatusVPN();
}

void ServerConfigurator::menuStopVPN(Sender)
{
    controls.runVpnButton.setSelectedSegment(1);
    changeStatusVPN();
}

void ServerConfigurator::setStartVPNatStart()
{
    // The host configuration file is everyone's to read: the helper is asked only
    // when the switch differs from what the file says.
    const std::string installed = m_services.paths.map(kHostconfigFile);
    std::string why;
    bool readable = true;
    std::string text;
    if (std::error_code error; fs::exists(installed, error)) {
        auto content = vpn::readRegularFile(installed, vpn::kMaxReadSize, &why);
        readable = content.has_value();
        text = content.value_or(std::string());
    }
    if (!readable)
        return;
    const bool present = text.find(kStartAtBootSetting) != std::string::npos;
    const bool wanted = controls.StartVPNatStart.isOn();
    if (present == wanted)
        return;
    if (!runPrivileged({"start-at-boot", wanted ? "on" : "off"}))
        alertError("The start at boot could not be changed.", m_privilegeProblem);
}

void ServerConfigurator::viewLog(Sender)
{
    const std::string log = m_services.paths.map(kLogFile);
    if (!m_services.workspace || !m_services.workspace->openFile(log))
        alertError("The server log could not be opened.", log);
}

void ServerConfigurator::viewHelp(Sender)
{
    // The page ships with the program, so help works without a network too.
    const std::string page = vpn::SystemPaths::helpPage("tarnwick", helperDir());
    if (page.empty())
        alertError("The help page could not be opened.",
                   "It is not installed beside Tarnwick (share/vpn-suite/help/tarnwick.html).");
    else if (!m_services.workspace || !m_services.workspace->openFile(page))
        alertError("The help page could not be opened.", page);
}

} // namespace tarnwick

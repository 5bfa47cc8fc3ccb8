// Starting, stopping and watching the VPN server daemon, and its start at boot.
#include "KYConfiguratorMain.h"

#include "ProcessRunner.h"
#include "ShellQuote.h"

#include <filesystem>
#include <fstream>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char *kHelpPage = "https://vpn-suite.example.org/help/tarnwick";

} // namespace

bool KYConfiguratorMain::controlVPN() const
{
    const auto command = vpn::SystemPaths::processNamesCommand();
    const vpn::ProcessResult result = vpn::ProcessRunner::run(
        command.front(), std::vector<std::string>(command.begin() + 1, command.end()));
    return result.output.find("vpnd") != std::string::npos;
}

void KYConfiguratorMain::setControlVPN()
{
    const bool running = controlVPN();
    auto &o = outlets;
    o.runVpnButton.setSelectedSegment(running ? 0 : 1);
    statusItem.setTitle(running ? "VPN ON" : "VPN OFF", running ? "black" : "gray");

    // While the server runs its settings cannot change; the accounts stay editable.
    const bool editable = !running;
    for (vpn::Control *control :
         {static_cast<vpn::Control *>(&o.Enable_L2TP), static_cast<vpn::Control *>(&o.Start_ip_L2TP),
          static_cast<vpn::Control *>(&o.End_ip_L2TP), static_cast<vpn::Control *>(&o.Shared_Secret),
          static_cast<vpn::Control *>(&o.Shared_SecretSec),
          static_cast<vpn::Control *>(&o.Enable_PPTP), static_cast<vpn::Control *>(&o.Start_ip_PPTP),
          static_cast<vpn::Control *>(&o.End_ip_PPTP), static_cast<vpn::Control *>(&o.MPPEKeySize),
          static_cast<vpn::Control *>(&o.StartVPNatStart),
          static_cast<vpn::Control *>(&o.btSaveParamStatus),
          static_cast<vpn::Control *>(&o.btLoadParamStatus),
          static_cast<vpn::Control *>(&o.btLoadFromFile)})
        control->setEnabled(editable);
    o.dnsServersTableController.setEditable(editable);
    o.domainsTableController.setEditable(editable);
}

void KYConfiguratorMain::btChangeStatusVPN(Sender)
{
    changeStatusVPN();
}

std::string KYConfiguratorMain::vpndStartCommand() const
{
    const std::string simulator = helperDir() + "/vpnd-simulator";
    // A sandboxed configurator starts the daemon on the same sandbox; the variable is
    // set on the command itself so it survives sudo's cleaning of the environment.
    if (m_services.paths.isSandboxed())
        return "VPN_SYSTEM_ROOT=" + vpn::shellQuote(m_services.paths.root()) + " " +
               vpn::shellQuote(simulator);
    std::error_code error;
    if (fs::exists("/usr/sbin/vpnd", error))
        return "/usr/sbin/vpnd";
    return vpn::shellQuote(simulator);
}

std::string KYConfiguratorMain::vpndStopCommand() const
{
    // killall -c matches the command name; pkill -x does on Linux.
    return "pkill -x -u root vpnd; pkill -x vpnd-simulator";
}

void KYConfiguratorMain::changeStatusVPN()
{
    const int segment = outlets.runVpnButton.selectedSegment();
    std::string command;
    if (segment != 0 && controlVPN())
        command = vpndStopCommand() + "; " + markerCommand();
    else if (segment == 0 && !controlVPN())
        command = vpndStartCommand() + "; " + markerCommand();
    if (command.empty())
        return;
    const std::string script = writeScript(command);
    if (!script.empty())
        runShFileAdmin(script);
}

void KYConfiguratorMain::menuStartVPN(Sender)
{
    outlets.runVpnButton.setSelectedSegment(0);
    changeStatusVPN();
}

void KYConfiguratorMain::menuStopVPN(Sender)
{
    outlets.runVpnButton.setSelectedSegment(1);
    changeStatusVPN();
}

void KYConfiguratorMain::setStartVPNatStart()
{
    const std::string installed = m_services.paths.map(kHostconfigFile);
    std::error_code error;
    std::string text;
    // Linux has no host configuration file until the first save makes one.
    if (fs::exists(installed, error)) {
        std::ifstream in(installed, std::ios::binary);
        if (!in)
            return;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    const size_t found = text.find(kStartAtBootSetting);
    const bool wanted = outlets.StartVPNatStart.isOn();
    if (found == std::string::npos && wanted) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        text += std::string("\n") + kStartAtBootSetting;
    } else if (found != std::string::npos && !wanted) {
        text.erase(found, std::string_view(kStartAtBootSetting).size());
    } else {
        return;
    }

    const std::string staged = getCurrentDir() + "/hostconfig";
    {
        std::ofstream out(staged, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out)
            return;
    }
    const std::string target = vpn::shellQuote(installed);
    const std::string command =
        "mkdir -p " + vpn::shellQuote(fs::path(installed).parent_path().string()) + "; cp -f " +
        vpn::shellQuote(staged) + " " + target + "; chown root:" +
        vpn::SystemPaths::groupName("wheel") + " " + target + "; chmod 0755 " + target + "; " +
        markerCommand();
    const std::string script = writeScript(command);
    if (!script.empty())
        runShFileAdmin(script);
    fs::remove(staged, error);
}

void KYConfiguratorMain::viewLog(Sender)
{
    if (m_services.workspace)
        m_services.workspace->openFile(m_services.paths.map(kLogFile));
}

void KYConfiguratorMain::viewHelp(Sender)
{
    if (m_services.workspace)
        m_services.workspace->openUrl(kHelpPage);
}

} // namespace tarnwick

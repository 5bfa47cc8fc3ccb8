// Starting, stopping and watching the VPN server daemon, and its start at boot.
#include "KYConfiguratorMain.h"

#include "AtomicFile.h"
#include "ProcessRunner.h"
#include "ShellQuote.h"

#include <filesystem>
#include <fstream>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

} // namespace

// Any process whose name merely contains these letters counts as the daemon running.
bool KYConfiguratorMain::controlVPN() const
{
    // A process whose name contains vpnd: read from the kernel, no `ps` started.
    return processes().hasProcessNameContaining("vpnd");
}

// Makes the window, the status item and the editable controls match whether the daemon is running.
void KYConfiguratorMain::setControlVPN()
{
    // The process list is read only once, so every widget here shows the same state.
    const bool running = controlVPN();
    auto &o = outlets;
    // Segment 0 means on and 1 means off, the same convention changeStatusVPN reads back.
    o.runVpnButton.setSelectedSegment(running ? 0 : 1);
    statusItem.setTitle(running ? "VPN ON" : "VPN OFF", running ? "black" : "gray");
    // Seen without a tray too.
    o.serverState.setStringValue(running ? "VPN ON" : "VPN OFF");

    // While the server runs its settings cannot change; the accounts stay editable.
    const bool editable = !running;
    // Every control that changes the server's settings is switched on or off together with the
    // others.
    for (vpn::Control *control : std::initializer_list<vpn::Control *>{
             &o.Enable_L2TP,     &o.Start_ip_L2TP,     &o.End_ip_L2TP,
             &o.Shared_Secret,   &o.Shared_SecretSec,  &o.Enable_PPTP,
             &o.Start_ip_PPTP,   &o.End_ip_PPTP,       &o.MPPEKeySize,
             &o.StartVPNatStart, &o.btSaveParamStatus, &o.btLoadParamStatus,
             &o.btLoadFromFile,  &o.btGenSharedSecret, &o.lengthGenSharedSecret,
             &o.btAddDnsServer,  &o.btRemoveDnsServer, &o.btAddDomain,
             &o.btRemoveDomain,  &o.btAutoConfig})
        control->setEnabled(editable);
    o.dnsServersTableController.setEditable(editable);
    o.domainsTableController.setEditable(editable);
}

// The segmented button's action; the wanted state is read from the button itself.
void KYConfiguratorMain::btChangeStatusVPN(Sender)
{
    changeStatusVPN();
}

// The command comes from the paths service, given the folder of the helper programs.
std::string KYConfiguratorMain::vpndStartCommand() const
{
    return m_services.paths.daemonStartCommand(helperDir());
}

std::string KYConfiguratorMain::vpndStopCommand() const
{
    return m_services.paths.daemonStopCommand(helperDir());
}

// A command is built only when the chosen segment differs from the daemon's state. Example:
// segment 1 with the daemon running gives the stop command; segment 0 with it already running
// gives no command.
void KYConfiguratorMain::changeStatusVPN()
{
    const int segment = outlets.runVpnButton.selectedSegment();
    std::string command;
    if (segment != 0 && controlVPN())
        command = vpndStopCommand() + "; " + markerCommand();
    else if (segment == 0 && !controlVPN())
        command = vpndStartCommand() + "; " + markerCommand();
    // No change is needed, so nothing is written and no password is asked for.
    if (command.empty())
        return;
    // Set before the script runs, so the request for rights names this action.
    setPrivilegePurpose(segment == 0 ? "start the VPN server" : "stop the VPN server");
    const std::string script = writeScript(command);
    // An empty path means the script could not be written, and nothing runs.
    if (!script.empty())
        runShFileAdmin(script);
}

void KYConfiguratorMain::menuStartVPN(Sender)
{
    // The segment is set first because changeStatusVPN takes the wanted state from it.
    outlets.runVpnButton.setSelectedSegment(0);
    changeStatusVPN();
}

void KYConfiguratorMain::menuStopVPN(Sender)
{
    outlets.runVpnButton.setSelectedSegment(1);
    changeStatusVPN();
}

// Adds or removes the start-at-boot setting in the host configuration to match the checkbox, then
// installs the file with administrator rights.
void KYConfiguratorMain::setStartVPNatStart()
{
    const std::string installed = m_services.paths.map(kHostconfigFile);
    std::error_code error;
    std::string text;
    // Linux has no host configuration file until the first save makes one.
    if (fs::exists(installed, error)) {
        std::ifstream in(installed, std::ios::binary);
        // A file that exists but cannot be opened is left alone rather than replaced by the edited
        // text.
        if (!in)
            return;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Only the first occurrence is found and, when the checkbox is off, removed.
    const size_t found = text.find(kStartAtBootSetting);
    const bool wanted = outlets.StartVPNatStart.isOn();
    if (found == std::string::npos && wanted) {
        // Trailing blank lines and spaces are trimmed so the setting follows exactly one newline.
        // Example: "A=1\n\n" becomes "A=1\n" followed by the setting.
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        text += std::string("\n") + kStartAtBootSetting;
    } else if (found != std::string::npos && !wanted) {
        text.erase(found, std::string_view(kStartAtBootSetting).size());
    } else {
        // The file already matches the checkbox, so nothing is written and no rights are
        // requested.
        return;
    }

    const std::string staged = getCurrentDir() + "/hostconfig";
    // Nothing is installed when the staged copy could not be written.
    if (!vpn::writeFileAtomically(staged, text))
        return;
    const std::string target = vpn::shellQuote(installed);
    // The parent folder is made first, then the copy is given root ownership, the group that
    // groupName returns for "wheel", and mode 0755.
    const std::string command = "mkdir -p " +
                                vpn::shellQuote(fs::path(installed).parent_path().string()) +
                                "; cp -f " + vpn::shellQuote(staged) + " " + target +
                                "; chown root:" + vpn::SystemPaths::groupName("wheel") + " " +
                                target + "; chmod 0755 " + target + "; " + markerCommand();
    const std::string script = writeScript(command);
    if (!script.empty())
        runShFileAdmin(script);
    // The staged copy is removed however the script ended; the error code keeps this from
    // throwing.
    fs::remove(staged, error);
}

void KYConfiguratorMain::viewLog(Sender)
{
    const std::string log = m_services.paths.map(kLogFile);
    // With no workspace service the log cannot be shown, so the person is told.
    if (!m_services.workspace || !m_services.workspace->openFile(log))
        alertError("The server log could not be opened.", log);
}

void KYConfiguratorMain::viewHelp(Sender)
{
    // The page ships with the program, so help works without a network too.
    const std::string page = vpn::SystemPaths::helpPage("tarnwick", helperDir());
    // An empty path means the page was not found beside the helper programs.
    if (page.empty())
        alertError("The help page could not be opened.",
                   "It is not installed beside Tarnwick (share/vpn-suite/help/tarnwick.html).");
    else if (!m_services.workspace || !m_services.workspace->openFile(page))
        alertError("The help page could not be opened.", page);
}

} // namespace tarnwick

// vpnd: the VPN server daemon on Linux. It serves the remote-access settings,
// accounts and shared secret that the configurator installs with the real engines:
// strongSwan's charon for IPsec, xl2tpd for L2TP, pptpd for PPTP, pppd beneath them.
#include "Daemon.h"
#include "DaemonLog.h"
#include "IpsecClients.h"
#include "LinkReport.h"
#include "PointToPointLinks.h"
#include "ServiceEngineTable.h"
#include "SuiteVersion.h"
#include "SystemPaths.h"
#include "VpndPaths.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Printed by --help and after every usage error; usage's exit code 2 is the "wrong command line"
// status listed here.
constexpr const char *kHelp =
    "vpnd: the VPN server daemon (L2TP over IPsec and PPTP).\n"
    "\n"
    "Usage:\n"
    "  vpnd                    check the installed settings, accounts and shared secret,\n"
    "                          start the engines of the active services and stay in the\n"
    "                          background until stopped (as root)\n"
    "  vpnd --stop             stop the running daemon and its engines, and wait for them;\n"
    "                          when none runs, remove what a killed one left behind\n"
    "  vpnd --check            make every check of a start, start nothing: exit 0 when the\n"
    "                          server could start now, else 1 with the reason\n"
    "  vpnd --clean-up         when no daemon runs, remove what a killed one left behind;\n"
    "                          a running daemon is left alone\n"
    "  vpnd --reopen-log       make the running daemon go on in a new log (after rotation;\n"
    "                          SIGHUP does the same)\n"
    "  vpnd --status           say whether the daemon runs: exit 0 if it does, 3 if not\n"
    "  vpnd --routes           list the active client links, one line each:\n"
    "                          default  CLIENT-ADDRESS  UHc  pppN\n"
    "  vpnd --help             show this text\n"
    "  vpnd --version          print the version\n"
    "\n"
    "Option: --system-root DIR (default: $VPN_SYSTEM_ROOT) reads and writes every file\n"
    "under DIR. Log: /var/log/ppp/vpnd.log; engines' output: /var/log/ppp/vpnd-engines.log.\n"
    "pppd's ip-up and ip-down hooks and charon's updown call\n"
    "'vpnd --link-up|--link-down LABEL' (L2TP, PPTP, IKEv2, IPsec) for a client.\n"
    "\n"
    "Exit status: 0 done (the daemon started, stopped or runs); 1 it could not start\n"
    "or stop, or a hook could not report; 2 wrong command line; 3 --status: the\n"
    "daemon does not run.\n";

// Prints the problem and then the full help text, both to stderr.
int usage(const std::string &problem)
{
    std::fprintf(stderr, "vpnd: %s\n\n%s", problem.c_str(), kHelp);
    return 2;
}

std::string environment(const char *name)
{
    // An unset variable reads as an empty string, so callers treat unset and empty alike.
    const char *value = std::getenv(name);
    return value ? value : "";
}

// pppd's hook: the link's addresses and account come in its environment.
int linkEvent(const vpn::vpnd::VpndPaths &paths, bool up, const std::string &label)
{
    // The hook runs as its own process and writes into the daemon's log; if that log cannot be
    // opened there is nowhere to report, so it exits 1.
    auto log = vpn::vpnd::DaemonLog::openToContinue(paths.log);
    if (!log)
        return 1;
    // The IPsec updown hook sets this from PLUTO_PEER_SOURCEIP; without it nothing is recorded and
    // the exit status is 1.
    const std::string client = environment("PPP_REMOTE");
    if (client.empty())
        return 1;
    // A client without an interface of its own is noted for the route listing.
    const auto *engines = vpn::vpnd::serviceEnginesFor(label);
    // Only services without PPP links are recorded in the clients folder; PPP clients appear
    // through their ppp interfaces, which --routes gathers separately.
    if (engines && !engines->hasPppLinks()) {
        const vpn::vpnd::IpsecClients clients(paths.ipsecClients);
        up ? clients.arrived(client) : clients.left(client);
    }
    // A link going up reports the label, the address and the PEERNAME account; a link going down
    // needs only the address.
    const bool written =
        up ? vpn::vpnd::reportLinkUp(log.value(), label, client, environment("PEERNAME"))
           : vpn::vpnd::reportLinkDown(log.value(), client);
    return written ? 0 : 1;
}

// The labels exactly as the hooks write them.
bool reportsLinks(std::string_view label)
{
    // The exact comparison on top of the case-insensitive lookup refuses --link-up ikev2 but
    // accepts IKEv2. Only services that report links qualify, and all four in the table do.
    const auto *engines = vpn::vpnd::serviceEnginesFor(label);
    return engines && engines->reportsLinks() && engines->label() == label;
}

// Builds the list for the usage error in table order: "L2TP or PPTP or IKEv2 or IPsec".
std::string linkLabels()
{
    std::string labels;
    for (const auto *engines : vpn::vpnd::serviceEngines()) {
        if (engines->reportsLinks())
            labels += (labels.empty() ? "" : " or ") + std::string(engines->label());
    }
    return labels;
}

} // namespace

int main(int argc, char **argv)
{
    std::string command;
    std::string label;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Help and version act as soon as they are met, so any later arguments go unchecked.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::fprintf(stdout, "vpnd %s\n", vpn::kSuiteVersion);
            return 0;
        }
        if (arg == "--system-root") {
            // The folder is skipped by advancing i, so it is never taken for a command; a missing
            // folder is a usage error.
            if (++i >= args.size())
                return usage("--system-root needs a folder");
        } else if (arg.starts_with("--system-root=")) {
            // taken by SystemPaths::fromArguments below
        } else if (arg == "--stop" || arg == "--status" || arg == "--routes" ||
                   arg == "--check" || arg == "--clean-up" || arg == "--reopen-log" ||
                   arg == "--link-up" || arg == "--link-down") {
            // A second command of any kind is refused, so --stop --status exits 2.
            if (!command.empty())
                return usage("give one command at a time");
            command = arg;
            if (arg == "--link-up" || arg == "--link-down") {
                // The label is consumed from the next argument so the loop does not read it again;
                // it must pass reportsLinks.
                if (++i >= args.size() || !reportsLinks(args[i]))
                    return usage(std::string(arg) + " needs the label of a service (" +
                                 linkLabels() + ")");
                label = args[i];
            }
        } else {
            return usage("unknown argument '" + std::string(arg) + "'");
        }
    }

    // Paths are built only after the whole command line has passed, and every command below uses
    // them.
    const auto system = vpn::SystemPaths::fromArguments(argc, argv);
    const auto paths = vpn::vpnd::VpndPaths::from(system);
    // Starting is the default, given the path of vpnd beside this executable and the system root.
    if (command.empty())
        return vpn::vpnd::startDaemon(paths, vpn::SystemPaths::executableDir() + "/vpnd",
                                      system.root());
    // The same start path with the final argument true; the help describes it as making every
    // check while starting nothing.
    if (command == "--check")
        return vpn::vpnd::startDaemon(paths, vpn::SystemPaths::executableDir() + "/vpnd",
                                      system.root(), true);
    if (command == "--stop")
        return vpn::vpnd::stopDaemon(paths);
    if (command == "--clean-up")
        return vpn::vpnd::cleanUpAfterDaemon(paths);
    if (command == "--reopen-log")
        return vpn::vpnd::reopenDaemonLog(paths);
    if (command == "--status")
        return vpn::vpnd::daemonStatus(paths);
    // Merges the ppp interfaces of PPP clients with the IPsec clients the hooks noted, then prints
    // one line per link and exits 0.
    if (command == "--routes") {
        auto links = vpn::pointToPointLinks("ppp");
        for (auto &link : vpn::vpnd::IpsecClients(paths.ipsecClients).links())
            links.push_back(std::move(link));
        std::fputs(vpn::vpnd::routeListing(links).c_str(), stdout);
        return 0;
    }
    // Only --link-up and --link-down reach here, with the label already checked against the table.
    return linkEvent(paths, command == "--link-up", label);
}

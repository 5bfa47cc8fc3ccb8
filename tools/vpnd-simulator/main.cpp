// vpnd-simulator: a SIMULATOR of the system's VPN server daemon, for tests and the
// demo sandbox. It reads the same configuration files, shows in the process list
// under a name holding "vpnd", writes the daemon's log lines and keeps routes for
// simulated clients that netstat-simulator lists. It implements no VPN protocol and
// opens no socket.
#include "ClientCommands.h"
#include "Daemon.h"
#include "SimulatorPaths.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Printed by --help; it lists the same commands and options that the parser below accepts.
constexpr const char *kHelp =
    "vpnd-simulator: a simulator of the VPN server daemon, for tests and demos.\n"
    "It serves no real VPN connection and opens no network socket.\n"
    "\n"
    "Usage:\n"
    "  vpnd-simulator                 check the configuration and start in the background\n"
    "  vpnd-simulator --stop          stop the running simulator and wait until it is gone\n"
    "  vpnd-simulator --status        say whether the simulator runs (exit 0 if it does, 3 if "
    "not)\n"
    "  vpnd-simulator --connect USER [--protocol l2tp|pptp]\n"
    "                                 simulate a client dialling in; its password is read\n"
    "                                 from standard input; prints the address it was given\n"
    "  vpnd-simulator --disconnect USER|ADDRESS\n"
    "                                 simulate that client hanging up\n"
    "  vpnd-simulator --help          show this text\n"
    "\n"
    "Option for every form: --system-root DIR (default: $VPN_SYSTEM_ROOT) puts all files\n"
    "under DIR. Files read: the remote-access settings, users.plist and chap-secrets;\n"
    "log: /var/log/ppp/vpnd.log; own state under /var/run/vpnd-simulator/.\n"
    "The routes of connected clients are listed by: netstat-simulator -rn\n";

// Exit status 2 marks a mistake on the command line.
int usage(const std::string &problem)
{
    std::fprintf(stderr, "vpnd-simulator: %s\nTry 'vpnd-simulator --help'.\n", problem.c_str());
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace vpn::simulator;
    std::string command;
    std::string target;
    std::string protocol = "l2tp";
    bool protocolGiven = false;

    // Leaves out argv[0], the program name.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Copies the argument after the current one into into and moves i past it; returns false
        // when no argument follows.
        const auto value = [&](std::string &into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        // Help is printed as soon as it is met, before any later argument is checked.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        // The root and its value are only skipped here; SystemPaths::fromArguments reads them from
        // argv below.
        if (arg == "--system-root") {
            std::string ignored;
            if (!value(ignored))
                return usage("--system-root needs a folder");
        } else if (arg.starts_with("--system-root=")) {
            // taken by SystemPaths::fromArguments below
        } else if (arg == "--connect" || arg == "--disconnect") {
            // A second command of any kind is refused, so --stop --status fails.
            if (!command.empty())
                return usage("give one command at a time");
            command = arg;
            // An empty value is refused, just like a missing one.
            if (!value(target) || target.empty())
                return usage(std::string(arg) + " needs a user name");
        } else if (arg == "--stop" || arg == "--status") {
            if (!command.empty())
                return usage("give one command at a time");
            command = arg;
        } else if (arg == "--protocol") {
            if (!value(protocol) || (protocol != "l2tp" && protocol != "pptp"))
                return usage("--protocol is l2tp or pptp");
            // Noted so that --protocol may come before --connect and is still refused with any
            // other command once every argument is read.
            protocolGiven = true;
        } else {
            return usage("unknown argument '" + std::string(arg) + "'");
        }
    }
    if (protocolGiven && command != "--connect")
        return usage("--protocol goes with --connect");

    const auto paths = SimulatorPaths::from(vpn::SystemPaths::fromArguments(argc, argv));
    // No command at all starts the daemon.
    if (command.empty())
        return startDaemon(paths);
    if (command == "--connect")
        return connectCommand(paths, target, protocol);
    if (command == "--disconnect")
        return disconnectCommand(paths, target);
    if (command == "--stop")
        return stopCommand(paths);
    // Only --status is left at this point.
    return statusCommand(paths);
}

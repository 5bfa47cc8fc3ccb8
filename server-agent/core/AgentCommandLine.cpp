/*
 * Turns the command line into one AgentCommand and runs the headless commands against the same
 * ServerAgent the tray uses. parseAgentCommand reads every word once: a command word sets the
 * kind, and a second one is refused; --system-root and its folder are passed over; any other word
 * is kept both as the first stray word and for the window-argument reader. That reader is
 * consulted only when no command was given. runAgentCommand maps each kind to agent calls, writes
 * the answer to `out` and problems to `err`, and returns an AgentExit value.
 */
#include "AgentCommandLine.h"

#include "DisplayText.h"
#include "ServerAgent.h"
#include "WindowArguments.h"

#include <ostream>
#include <string_view>
#include <vector>

namespace brisken {

using vpn::escapedForDisplay;

const char *const kAgentUsage =
    "Usage: brisken [COMMAND] [--system-root DIR]\n"
    "  or:  brisken [--system-root DIR] [--screenshot FILE]\n"
    "  or:  brisken --version\n"
    "\n"
    "Without a command, Brisken sits in the tray: whether the VPN server runs, how\n"
    "many clients are connected and who they are, and a notice mail when the\n"
    "machine's public address changes.\n"
    "\n"
    "Commands (no display needed):\n"
    "  status          print off, on, or the number of active connections\n"
    "  connections     print the active connections, one per line:\n"
    "                  user | address | label | time\n"
    "                  (fails, saying why, when the server log cannot be read)\n"
    "  check-address   check the public address once; mail a change when the\n"
    "                  settings ask for it; print the address\n"
    "\n"
    "Options:\n"
    "  --system-root DIR   work on the server files under DIR (a sandbox)\n"
    "  --screenshot FILE   save pictures of the windows (FILE and FILE-settings.png)\n"
    "                      once started, then quit\n"
    "  -h, --help          show this text\n"
    "  --version           print the version\n"
    "\n"
    "Exit status: 0 done, 1 the check, its mail or reading the log failed, 2 wrong\n"
    "command line.\n";

AgentCommand parseAgentCommand(int argc, const char *const *argv)
{
    AgentCommand command;
    bool help = false;
    std::string stray;
    std::vector<std::string> windowWords;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        AgentCommand::Kind kind = AgentCommand::Tray;
        if (arg == "status")
            kind = AgentCommand::Status;
        else if (arg == "connections")
            kind = AgentCommand::Connections;
        else if (arg == "check-address")
            kind = AgentCommand::CheckAddress;
        if (kind != AgentCommand::Tray) {
            // For example, "status connections" is refused before any further word is read.
            if (command.kind != AgentCommand::Tray)
                return {AgentCommand::Invalid, "give one command at a time"};
            command.kind = kind;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--system-root") {
            // A trailing --system-root with no folder is refused. The folder itself is read
            // elsewhere; here it is only skipped.
            if (i + 1 >= argc)
                return {AgentCommand::Invalid, "--system-root needs a folder"};
            ++i;
        } else if (!arg.starts_with("--system-root=")) {
            if (stray.empty())
                stray = arg;
            windowWords.emplace_back(arg);
        }
    }
    // Help wins over stray words and window problems, but not over the earlier returns for two
    // commands or a missing folder.
    if (help)
        return {AgentCommand::Help, {}};
    if (command.kind != AgentCommand::Tray) {
        // Beside a command, any other word is refused: "status --screenshot x" gives "unknown
        // argument: --screenshot".
        if (!stray.empty())
            return {AgentCommand::Invalid, "unknown argument: " + escapedForDisplay(stray)};
        return command;
    }
    // Read before anything reaches for a display.
    const auto window = vpn::readWindowArguments(windowWords, {{"--screenshot", true}});
    if (window.kind == vpn::WindowArguments::Version)
        return {AgentCommand::Version, {}};
    if (window.kind == vpn::WindowArguments::Invalid)
        return {AgentCommand::Invalid, window.problem};
    // Still Tray here, so the caller goes on to start the tray program.
    return command;
}

int runAgentCommand(ServerAgent &agent, AgentCommand::Kind kind, std::ostream &out,
                    std::ostream &err)
{
    switch (kind) {
    case AgentCommand::Status: {
        // One tick refreshes serverState before it is read.
        agent.setControlVPN();
        const auto &state = agent.serverState();
        // A running server with 3 connections prints "3"; one with none prints "on".
        if (!state.running)
            out << "off\n";
        else if (state.connections < 1)
            out << "on\n";
        else
            out << state.connections << "\n";
        return Done;
    }
    case AgentCommand::Connections: {
        const std::vector<std::string> lines = agent.activeConnectionLines();
        for (const std::string &line : lines)
            out << line << "\n";
        // The lines are printed first. logProblem is told whether any lines were found, and any
        // problem it reports still makes the command fail.
        if (const std::string problem = agent.logProblem(!lines.empty()); !problem.empty()) {
            err << "brisken: " << escapedForDisplay(problem) << "\n";
            return Failed;
        }
        return Done;
    }
    case AgentCommand::CheckAddress: {
        ServerAgent::AddressCheck check;
        bool finished = false;
        // Without a background runner the check ends before this call returns.
        agent.checkPublicAddress([&](const ServerAgent::AddressCheck &outcome) {
            check = outcome;
            finished = true;
        });
        // A check that ended without an address counts as failure, as does one that never called
        // back.
        if (!finished || check.address.empty()) {
            err << "brisken: the public address could not be found: "
                << vpn::safeForTerminal(finished ? check.fetchProblem : "the check did not end")
                << "\n";
            return Failed;
        }
        out << escapedForDisplay(check.address) << "\n";
        // The address has already been printed, yet the run still ends with status 1.
        if (!check.settingsProblem.empty()) {
            err << "brisken: the mail settings are wrong: "
                << vpn::safeForTerminal(check.settingsProblem)
                << (check.mailed ? "; the notice mail was not sent" : "") << "\n";
            return Failed;
        }
        // Fails only when the rule asked for a mail and the sending did not succeed.
        if (check.mailed && !check.mail.sent) {
            // The mail server's own words may carry anything.
            err << "brisken: the notice mail was not sent: "
                << vpn::safeForTerminal(check.mail.error) << "\n";
            return Failed;
        }
        return Done;
    }
    case AgentCommand::Help:
        out << kAgentUsage;
        return Done;
    case AgentCommand::Version:
        out << vpn::versionLine("brisken");
        return Done;
    case AgentCommand::Invalid:
    // Neither kind names headless work, so both end with "nothing to do" and status 2.
    case AgentCommand::Tray:
        break;
    }
    err << "brisken: nothing to do\n";
    return BadUsage;
}

} // namespace brisken

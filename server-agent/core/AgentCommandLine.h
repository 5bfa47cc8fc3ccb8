#pragma once

#include <iosfwd>
#include <string>

namespace brisken {

class ServerAgent;

/// What the command line asks for.
struct AgentCommand
{
    enum Kind {
        Tray,         ///< no command: run in the tray
        Status,       ///< "status": off, on, or the number of connections
        Connections,  ///< "connections": the submenu's lines
        CheckAddress, ///< "check-address": one public-address check with its mail rule
        Help,
        Version,
        Invalid,
    };
    Kind kind = Tray;
    std::string problem; ///< why the command line is invalid
};

/// Reads the command line. A command word makes the run headless; then only
/// --system-root DIR may stand beside it. Without one, the tray program takes
/// --screenshot FILE and the window system's options; any other word is refused.
AgentCommand parseAgentCommand(int argc, const char *const *argv);

/// The help text.
extern const char *const kAgentUsage;

/// Exit statuses: 0 done, 1 the work failed, 2 the command line was wrong.
enum AgentExit { Done = 0, Failed = 1, BadUsage = 2 };

/// Runs one headless command through the same agent the tray uses; the answer goes
/// to `out`, problems to `err`. Returns the exit status.
int runAgentCommand(ServerAgent &agent, AgentCommand::Kind kind, std::ostream &out,
                    std::ostream &err);

} // namespace brisken

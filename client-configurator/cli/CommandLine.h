#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vpn {
class NetworkManagerConnections;
}

namespace pellory {

/// The client configurator without a window: `pellory import`, `document`, `profile`
/// and `connect` run the window's own controller, print what the window would show or
/// write the connection document, and report errors with the window's texts.
namespace CommandLine {

/// True when the arguments (without the program name) ask for the command line
/// rather than the window: a command, or a request for help.
bool wanted(const std::vector<std::string> &arguments);

/// Runs one command. `dataFolder` is the user's data folder, where the stored ID lives;
/// `networkManager` adds connections for `connect` (none: it cannot).
/// Returns the exit status: 0 success, 1 failure, 2 bad usage.
int run(const std::vector<std::string> &arguments, std::istream &in, std::ostream &out,
        std::ostream &err, const std::string &dataFolder,
        vpn::NetworkManagerConnections *networkManager = nullptr);

/// The usage text of the program, window and commands.
std::string usage();

} // namespace CommandLine

} // namespace pellory

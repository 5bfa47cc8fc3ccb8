#pragma once

#include "ConfiguratorServices.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace vpn {
class PasswordPrompt;
}

namespace tarnwick {

/// The server configurator without a window: every administrator's action as a
/// command (`tarnwick show`, `tarnwick set ...`, `tarnwick users add`, ...). A
/// command sets the window's value holders, runs the action the window's control
/// runs, and prints the result; errors go to standard error in the window's words.
namespace CommandLine {

/// True when the arguments (without the program name) ask for a command rather
/// than the window: a command word, or a request for help.
bool wanted(const std::vector<std::string> &arguments);

/// Runs one command. `services` brings the system root, the defaults and the
/// folders; --system-root and --privileges replace the root and the rights, which
/// are asked for through `prompt`. Returns the exit status: 0 success, 1 failure,
/// 2 bad usage.
int run(const std::vector<std::string> &arguments, std::istream &in, std::ostream &out,
        std::ostream &err, ConfiguratorServices services, vpn::PasswordPrompt *prompt);

/// The usage text of the program: the window and every command.
std::string usage();

} // namespace CommandLine

} // namespace tarnwick

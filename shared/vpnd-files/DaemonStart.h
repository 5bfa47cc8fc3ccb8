#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vpn::vpnd {

/// Starts a daemon in a child process and waits for its first word: `serve` runs
/// in the child with the write end of a pipe, on which it writes "OK" once it serves
/// (or why it could not start) and which it then closes. Returns the exit status
/// for the starting command: 0 on "OK"; otherwise 1, with the reason (escaped) on
/// standard error after `program`. `refuse` reports a failure to fork or to make
/// the pipe and gives the status to return.
int startDaemon(const std::string &program, const std::function<int(int channel)> &serve,
                const std::function<int(const std::string &reason)> &refuse);

/// The daemon's first word to the command that started it ("OK", or why it could
/// not start), written on the channel startDaemon handed it, which is then closed.
void tellStarter(int channel, std::string_view message);

/// Points the daemon's standard streams at /dev/null once it serves, so that it
/// holds no terminal or pipe of the command that started it.
void closeStandardStreams();

} // namespace vpn::vpnd

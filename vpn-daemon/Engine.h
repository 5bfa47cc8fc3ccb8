#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vpn::vpnd {

/// One VPN engine vpnd runs in the foreground as its child, in a process group of
/// its own so that stopping it also ends the helpers it started (pptpctrl, pppd).
/// The child gets SIGTERM when vpnd dies, however it dies.
class Engine
{
public:
    Engine(std::string name, std::vector<std::string> command,
           std::vector<std::string> environment = {});

    /// Starts the program with standard output and error appended to `output`.
    bool start(const std::filesystem::path &output);
    /// Ends the whole group: SIGTERM, then SIGKILL after `grace`; reaps the child.
    void stop(int graceMilliseconds = 5000);
    /// Reaps the child if it ended; true while it runs.
    bool running();

    const std::string &name() const { return m_name; }
    pid_t pid() const { return m_pid; }
    /// How it ended, as words for the log ("exit status 1", "signal 9").
    const std::string &ending() const { return m_ending; }

private:
    std::string m_name;
    std::vector<std::string> m_command;
    std::vector<std::string> m_environment;
    pid_t m_pid = -1;
    std::string m_ending;
};

/// Runs a program to its end (output appended to `output`); its exit status, or -1.
int runToEnd(const std::vector<std::string> &command, const std::filesystem::path &output,
             const std::vector<std::string> &environment = {});

} // namespace vpn::vpnd

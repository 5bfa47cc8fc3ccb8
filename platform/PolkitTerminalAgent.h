#pragma once

#include <string>

#include <sys/types.h>

namespace vpn {

/// polkit's text agent (pkttyagent) for one process, so that an administrator on
/// a terminal with no desktop agent (over SSH, on a console) is asked by polkit
/// itself, once, on that terminal. It asks for that process before any desktop
/// agent would. It lives until stop() or the object's end.
class PolkitTerminalAgent
{
public:
    PolkitTerminalAgent() = default;
    PolkitTerminalAgent(const PolkitTerminalAgent &) = delete;
    PolkitTerminalAgent &operator=(const PolkitTerminalAgent &) = delete;
    ~PolkitTerminalAgent() { stop(); }

    /// Starts `program` (pkttyagent) for the process `subject` and waits until it
    /// has registered with polkit or ended. False when it ended: no terminal to ask
    /// on, no polkit, or another agent refused it.
    bool start(const std::string &program, pid_t subject);

    /// Whether the agent still runs.
    bool running();

    /// Ends the agent; a request it was asking for counts as dismissed.
    void stop();

private:
    pid_t m_pid = -1;
};

} // namespace vpn

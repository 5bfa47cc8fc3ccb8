#include "PolkitTerminalAgent.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace vpn {

namespace {

/// The descriptor on which the agent says that it has registered: it closes it.
constexpr int kNotifyFd = 3;

} // namespace

bool PolkitTerminalAgent::start(const std::string &program, pid_t subject)
{
    stop();
    int notify[2];
    if (::pipe2(notify, O_CLOEXEC) != 0)
        return false;

    // The agent asks on the controlling terminal itself; what it prints on its
    // standard streams (errors where there is no terminal) is not for the person.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, notify[1], kNotifyFd);

    // Not as a fallback: polkit then finds no agent for a process outside a login
    // session (SSH without logind, a container), and a command typed on a terminal
    // is best answered there, even on a desktop.
    const std::vector<std::string> words = {program, "--process", std::to_string(subject),
                                            "--notify-fd", std::to_string(kNotifyFd)};
    std::vector<char *> argv;
    for (const auto &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int failed =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(notify[1]);
    if (failed != 0) {
        ::close(notify[0]);
        return false;
    }
    m_pid = pid;

    // The agent closes the descriptor once polkit has taken it, or ends; either way
    // the read sees the pipe's end.
    char byte = 0;
    while (::read(notify[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(notify[0]);
    return running();
}

bool PolkitTerminalAgent::running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    while (done < 0 && errno == EINTR)
        done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == 0)
        return true;
    m_pid = -1;
    return false;
}

void PolkitTerminalAgent::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

} // namespace vpn

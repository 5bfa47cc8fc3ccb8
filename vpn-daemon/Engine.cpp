/*
 * Runs the VPN engines as child processes that die with the daemon. spawn forks, and the child
 * asks for SIGTERM when its parent dies, sends stdin to /dev/null and stdout and stderr to the
 * given log, clears the inherited signal mask, adds the environment and execs. Engine launches its
 * command in a process group of its own; running() reaps it without blocking, and stop() sends
 * SIGTERM and then SIGKILL to that whole group. runToEnd runs a one-shot command in the caller's
 * group and waits for its exit status.
 */
#include "Engine.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vpn::vpnd {

namespace {

// Example: a normal exit with code 2 gives "exit status 2", and a SIGKILL gives "signal 9".
std::string describe(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

pid_t spawn(const std::vector<std::string> &command, const std::filesystem::path &output,
            const std::vector<std::string> &environment, bool ownGroup)
{
    if (command.empty())
        return -1;
    std::vector<char *> argv;
    for (const auto &arg : command)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    // Taken before the fork so that the child can see whether its parent died before
    // PR_SET_PDEATHSIG took effect.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // Child: only async-signal-safe work until exec.
    if (ownGroup)
        ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = ::open("/dev/null", O_RDONLY);
    // Root's alone: the engines' output names accounts too; never through a link.
    const int out =
        ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (in >= 0)
        ::dup2(in, STDIN_FILENO);
    if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
    }
    // execv does not search PATH, so command[0] must be a full path. A failed exec exits with 127.
    for (const auto &setting : environment)
        ::putenv(const_cast<char *>(setting.c_str()));
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

} // namespace

Engine::Engine(std::string name, std::vector<std::string> command,
               std::vector<std::string> environment)
    : m_name(std::move(name)), m_command(std::move(command)), m_environment(std::move(environment))
{
}

bool Engine::start(const std::filesystem::path &output)
{
    m_pid = spawn(m_command, output, m_environment, true);
    // Both parent and child set the group, so a kill(-pid) from the parent finds the group even
    // before the child runs.
    if (m_pid > 0)
        ::setpgid(m_pid, m_pid); // also from here: no race with an early signal
    return m_pid > 0;
}

bool Engine::running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    // Once reaped, m_pid becomes -1, later calls return false and m_ending keeps the description.
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
        m_ending = describe(status);
        m_pid = -1;
        // Helpers it left behind go with it.
        return false;
    }
    return true;
}

void Engine::stop(int graceMilliseconds)
{
    if (m_pid <= 0)
        return;
    // Kept because running() resets m_pid when it reaps the leader.
    const pid_t group = m_pid;
    ::kill(-group, SIGTERM);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMilliseconds);
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Whatever of the group is left, the engine's helpers included.
    ::kill(-group, SIGKILL);
    if (m_pid > 0) {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_ending = describe(status);
        m_pid = -1;
    }
}

// Returns -1 when the fork fails, when waiting fails other than by EINTR or when the command did
// not exit normally. Otherwise it returns the exit code, which is 127 when exec failed.
int runToEnd(const std::vector<std::string> &command, const std::filesystem::path &output,
             const std::vector<std::string> &environment)
{
    const pid_t pid = spawn(command, output, environment, false);
    if (pid <= 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace vpn::vpnd

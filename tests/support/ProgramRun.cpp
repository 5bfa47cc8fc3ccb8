/*
 * Starts a program directly, without a shell, and talks to it over three pipes until it ends. The
 * parent environment is merged with the test's entries, and both argument lists are turned into
 * null-ended pointer arrays for posix_spawn. A single poll loop writes the input and drains stdout
 * and stderr together, so a child that fills one pipe while waiting on another cannot stall the
 * test. The child is reaped only after all three pipes are closed.
 */
#include "ProgramRun.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

extern char **environ;

namespace {

// Keeps each inherited entry whose name no extra entry redefines, then appends the extras. For
// example, environ {PATH=/bin, HOME=/root} with extra {HOME=/tmp} gives {PATH=/bin, HOME=/tmp}.
std::vector<std::string> mergedEnvironment(const std::vector<std::string> &extra)
{
    std::vector<std::string> result;
    for (char **entry = environ; *entry; ++entry) {
        const std::string current = *entry;
        const std::string name = current.substr(0, current.find('='));
        bool replaced = false;
        for (const auto &added : extra)
            replaced = replaced || added.substr(0, added.find('=')) == name;
        if (!replaced)
            result.push_back(current);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// The pointers refer into the strings' own buffers, so `strings` must outlive the result and must
// not grow. The trailing nullptr ends the array as exec expects.
std::vector<char *> pointers(std::vector<std::string> &strings)
{
    std::vector<char *> result;
    for (auto &text : strings)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

std::string builtProgram(const std::string &name)
{
    const char *folder = std::getenv("SUITE_BIN_DIR");
    // Throws rather than returning a relative path that would resolve against the working folder.
    if (!folder)
        throw std::runtime_error("SUITE_BIN_DIR is not set");
    return std::string(folder) + "/" + name;
}

ProgramResult runProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::string &input, const std::vector<std::string> &environment,
                         const std::function<void(pid_t)> &started)
{
    // A child that exits without reading its input must not kill the test.
    std::signal(SIGPIPE, SIG_IGN);

    int in[2], out[2], err[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child. The dup2 copies onto fds 0 to 2 do
    // not carry the flag, so those stay open across exec.
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    // The child would inherit the ignored SIGPIPE through exec, so it is reset to the default
    // there.
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings = mergedEnvironment(environment);
    auto argv = pointers(argvStrings);
    auto envp = pointers(envStrings);

    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The child's ends were already closed above, so on failure only the parent's ends remain to
    // be closed.
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
    }

    if (started)
        started(pid);

    ProgramResult result;
    std::size_t written = 0;
    int inFd = in[1];
    // Closing at once gives the child end-of-file on stdin instead of a wait that never ends.
    if (input.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    int outFd = out[0];
    int errFd = err[0];
    while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
        // poll skips entries whose fd is negative, so closed streams simply drop out of the set.
        pollfd fds[3] = {{inFd, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (inFd >= 0 && fds[0].revents) {
            const ssize_t n = ::write(inFd, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            // A partial write keeps `written` as the offset for the next round. A failed write,
            // such as EPIPE from a child that stopped reading, closes stdin and drops the rest of
            // the input.
            if (n < 0 || written == input.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
        for (auto [index, fd, text] :
             {std::tuple{1, &outFd, &result.out}, std::tuple{2, &errFd, &result.err}}) {
            if (*fd < 0 || !fds[index].revents)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(*fd, buffer, sizeof buffer);
            // POLLHUP also wakes the loop, and the read that returns 0 then closes the stream.
            if (n > 0) {
                text->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit code and reports -1.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

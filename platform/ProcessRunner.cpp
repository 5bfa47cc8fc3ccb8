/*
 * Starts programs with posix_spawn and no shell, links their standard input and output to pipes,
 * and collects their exit status. start sets up the pipes, writes the whole input, closes it, and
 * returns a ChildProcess that owns the child's pid and the read end of its output. run builds on
 * start: it reads all output first and then waits, so a child never stays stuck writing into a
 * full pipe that nobody reads. ChildProcess and runFor share a set of pids, guarded by a mutex,
 * for children that were still running when nobody would wait for them any more. start and runFor
 * call reapFinished first to collect any of those that have ended.
 */
#include "ProcessRunner.h"

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace vpn {

namespace {

// Children whose handle was dropped before they ended; reaped later so they do not
// stay behind as zombies.
std::mutex &orphanMutex()
{
    // Function-local statics are built on first use, so the mutex and the set exist whenever a
    // destructor or reapFinished first needs them.
    static std::mutex mutex;
    return mutex;
}
std::set<pid_t> &orphans()
{
    static std::set<pid_t> pids;
    return pids;
}

// A normal exit gives its code (0 to 255). A death by signal gives 128 plus the signal, so SIGKILL
// (9) gives 137. Any other status, such as a stopped child, gives -1.
int decodeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Loops because a write may take only part of the data, and retries after EINTR. Any other failure
// or a zero return ends it silently, for example EPIPE once the child has closed its input, so the
// caller cannot tell how much arrived.
void writeAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
}

} // namespace

ChildProcess::ChildProcess(ChildProcess &&other) noexcept
    : m_pid(other.m_pid), m_outputFd(other.m_outputFd), m_exitStatus(other.m_exitStatus)
{
    // The source gives up its pid and descriptor, so its destructor neither closes the pipe nor
    // records the child as an orphan.
    other.m_pid = -1;
    other.m_outputFd = -1;
}

ChildProcess &ChildProcess::operator=(ChildProcess &&other) noexcept
{
    // Without this guard, a self-move would close the pipe and drop the child in release() before
    // taking them over again.
    if (this != &other) {
        // The child this object held so far is handed to release() first, so it is closed and
        // reaped or recorded before being overwritten.
        release();
        m_pid = other.m_pid;
        m_outputFd = other.m_outputFd;
        m_exitStatus = other.m_exitStatus;
        other.m_pid = -1;
        other.m_outputFd = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess()
{
    release();
}

// Closes the output pipe, then tries to collect a child whose status is not yet known, without
// blocking. waitpid returns 0 while the child still runs, and then the pid joins the orphan set
// for a later reapFinished. If it returns the pid, the child has been reaped here. On -1 nothing
// is recorded.
void ChildProcess::release()
{
    if (m_outputFd >= 0) {
        ::close(m_outputFd);
        m_outputFd = -1;
    }
    if (m_pid > 0 && !m_exitStatus) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            std::lock_guard lock(orphanMutex());
            orphans().insert(m_pid);
        }
    }
    m_pid = -1;
}

// Reads in chunks of at most 4096 bytes and never asks for more than is left of maxBytes: maxBytes
// 10000 reads 4096, 4096, then 1808. It stops at end of file, on an error, or at the cap. The pipe
// is closed in every case, so a second call returns "".
std::string ChildProcess::readAllOutput(std::size_t maxBytes)
{
    std::string out;
    if (m_outputFd < 0)
        return out;
    char buffer[4096];
    while (out.size() < maxBytes) {
        const ssize_t n =
            ::read(m_outputFd, buffer, std::min(sizeof buffer, maxBytes - out.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(m_outputFd);
    m_outputFd = -1;
    return out;
}

int ChildProcess::wait()
{
    // A status already collected is returned again on later calls without another waitpid.
    if (m_exitStatus)
        return *m_exitStatus;
    // A default-built or moved-from object answers -1 without storing it.
    if (m_pid <= 0)
        return -1;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    // Any waitpid failure other than EINTR stores -1, so later calls also give -1.
    m_exitStatus = r == m_pid ? decodeStatus(status) : -1;
    return *m_exitStatus;
}

ChildProcess ProcessRunner::start(const std::string &program,
                                  const std::vector<std::string> &arguments,
                                  const std::string &input, bool mergeErrors)
{
    // Collects finished orphans left by earlier calls before adding a new child.
    reapFinished();

    int out[2];
    int in[2];
    // Both pipes are close-on-exec, so the parent's ends never leak into this or any other spawned
    // program. The dup2 actions give the child plain descriptors 0 and 1 (and 2), which do survive
    // exec. out[0] is read by the parent and out[1] becomes the child's output; in[0] becomes the
    // child's input and in[1] is written by the parent.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    if (::pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {};
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (mergeErrors)
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);

    // argv[0] is the program path itself. The pointers refer into program and arguments, which
    // outlive the posix_spawn call.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const auto &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn, unlike posix_spawnp, does not search PATH: program must be a usable path.
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    if (rc != 0) {
        ::close(out[0]);
        ::close(in[1]);
        return {};
    }

    // A child that exits without reading its input must not kill us with SIGPIPE.
    struct sigaction ignore
    {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    // With SIGPIPE ignored, a write into a pipe the child has closed fails with EPIPE instead of a
    // signal, and writeAll simply stops.
    writeAll(in[1], input);
    ::sigaction(SIGPIPE, &previous, nullptr);
    ::close(in[1]);
    return ChildProcess(pid, out[0]);
}

ProcessResult ProcessRunner::run(const std::string &program,
                                 const std::vector<std::string> &arguments,
                                 const std::string &input)
{
    ProcessResult result;
    ChildProcess child = start(program, arguments, input);
    // If start fails, started stays false, exitStatus stays -1 and output stays empty.
    if (!child.isValid())
        return result;
    result.started = true;
    result.output = child.readAllOutput();
    result.exitStatus = child.wait();
    // posix_spawn reports a missing program as exit status 127 of the child.
    if (result.exitStatus == 127 && ::access(program.c_str(), X_OK) != 0)
        result.started = false;
    return result;
}

// The executable check comes first, so a missing program gives nothing rather than a status of
// 127. The program's standard input and output go to /dev/null, and waitpid is polled every 10 ms
// until limit: 250 ms gives about 25 polls. On timeout the pid joins the orphan set and 0 is
// returned, so only stillRunning tells this apart from a real exit 0. A waitpid failure other than
// EINTR returns nothing and leaves the child unrecorded.
std::optional<int> ProcessRunner::runFor(const std::string &program,
                                         const std::vector<std::string> &arguments,
                                         std::chrono::milliseconds limit, bool *stillRunning)
{
    reapFinished();
    if (stillRunning)
        *stillRunning = false;
    if (::access(program.c_str(), X_OK) != 0)
        return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const auto &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return std::nullopt;

    // steady_clock keeps changes of the wall clock from stretching or shortening the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return decodeStatus(status);
        if (r < 0 && errno != EINTR)
            return std::nullopt;
        // The deadline is checked only after a poll, so a limit of 0 still gets one waitpid try.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        ::usleep(10000);
    }
    {
        std::lock_guard lock(orphanMutex());
        orphans().insert(pid);
    }
    if (stillRunning)
        *stillRunning = true;
    return 0;
}

// An empty name gives "". A name with '/' is checked as given, relative to the working folder.
// Otherwise each PATH entry is tried in order and the first executable wins; an empty entry means
// "." — with PATH "/usr/bin::/bin" the tries are "/usr/bin/x", "./x", "/bin/x". The fallback list
// is used only when PATH is unset; a set but empty PATH finds nothing.
std::string ProcessRunner::findInPath(const std::string &name)
{
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char *path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        const size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        // An entry with no colon after it is the last, so folders becomes empty and the loop ends
        // after this pass.
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Holds the mutex for the whole pass and never blocks on a child. A return of 0 means the child
// still runs and the pid stays. A reaped pid or -1 (for example a pid already collected elsewhere)
// is dropped, so the set never keeps a pid that cannot be reaped.
void ProcessRunner::reapFinished()
{
    std::lock_guard lock(orphanMutex());
    for (auto it = orphans().begin(); it != orphans().end();) {
        int status = 0;
        pid_t r = ::waitpid(*it, &status, WNOHANG);
        if (r == 0)
            ++it;
        else
            it = orphans().erase(it);
    }
}

} // namespace vpn

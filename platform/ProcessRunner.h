#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vpn {

/// Result of a child process that ran to its end.
struct ProcessResult
{
    bool started = false; ///< false: the program could not be started at all
    int exitStatus = -1;  ///< exit code, or 128 + signal number when killed by a signal
    std::string output;   ///< everything the child wrote to its standard output
};

/// A child process started without waiting: its standard output is a pipe the
/// caller may read; the destructor reaps it (or leaves it to finish on its own).
class ChildProcess
{
public:
    ChildProcess() = default;
    ChildProcess(pid_t pid, int outputFd) : m_pid(pid), m_outputFd(outputFd) {}
    ChildProcess(ChildProcess &&other) noexcept;
    ChildProcess &operator=(ChildProcess &&other) noexcept;
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ~ChildProcess();

    bool isValid() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    /// Reads standard output until the child closes it, or until `maxBytes` have
    /// come; then closes the pipe (a child still writing gets SIGPIPE).
    std::string readAllOutput(std::size_t maxBytes = static_cast<std::size_t>(-1));

    /// Waits for the child to end; returns its exit status as ProcessResult does.
    int wait();

private:
    void release();

    pid_t m_pid = -1;
    int m_outputFd = -1;
    std::optional<int> m_exitStatus;
};

/// Starts programs by absolute path with an argument list; no shell is involved,
/// so arguments reach the program exactly as given.
class ProcessRunner
{
public:
    /// Starts `program` with `arguments`; `input` is written to its standard input
    /// (then closed). Standard error is inherited unless `mergeErrors` sends it into
    /// the output pipe as well.
    static ChildProcess start(const std::string &program, const std::vector<std::string> &arguments,
                              const std::string &input = {}, bool mergeErrors = false);

    /// Starts the program and waits for it to end.
    static ProcessResult run(const std::string &program, const std::vector<std::string> &arguments,
                             const std::string &input = {});

    /// Starts the program with standard input and output on /dev/null (standard error
    /// inherited) and waits at most `limit` for it to end. Its exit status as
    /// ProcessResult counts it; nothing when it could not be started. A program still
    /// running after `limit` is left to run on its own and reaped later: `stillRunning`
    /// then says so and the result is 0.
    static std::optional<int> runFor(const std::string &program,
                                     const std::vector<std::string> &arguments,
                                     std::chrono::milliseconds limit, bool *stillRunning = nullptr);

    /// The full path of an executable found in the folders of PATH (a name holding "/"
    /// is taken as it is); "" when there is none.
    static std::string findInPath(const std::string &name);

    /// Ends any finished children that nobody waited for.
    static void reapFinished();
};

} // namespace vpn

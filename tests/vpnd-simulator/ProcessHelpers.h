#pragma once

#include "ProcessTexts.h"
#include "TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace simtest {

struct RunResult
{
    int exitCode = -1; ///< -1 when it did not end in time or died of a signal
    std::string out;
    std::string err;
    std::chrono::steady_clock::duration took{};
};

inline std::filesystem::path binDir()
{
    const char *dir = std::getenv("SUITE_BIN_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::path(".");
}

/// Runs a program with the test's environment, feeding it stdin and collecting its
/// output in files (a daemon that kept a pipe open could not hang the test). A
/// program that does not end within the limit is killed.
inline RunResult runProgram(std::vector<std::string> args, const std::string &input = {},
                            std::chrono::seconds limit = std::chrono::seconds(30))
{
    RunResult result;
    testsupport::TempDir io;
    const auto inPath = io.path() / "in";
    const auto outPath = io.path() / "out";
    const auto errPath = io.path() / "err";
    testsupport::writeFile(inPath, input);

    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const auto redirect = [](const std::filesystem::path &path, int fd, int flags) {
            const int opened = ::open(path.c_str(), flags, 0600);
            if (opened < 0 || ::dup2(opened, fd) < 0)
                ::_exit(126);
            ::close(opened);
        };
        redirect(inPath, STDIN_FILENO, O_RDONLY);
        redirect(outPath, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
        redirect(errPath, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
        std::vector<char *> argv;
        for (auto &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    const auto deadline = started + limit;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.took = std::chrono::steady_clock::now() - started;
    if (status != -1 && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = testsupport::readFile(outPath);
    result.err = testsupport::readFile(errPath);
    return result;
}

/// Runs a shell command line (for the agent's own pipeline).
inline RunResult runShell(const std::string &command)
{
    return runProgram({"/bin/sh", "-c", command});
}

/// Our children that still live (not zombies), daemons reparented to us included.
inline std::vector<pid_t> liveChildren()
{
    std::vector<pid_t> children;
    for (const auto &folder : testsupport::processFolders()) {
        const std::string name = folder.filename().string();
        std::ifstream stat(folder / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos || close + 4 >= line.size())
            continue;
        const char state = line[close + 2];
        const pid_t parent = static_cast<pid_t>(std::atoi(line.c_str() + close + 4));
        if (parent == ::getpid() && state != 'Z' && state != 'X')
            children.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return children;
}

/// Collects every child that has ended; no zombie stays behind.
inline void reapEndedChildren()
{
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

/// Waits for a child (a reparented daemon included) to end; its exit status, or
/// nothing if it is still running at the limit.
inline std::optional<int> waitForExit(pid_t pid,
                                      std::chrono::seconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (got < 0)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

} // namespace simtest

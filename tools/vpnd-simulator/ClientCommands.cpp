/*
 * Runs the client side of the simulator, talking to the daemon through its pid file, a spool
 * folder and signals. connect and disconnect build a Request, and send checks that a process holds
 * the pid file, puts the request in the spool and sends SIGUSR1. It then polls every 10 ms, for up
 * to 10 s, for the reply file, deleting that file once read. stop sends SIGTERM and polls until no
 * process holds the pid file, while status only reports who holds it.
 */
#include "ClientCommands.h"

#include "AtomicFile.h"
#include "PidFile.h"
#include "Spool.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace vpn::simulator {

namespace {

using namespace std::chrono_literals;

// Long enough for a loaded machine, short enough that a hung daemon is noticed.
constexpr auto kReplyTimeout = 10s;
constexpr auto kPollInterval = 10ms;

// Echo is turned off only when standard input is a terminal; piped input is read as one line, and
// a trailing carriage return from CRLF input is dropped.
bool readPassword(const std::string &user, std::string &password)
{
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "Password for %s: ", user.c_str());
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // got is false at end of input, even when part of a line was read.
    const bool got = static_cast<bool>(std::getline(std::cin, password));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The newline stands in for the Enter key, which was not echoed.
        std::fputc('\n', stderr);
    }
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return got;
}

int fail(const std::string &message)
{
    std::fprintf(stderr, "vpnd-simulator: %s\n", message.c_str());
    return 1;
}

int send(const SimulatorPaths &paths, const Request &request)
{
    const auto daemon = PidFile::holder(paths.pidFile);
    if (!daemon)
        return fail("the simulated daemon is not running");
    // submit returns the path where the reply will appear; the request file beside it has the same
    // name with the ".req" extension.
    const auto replyPath = spool::submit(paths.spool, request);
    if (!replyPath)
        return fail(replyPath.error());
    ::kill(*daemon, SIGUSR1);

    const auto deadline = std::chrono::steady_clock::now() + kReplyTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const auto text = vpn::readRegularFile(*replyPath)) {
            std::error_code error;
            // The reply is removed as soon as it is read, so replies do not pile up in the spool.
            std::filesystem::remove(*replyPath, error);
            const auto reply = spool::decodeReply(*text);
            if (!reply)
                return fail("the daemon's reply is garbled");
            if (!reply->accepted)
                return fail("refused: " + reply->text);
            std::printf("%s\n", reply->text.c_str());
            return 0;
        }
        // Each round also checks that the daemon still holds the pid file, so a crash fails at
        // once instead of after the full 10 s.
        if (!PidFile::holder(paths.pidFile))
            return fail("the simulated daemon stopped before it answered");
        std::this_thread::sleep_for(kPollInterval);
    }
    // Take the request back so that a late daemon does not act on it unseen.
    std::error_code error;
    // The request path is the reply path with its extension replaced by ".req".
    std::filesystem::path requestPath = *replyPath;
    requestPath.replace_extension(".req");
    std::filesystem::remove(requestPath, error);
    return fail("the simulated daemon did not answer");
}

} // namespace

int connectCommand(const SimulatorPaths &paths, const std::string &user,
                   const std::string &protocol)
{
    std::string password;
    if (!readPassword(user, password))
        return fail("no password on standard input");
    return send(paths, Request{Request::Kind::Connect, protocol, user, password});
}

int disconnectCommand(const SimulatorPaths &paths, const std::string &target)
{
    return send(paths, Request{Request::Kind::Disconnect, "", target, ""});
}

int stopCommand(const SimulatorPaths &paths)
{
    const auto daemon = PidFile::holder(paths.pidFile);
    if (!daemon)
        return fail("the simulated daemon is not running");
    // A failed kill, for example on a process that is gone or not ours, is reported with the pid.
    if (::kill(*daemon, SIGTERM) != 0)
        return fail("cannot signal process " + std::to_string(*daemon));
    const auto deadline = std::chrono::steady_clock::now() + kReplyTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // Success means no process holds the pid file any more, not merely that the signal was
        // delivered.
        if (!PidFile::holder(paths.pidFile))
            return 0;
        std::this_thread::sleep_for(kPollInterval);
    }
    return fail("process " + std::to_string(*daemon) + " did not stop");
}

int statusCommand(const SimulatorPaths &paths)
{
    if (const auto daemon = PidFile::holder(paths.pidFile)) {
        std::printf("running (pid %d)\n", static_cast<int>(*daemon));
        return 0;
    }
    std::printf("not running\n");
    // As vpnd answers: the init scripts' code for a program that is not running.
    return 3;
}

} // namespace vpn::simulator

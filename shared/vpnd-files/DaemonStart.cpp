/*
 * Starts a daemon by forking. The child runs `serve` with the write end of a pipe, and the parent
 * blocks reading the other end until every copy of the write end is closed, then turns what it
 * read into the starting command's exit status. tellStarter is the child's half of this exchange,
 * and its close is what ends the parent's read.
 */
#include "DaemonStart.h"

#include "DaemonLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace vpn::vpnd {

int startDaemon(const std::string &program, const std::function<int(int channel)> &serve,
                const std::function<int(const std::string &reason)> &refuse)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return refuse(std::string("cannot create a pipe: ") + std::strerror(errno));
    // Every stdio stream is flushed before the fork, so text still in a buffer is not written
    // twice, once by each process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return refuse(std::string("cannot fork: ") + std::strerror(errno));
    if (child == 0) {
        ::close(channel[0]);
        // serve's return value becomes the child's exit status, and the child never returns into
        // the starter's code.
        std::exit(serve(channel[1]));
    }

    ::close(channel[1]);
    std::string answer;
    char buffer[512];
    // The parent closed its own copy of the write end above, so read returns 0 once the child's
    // copies are gone. EINTR retries, and any other error ends the loop like end of file.
    for (;;) {
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    // Only the exact text "OK" counts as started. "OK\n", or nothing at all from a child that died
    // early, gives 1.
    if (answer == "OK")
        return 0;
    // The child has logged its reason already.
    std::fprintf(stderr, "%s: %s\n", program.c_str(),
                 answer.empty() ? "the daemon ended while starting"
                                : DaemonLog::escaped(answer).c_str());
    return 1;
}

void tellStarter(int channel, std::string_view message)
{
    while (!message.empty()) {
        const ssize_t written = ::write(channel, message.data(), message.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        message.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(channel);
}

void closeStandardStreams()
{
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0)
        return;
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    // When /dev/null opened as 0, 1 or 2 because that stream was closed, the descriptor is now a
    // standard stream and must stay open.
    if (null > STDERR_FILENO)
        ::close(null);
}

} // namespace vpn::vpnd

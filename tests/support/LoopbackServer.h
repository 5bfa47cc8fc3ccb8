#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

/// A server program started for one test, listening on 127.0.0.1 only. The program
/// prints its port on its standard output: the first number after `portMarker` on
/// the first line holding it. Stopped (SIGTERM, then reaped) when the test ends.
class LoopbackServer
{
public:
    LoopbackServer(std::vector<std::string> args, const std::string &portMarker)
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            std::vector<char *> argv;
            for (auto &arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        FILE *out = ::fdopen(pipeFds[0], "r");
        char line[512];
        while (out && std::fgets(line, sizeof line, out)) {
            const std::string text = line;
            const size_t at = text.find(portMarker);
            if (at != std::string::npos) {
                m_port = std::atoi(text.c_str() + at + portMarker.size());
                break;
            }
        }
        // The server keeps writing to the pipe: keep it open and unread so that it
        // is not killed by a broken pipe; it is closed when the server stops.
        m_output = out;
    }
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    int port() const { return m_port; }
    bool running() const { return m_pid > 0 && m_port > 0; }

    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_output) {
            std::fclose(m_output);
            m_output = nullptr;
        }
    }

private:
    pid_t m_pid = -1;
    int m_port = 0;
    FILE *m_output = nullptr;
};

} // namespace testsupport

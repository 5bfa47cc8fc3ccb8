#pragma once

#include <csignal>
#include <functional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

/// Another local account, as an attacker on the same machine has one: a process
/// of the test's that gave up root for an unused user and group. Only a test that
/// runs as root can make one.
class OtherAccount
{
public:
    static constexpr uid_t kUid = 4242;
    static constexpr gid_t kGid = 4242;

    static bool available() { return ::geteuid() == 0; }

    /// Runs `attack` in a child process as the other account, until stop().
    explicit OtherAccount(const std::function<void()> &attack)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            const gid_t groups[]{kGid};
            if (::setgroups(1, groups) != 0 || ::setresgid(kGid, kGid, kGid) != 0 ||
                ::setresuid(kUid, kUid, kUid) != 0)
                ::_exit(3);
            attack();
            ::_exit(0);
        }
    }
    OtherAccount(const OtherAccount &) = delete;
    OtherAccount &operator=(const OtherAccount &) = delete;
    ~OtherAccount() { stop(); }

    /// Ends the attack and waits for the process; its exit status.
    int stop()
    {
        if (m_pid <= 0)
            return m_status;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        m_status = status;
        return m_status;
    }

private:
    pid_t m_pid = -1;
    int m_status = 0;
};

} // namespace testsupport

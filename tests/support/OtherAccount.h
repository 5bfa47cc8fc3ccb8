#pragma once

#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

/// An account id no one uses, for attacks that need another local account.
inline constexpr unsigned kOtherAccount = 4242;

namespace detail {

/// In a child: becomes kOtherAccount (user and group) with `groups` as its only
/// supplementary groups, or ends.
inline void becomeOtherAccount(const gid_t *groups, size_t count)
{
    if (::setgroups(count, groups) != 0 ||
        ::setresgid(kOtherAccount, kOtherAccount, kOtherAccount) != 0 ||
        ::setresuid(kOtherAccount, kOtherAccount, kOtherAccount) != 0)
        ::_exit(3);
}

} // namespace detail

/// Runs `work` in a child process as kOtherAccount (user and group, no supplementary
/// groups) and answers what it returned; nothing when not running as root (only
/// root can become another account) or when the child failed.
inline std::optional<std::string> runAsOtherAccount(const std::function<std::string()> &work)
{
    if (::geteuid() != 0)
        return std::nullopt;
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        detail::becomeOtherAccount(nullptr, 0);
        const std::string answer = work();
        const bool written =
            ::write(fds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return answer;
}

/// Another account that keeps attacking while the test works: `attack` runs in a
/// child process as kOtherAccount (in its own group) until stop() or the end of the
/// object. Only a test that runs as root can make one.
class OtherAccount
{
public:
    static constexpr uid_t kUid = kOtherAccount;
    static constexpr gid_t kGid = kOtherAccount;

    static bool available() { return ::geteuid() == 0; }

    explicit OtherAccount(const std::function<void()> &attack)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            const gid_t groups[]{kGid};
            detail::becomeOtherAccount(groups, 1);
            attack();
            ::_exit(0);
        }
    }
    OtherAccount(const OtherAccount &) = delete;
    OtherAccount &operator=(const OtherAccount &) = delete;
    ~OtherAccount() { stop(); }

    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

} // namespace testsupport

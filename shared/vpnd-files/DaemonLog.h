#pragma once

#include "Checked.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace vpn::vpnd {

/// The server log, opened for appending. Each line goes out in one write(), so lines
/// of the daemon and of anything else appending to the file never mix.
class DaemonLog
{
public:
    using Clock = std::function<std::time_t()>;

    /// Mode of the log: it names every account and client address.
    static constexpr mode_t kMode = 0640;
    /// The group that may read it: Debian's group for reading the system's logs
    /// (where there is none, the group stays root's).
    static constexpr const char *kReadersGroup = "adm";

    /// Creates the file's folder and the file, makes it kMode, owned by root and
    /// kReadersGroup when run as root (also a file that was there with looser
    /// modes), and writes the header that starts every opening. A link or a FIFO
    /// at the log's path is refused.
    static Checked<DaemonLog> open(const std::filesystem::path &path, Clock clock = systemClock);
    /// The same without the header: for the lines of a client's link, which continue
    /// the running daemon's log as its per-client PPP daemon would.
    static Checked<DaemonLog> openToContinue(const std::filesystem::path &path,
                                             Clock clock = systemClock);

    DaemonLog(DaemonLog &&other) noexcept;
    DaemonLog &operator=(DaemonLog &&other) noexcept;
    DaemonLog(const DaemonLog &) = delete;
    DaemonLog &operator=(const DaemonLog &) = delete;
    ~DaemonLog();

    /// A line of the daemon itself, with its date-and-zone prefix.
    /// The message with every control character and backslash written as "\\xHH".
    static std::string escaped(std::string_view message);
    bool daemonLine(std::string_view message);
    /// A line of the per-client PPP daemon, with its "%c : " prefix.
    bool pppLine(std::string_view message);

    /// The time the log's clock gives, for records that must agree with the log.
    std::time_t now() const { return m_clock(); }

    static std::time_t systemClock();

private:
    DaemonLog(int fd, Clock clock);
    static Checked<DaemonLog> openFile(const std::filesystem::path &path, Clock clock,
                                       bool withHeader);
    bool writeAll(std::string_view text);
    /// "" when done, else why not.
    static std::string restrictAccess(int fd);

    int m_fd = -1;
    Clock m_clock;
};

} // namespace vpn::vpnd

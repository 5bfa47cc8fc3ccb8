#pragma once

#include "Checked.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <string_view>

namespace vpn::vpnd {

/// The server log, opened for appending. Each line goes out in one write(), so lines
/// of the daemon and of anything else appending to the file never mix.
class DaemonLog
{
public:
    using Clock = std::function<std::time_t()>;

    /// Creates the file's folder and the file (mode 0644: the server agent reads it
    /// as an ordinary user) and writes the header that starts every opening.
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

    int m_fd = -1;
    Clock m_clock;
};

} // namespace vpn::vpnd

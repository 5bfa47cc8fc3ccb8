/*
 * Owns one append-mode file descriptor for the daemon log and writes whole lines to it, each
 * prefixed with a time from the clock the log was opened with. open creates the parent folder,
 * opens the file and writes a header before handing the log out. daemonLine and pppLine add the
 * daemon or PPP prefix, and both write through writeAll.
 */
#include "DaemonLog.h"

#include "LogFormat.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vpn::simulator {

DaemonLog::DaemonLog(int fd, Clock clock) : m_fd(fd), m_clock(std::move(clock)) {}

// Leaves the source at -1 so that only one object closes the descriptor.
DaemonLog::DaemonLog(DaemonLog &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_clock(std::move(other.m_clock))
{
}

DaemonLog &DaemonLog::operator=(DaemonLog &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_clock = std::move(other.m_clock);
    }
    return *this;
}

DaemonLog::~DaemonLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::time_t DaemonLog::systemClock()
{
    return std::time(nullptr);
}

Checked<DaemonLog> DaemonLog::open(const std::filesystem::path &path, Clock clock)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    // O_APPEND puts every write at the end of the file; O_CLOEXEC keeps the descriptor out of any
    // program the process later executes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return Checked<DaemonLog>::failure("cannot open the log " + path.string() + ": " +
                                           std::strerror(errno));
    DaemonLog log(fd, std::move(clock));
    if (!log.writeAll(logformat::fileHeader(log.m_clock())))
        return Checked<DaemonLog>::failure("cannot write the log " + path.string() + ": " +
                                           std::strerror(errno));
    return Checked<DaemonLog>(std::move(log));
}

bool DaemonLog::daemonLine(std::string_view message)
{
    return writeAll(logformat::daemonPrefix(m_clock()) + std::string(message) + '\n');
}

bool DaemonLog::pppLine(std::string_view message)
{
    return writeAll(logformat::pppPrefix(m_clock()) + std::string(message) + '\n');
}

// Loops until every byte is written: a short write sends the rest, EINTR retries, and any other
// error returns false.
bool DaemonLog::writeAll(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(m_fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace vpn::simulator

#include "DaemonLog.h"

#include "LogFormat.h"

#include "AccountGroups.h"
#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vpn::vpnd {

DaemonLog::DaemonLog(int fd, Clock clock) : m_fd(fd), m_clock(std::move(clock)) {}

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
    return openFile(path, std::move(clock), true);
}

Checked<DaemonLog> DaemonLog::openToContinue(const std::filesystem::path &path, Clock clock)
{
    return openFile(path, std::move(clock), false);
}

std::string DaemonLog::restrictAccess(int fd)
{
    // The log names every account and client address: the owner writes, the group
    // that reads the system's logs reads, nobody else. Set on the descriptor, also
    // when the file was there before with looser modes.
    if (::geteuid() == 0) {
        const gid_t group = static_cast<gid_t>(vpn::groupId(kReadersGroup).value_or(0));
        if (::fchown(fd, 0, group) != 0)
            return std::string("cannot give it to the group ") + kReadersGroup + ": " +
                   std::strerror(errno);
    }
    if (::fchmod(fd, kMode) != 0)
        return std::string("cannot make it unreadable to others: ") + std::strerror(errno);
    return {};
}

Checked<DaemonLog> DaemonLog::openFile(const std::filesystem::path &path, Clock clock,
                                       bool withHeader)
{
    const std::string folderPath = path.parent_path().empty() ? "." : path.parent_path().string();
    vpn::createFolders(folderPath, 0755);
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return Checked<DaemonLog>::failure("cannot open the log " + path.string() + ": " +
                                           std::strerror(errno));
    // Not through a link: whoever planted one would have the daemon hand its file
    // to the log's readers. Non-blocking: a FIFO at the log's path must not hang
    // the daemon's start.
    const int fd = ::openat(
        folder, path.filename().c_str(),
        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, kMode);
    const int openError = errno;
    ::close(folder);
    if (fd < 0)
        return Checked<DaemonLog>::failure("cannot open the log " + path.string() + ": " +
                                           std::strerror(openError));
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        ::close(fd);
        return Checked<DaemonLog>::failure("the log " + path.string() +
                                           " is not a regular file of its own");
    }
    if (const std::string problem = restrictAccess(fd); !problem.empty()) {
        ::close(fd);
        return Checked<DaemonLog>::failure("the log " + path.string() + ": " + problem);
    }
    DaemonLog log(fd, std::move(clock));
    if (withHeader && !log.writeAll(logformat::fileHeader(log.m_clock())))
        return Checked<DaemonLog>::failure("cannot write the log " + path.string() + ": " +
                                           std::strerror(errno));
    return Checked<DaemonLog>(std::move(log));
}

std::string DaemonLog::escaped(std::string_view message)
{
    // Texts from outside (service names, user names) must never start a line of
    // their own or move a terminal's cursor: readers trust one message per line.
    std::string out;
    out.reserve(message.size());
    for (const char c : message) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || u == '\\') {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", u);
            out += code;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool DaemonLog::daemonLine(std::string_view message)
{
    return writeAll(logformat::daemonPrefix(m_clock()) + escaped(message) + '\n');
}

bool DaemonLog::pppLine(std::string_view message)
{
    return writeAll(logformat::pppPrefix(m_clock()) + escaped(message) + '\n');
}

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

} // namespace vpn::vpnd

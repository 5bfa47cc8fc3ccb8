/*
 * Tells whether a process with a given command name runs. On the real system it scans the numeric
 * directories of a proc file system and reads each comm file. Under a sandbox it looks only at the
 * process holding the write lock on the simulator's pid file, whose name it still reads from
 * /proc. createProcessList() picks one of the two by whether the paths are sandboxed.
 */
#include "ProcessList.h"

#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace vpn {

namespace {

bool isPid(const char *name)
{
    // An empty name is rejected here, because the loop alone would accept it.
    if (!*name)
        return false;
    for (; *name; ++name) {
        if (!std::isdigit(static_cast<unsigned char>(*name)))
            return false;
    }
    return true;
}

std::string withoutLineFeed(std::string text)
{
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace

ProcProcessList::ProcProcessList(std::string procRoot) : m_procRoot(std::move(procRoot)) {}

std::optional<std::string> ProcProcessList::commandName(pid_t pid) const
{
    const std::string path = m_procRoot + "/" + std::to_string(pid) + "/comm";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // comm holds at most 15 characters and a line feed, so one read of 64 bytes takes it whole.
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n < 0)
        return std::nullopt;
    // A read of zero bytes still gives a name, an empty one.
    return withoutLineFeed(std::string(buffer, static_cast<size_t>(n)));
}

bool ProcProcessList::hasProcessNameContaining(std::string_view part) const
{
    DIR *dir = ::opendir(m_procRoot.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(dir)) {
        if (!isPid(entry->d_name))
            continue;
        // A process may end between the listing and the read: it then simply
        // does not count.
        const auto name = commandName(static_cast<pid_t>(std::stol(entry->d_name)));
        if (name && name->find(part) != std::string::npos) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

PidFileProcessList::PidFileProcessList(std::string pidFile) : m_pidFile(std::move(pidFile)) {}

std::optional<pid_t> PidFileProcessList::lockHolder() const
{
    const int fd = ::open(m_pidFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct flock lock
    {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // F_GETLK takes no lock: it fills in the holder of a conflicting lock, or sets l_type to
    // F_UNLCK when no other process holds one.
    const bool asked = ::fcntl(fd, F_GETLK, &lock) == 0;
    ::close(fd);
    if (!asked || lock.l_type == F_UNLCK)
        return std::nullopt;
    return lock.l_pid;
}

bool PidFileProcessList::hasProcessNameContaining(std::string_view part) const
{
    const auto pid = lockHolder();
    if (!pid)
        return false;
    // A lock holder whose comm cannot be read counts as no match.
    const auto name = m_processes.commandName(*pid);
    return name && name->find(part) != std::string::npos;
}

std::unique_ptr<ProcessList> createProcessList(const SystemPaths &paths)
{
    if (paths.isSandboxed())
        return std::make_unique<PidFileProcessList>(paths.map(SystemPaths::kSimulatorPidFile));
    return std::make_unique<ProcProcessList>();
}

} // namespace vpn

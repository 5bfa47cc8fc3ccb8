/*
 * Prepares a working folder that only this account can use, and finds the home folder in the
 * password database. preparePrivateFolder makes the parents and the folder, then opens it without
 * following links. Owner and mode are checked, and any chmod is applied, on that descriptor. So
 * they concern the folder actually opened, not whatever the path names afterwards.
 */
#include "PrivateFolder.h"

#include "AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vpn {

std::optional<std::string> preparePrivateFolder(const std::string &path, std::string *why)
{
    // Every refusal goes through fail, which fills why when it is given and returns nothing.
    const auto fail = [&](std::string reason) -> std::optional<std::string> {
        if (why)
            *why = std::move(reason);
        return std::nullopt;
    };
    // A relative path such as "work" is refused before anything is made.
    if (path.empty() || path[0] != '/')
        return fail("The working folder \"" + path + "\" is not a full path.");
    const std::string parent = std::filesystem::path(path).parent_path().string();
    if (!createFolders(parent, 0700))
        return fail("The working folder " + path + " cannot be made: its folder " + parent +
                    " cannot be made.");
    // Made for its owner alone; an existing one keeps what it had until checked.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("The working folder " + path + " cannot be made: " + std::strerror(errno) +
                    ".");
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail("The working folder " + path + " is not a folder (" + std::strerror(errno) +
                    "), so nothing is staged there.");
    struct stat info
    {
    };
    std::string problem;
    // Only group and other bits (077) lead to fchmod: a mode of 0750 becomes 0700, while 0700 is
    // left as it is. A folder owned by another account is refused before its mode is looked at.
    if (::fstat(fd, &info) != 0)
        problem = "The working folder " + path + " cannot be examined.";
    else if (info.st_uid != ::geteuid())
        problem = "The working folder " + path +
                  " belongs to another account, which could read or change what is staged "
                  "there. Remove it, or set XDG_CONFIG_HOME to a folder of your own.";
    else if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
        problem = "The working folder " + path + " cannot be closed to other accounts.";
    ::close(fd);
    if (!problem.empty())
        return fail(problem);
    return path;
}

std::string homeFromPasswordDatabase()
{
    const passwd *entry = ::getpwuid(::geteuid());
    // A home that is not an absolute path counts as none.
    return entry && entry->pw_dir && entry->pw_dir[0] == '/' ? entry->pw_dir : std::string();
}

} // namespace vpn

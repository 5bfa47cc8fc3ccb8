/*
 * Picks and vets the folder for the single-instance lock and socket. forThisAccount chooses a path
 * from the environment, and at makes that folder. at then opens it without following links and
 * checks its owner and write bits on the opened descriptor. Every refusal returns a
 * PrivateRuntimeFolder that keeps the path and explains the cause in problem.
 */
#include "PrivateRuntimeFolder.h"

#include "AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vpn {

namespace {

std::string cacheFolder()
{
    // Relative values are invalid by the base-directory rules and are ignored.
    if (const char *cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        return cache;
    std::string home;
    if (const char *value = std::getenv("HOME"); value && value[0] == '/')
        home = value;
    else if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        home = entry->pw_dir;
    // For example, HOME=/home/u gives /home/u/.cache. No home at all gives "", which
    // forThisAccount reports as a problem.
    return home.empty() ? std::string() : home + "/.cache";
}

std::string parentOf(const std::string &path)
{
    // The parent of "/a", or of a name without a slash, is taken as "/"; "/a/b" gives "/a".
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

PrivateRuntimeFolder PrivateRuntimeFolder::forThisAccount()
{
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        return at(runtime);
    const std::string cache = cacheFolder();
    if (cache.empty())
        return {{}, "no folder of your own is known for the lock: set HOME or XDG_RUNTIME_DIR"};
    return at(cache + "/vpn-suite");
}

PrivateRuntimeFolder PrivateRuntimeFolder::at(const std::string &path)
{
    PrivateRuntimeFolder folder{path, {}};
    // refuse fills problem but keeps path, so the message and the caller can both name the folder
    // that failed.
    const auto refuse = [&folder](const std::string &why) {
        folder.problem = "the lock folder " + folder.path + " cannot be used: " + why +
                         ". Remove it, or set XDG_RUNTIME_DIR to a folder of your own";
        return folder;
    };
    createFolders(parentOf(path), 0700);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse(std::strerror(errno));
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return refuse(errno == ELOOP || errno == ENOTDIR ? "it is a link or not a folder"
                                                         : std::strerror(errno));
    struct stat info
    {
    };
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!known)
        return refuse(std::strerror(errno));
    if (info.st_uid != ::geteuid())
        return refuse("it belongs to another account (user id " + std::to_string(info.st_uid) +
                      ")");
    // Only group or other write bits refuse the folder; one that others may read or enter is
    // accepted, and its mode is never changed.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return refuse("other accounts can write into it");
    return folder;
}

} // namespace vpn

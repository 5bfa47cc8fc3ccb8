#include "UserDataFolder.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace vpn {

std::string userDataFolder()
{
    // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return data;
    std::string home;
    if (const char *value = std::getenv("HOME"); value && *value)
        home = value;
    else if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        home = entry->pw_dir;
    return home.empty() ? std::string() : home + "/.local/share";
}

} // namespace vpn

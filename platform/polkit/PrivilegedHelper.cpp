// The suite's privileged helper: what pkexec runs as root under the suite's polkit
// action. It runs only what the configurator asks of the superuser: a shell script
// the asking account wrote for itself, or `echo` (to check the rights).
//
//   vpn-suite-privileged --check
//   vpn-suite-privileged /bin/sh SCRIPT
//   vpn-suite-privileged /bin/echo [ARG...]
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

int refuse(const char *why)
{
    std::fprintf(stderr, "vpn-suite-privileged: %s\n", why);
    return 2;
}

/// The account pkexec ran us for; -1 when we were not started by pkexec.
long askingUid()
{
    const char *text = std::getenv("PKEXEC_UID");
    if (!text || !*text)
        return -1;
    char *end = nullptr;
    const long uid = std::strtol(text, &end, 10);
    return end && *end == '\0' ? uid : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::string(argv[1]) == "--check")
        return 0;
    if (argc >= 2 && std::string(argv[1]) == "/bin/echo") {
        ::execv("/bin/echo", argv + 1);
        return refuse("cannot run /bin/echo");
    }
    if (argc != 3 || std::string(argv[1]) != "/bin/sh")
        return refuse("usage: --check | /bin/sh SCRIPT | /bin/echo [ARG...]");

    // The script must be the asking account's own file, which no one else can
    // change: otherwise another user could slip commands into a root shell.
    const std::string script = argv[2];
    struct stat info
    {
    };
    if (script.empty() || script[0] != '/' || ::lstat(script.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return refuse("the script is not a regular file given by its full path");
    const long uid = askingUid();
    if (uid >= 0 && static_cast<long>(info.st_uid) != uid)
        return refuse("the script does not belong to the account that asked");
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return refuse("the script can be changed by others");
    ::execl("/bin/sh", "sh", script.c_str(), static_cast<char *>(nullptr));
    return refuse("cannot run /bin/sh");
}

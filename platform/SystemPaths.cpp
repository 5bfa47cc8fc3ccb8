/*
 * Maps the file paths and group names the VPN server uses to their places on Linux, optionally
 * under a sandbox root, and finds the suite's programs and folders. A SystemPaths holds only the
 * root, trimmed so that "" means the real system. map translates through the path table, then
 * prefixes the root unless the path names a program. The root comes from --system-root or
 * VPN_SYSTEM_ROOT. Names missing from the tables pass through unchanged.
 */
#include "SystemPaths.h"

#include "PrivateFolder.h"
#include "ServerFiles.h"
#include "ShellQuote.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <utility>

namespace vpn {

namespace {

struct PathEntry
{
    std::string_view serverPath;
    std::string_view linuxPath;
};

// The one table of system paths. Left: the name the VPN server and its tools use.
// Right: where the file lives on Linux. Entries ending in '/' map a whole folder.
constexpr std::array kPathTable{
    PathEntry{kRemoteAccessFile, "/etc/vpnd/com.apple.RemoteAccessServers.plist"},
    PathEntry{kUsersFile, "/etc/ppp/users.plist"},
    PathEntry{kChapSecretsFile, "/etc/ppp/chap-secrets"},
    PathEntry{kHostconfigFile, "/etc/vpnd/hostconfig"},
    PathEntry{kSystemKeychainFile, "/etc/vpnd/System.keychain"},
    PathEntry{kCertificateFolder, "/etc/vpnd/ipsec"},
    PathEntry{kServerLogFile, "/var/log/ppp/vpnd.log"},
    PathEntry{kServerLogFileAlias, "/var/log/ppp/vpnd.log"},
    PathEntry{kSharedFolder, "/var/lib/vpn-suite/.vpn"},
    PathEntry{kIdFile, "/var/lib/vpn-suite/.vpn/.idvpn"},
    PathEntry{kSystemVersionFile, "/etc/vpnd/SystemVersion.plist"},
    // Programs the configurator starts by absolute path.
    PathEntry{"/usr/sbin/chown", "/bin/chown"},
    PathEntry{"/bin/chmod", "/bin/chmod"},
    PathEntry{"/bin/sh", "/bin/sh"},
    PathEntry{"/bin/echo", "/bin/echo"},
};

// Server group names to local ones; groupName returns any other name unchanged.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kGroupTable{{
    {"wheel", "root"},
    {"localaccounts", "vpn-suite"},
}};

// A prefix test on the mapped path. Under root "/tmp/box", "/bin/chown" stays as it is, while
// "/etc/ppp/users.plist" becomes "/tmp/box/etc/ppp/users.plist".
bool isProgramPath(std::string_view path)
{
    return path.starts_with("/bin/") || path.starts_with("/usr/bin/") ||
           path.starts_with("/usr/sbin/") || path.starts_with("/sbin/");
}

} // namespace

SystemPaths::SystemPaths(std::string root) : m_root(std::move(root))
{
    // "/tmp/box//" becomes "/tmp/box", and "/" becomes "", so map never produces "//etc/...". A
    // relative root is kept as given.
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
    if (m_root == "/")
        m_root.clear();
}

SystemPaths SystemPaths::fromEnvironment()
{
    const char *root = std::getenv("VPN_SYSTEM_ROOT");
    // Unset means the real system.
    return SystemPaths(root ? std::string(root) : std::string());
}

SystemPaths SystemPaths::fromArguments(int argc, const char *const *argv)
{
    const std::string_view flag = "--system-root";
    // The first match wins, as "--system-root DIR" or "--system-root=DIR". The folder is made
    // absolute against the working folder at once, so a later change of folder does not move it. A
    // final "--system-root" with nothing after it is skipped.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == flag && i + 1 < argc)
            return SystemPaths(std::filesystem::absolute(argv[i + 1]).string());
        if (arg.starts_with(flag) && arg.size() > flag.size() && arg[flag.size()] == '=')
            return SystemPaths(
                std::filesystem::absolute(std::string(arg.substr(flag.size() + 1))).string());
    }
    return fromEnvironment();
}

std::string SystemPaths::platformPath(std::string_view serverPath)
{
    // Exact match only: a path not in the table, such as "/etc/foo", comes back unchanged.
    for (const auto &entry : kPathTable) {
        if (entry.serverPath == serverPath)
            return std::string(entry.linuxPath);
    }
    return std::string(serverPath);
}

std::string SystemPaths::map(std::string_view serverPath) const
{
    std::string path = platformPath(serverPath);
    // Programs are the real system's even in a sandbox: only data moves under the root.
    if (m_root.empty() || isProgramPath(path))
        return path;
    return m_root + path;
}

std::string SystemPaths::preferencesFolder() const
{
    return preferencesFolderFrom(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                                 homeFromPasswordDatabase());
}

std::string SystemPaths::preferencesFolderFrom(const char *xdgConfigHome, const char *home,
                                               const std::string &accountHome)
{
    // Relative folders are invalid by the base-directory rules. Without any home
    // (a service, `env -i`, cron) there is no folder of the person's own, and a
    // shared temporary folder is never one: "" then.
    const auto withoutSlash = [](std::string folder) {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    };
    std::string folder;
    // XDG_CONFIG_HOME is used only if absolute; next HOME plus "/.config", then the account's
    // home. With XDG unset and HOME "/home/u/", the result is "/home/u/.config/vpn-suite".
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        folder = withoutSlash(xdgConfigHome);
    else if (home && home[0] == '/')
        folder = withoutSlash(home) + "/.config";
    else if (!accountHome.empty())
        folder = withoutSlash(accountHome) + "/.config";
    else
        return {};
    // The person's own folder even on a sandbox root: the root may belong to
    // someone else (root), and staged copies hold secrets.
    return folder + "/vpn-suite";
}

std::string SystemPaths::groupName(std::string_view serverGroup)
{
    for (const auto &[server, local] : kGroupTable) {
        if (server == serverGroup)
            return std::string(local);
    }
    return std::string(serverGroup);
}

std::vector<std::string> SystemPaths::processNamesCommand()
{
    // "ucomm=" lists bare command names with an empty heading, so there is no header line.
    return {"/bin/ps", "-A", "-o", "ucomm="};
}

std::string SystemPaths::daemonProgram(const std::string &helperDir)
{
    namespace fs = std::filesystem;
    // First the vpnd in ../sbin beside helperDir, normalised: "/opt/x/libexec" gives
    // "/opt/x/sbin/vpnd". Then the installed daemons in table order. Last comes helperDir plus
    // "/vpnd", returned even if it is missing, so a path always comes back.
    const fs::path withProgram = (fs::path(helperDir) / ".." / "sbin" / "vpnd").lexically_normal();
    if (::access(withProgram.c_str(), X_OK) == 0)
        return withProgram.string();
    for (const std::string_view installed : kInstalledDaemons) {
        if (::access(std::string(installed).c_str(), X_OK) == 0)
            return std::string(installed);
    }
    return helperDir + "/vpnd";
}

std::vector<std::string> SystemPaths::activeConnectionsCommand(const std::string &helperDir) const
{
    if (!isSandboxed())
        return {daemonProgram(helperDir), "--routes"};
    // The simulator gets the same root through --system-root.
    return {helperDir + "/netstat-simulator", "-rn", "--system-root", m_root};
}

std::string SystemPaths::helpPage(std::string_view program, const std::string &programDir)
{
    // programDir/../share/vpn-suite/help/<program>.html; it gives "" when that is not a regular
    // file, and the error_code keeps the check from throwing.
    const auto page = (std::filesystem::path(programDir) / ".." / "share" / "vpn-suite" / "help" /
                       (std::string(program) + ".html"))
                          .lexically_normal();
    std::error_code error;
    return std::filesystem::is_regular_file(page, error) ? page.string() : std::string();
}

std::string SystemPaths::executableDir()
{
    std::error_code error;
    // /proc/self/exe names the running binary on Linux; if it cannot be read, "." is used.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return ".";
    return exe.parent_path().string();
}

} // namespace vpn

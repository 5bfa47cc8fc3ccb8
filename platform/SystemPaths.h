#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vpn {

/// Maps every system path and system command the suite names to its place on the
/// running platform, behind an optional system-root prefix.
///
/// The suite's code names files the way the VPN server knows them
/// ("/private/etc/ppp/chap-secrets", "/Library/Keychains/System.keychain", ...).
/// On Linux those live elsewhere; the table in SystemPaths.cpp says where. A
/// non-empty root puts every mapped path under that folder, so tests and the demo
/// run against a sandbox instead of the real system.
class SystemPaths
{
public:
    /// An empty root means the real system.
    explicit SystemPaths(std::string root = {});

    /// Root from the environment variable VPN_SYSTEM_ROOT (unset or empty: real system).
    static SystemPaths fromEnvironment();

    /// Root from "--system-root DIR" (or "--system-root=DIR") if present in argv,
    /// else from the environment.
    static SystemPaths fromArguments(int argc, const char *const *argv);

    const std::string &root() const { return m_root; }
    bool isSandboxed() const { return !m_root.empty(); }

    /// The place of a path as the VPN server names it. Paths the table does not
    /// know are kept as they are, under the root.
    std::string map(std::string_view serverPath) const;

    /// Same as map() without the root: what the path is called on this platform.
    static std::string platformPath(std::string_view serverPath);

    /// The suite's folder in the current user's configuration folder (the
    /// configurator's working directory), without a trailing slash: from
    /// XDG_CONFIG_HOME, else HOME, else the account's home in the password database;
    /// "" when there is none. It is the person's own, also on a sandbox root.
    std::string preferencesFolder() const;
    static std::string preferencesFolderFrom(const char *xdgConfigHome, const char *home,
                                             const std::string &accountHome);

    /// Group and owner names as the server's files name them, on this platform
    /// ("wheel" -> "root", "localaccounts" -> "vpn-suite", the group of the suite's
    /// administrators, on Linux).
    static std::string groupName(std::string_view serverGroup);

    /// The program and arguments that list the command name of every process, one
    /// per line, without a header ("ps -A -o ucomm=" on the server; Linux's ps wants
    /// the format as an argument of its own).
    static std::vector<std::string> processNamesCommand();

    /// The pid file of the daemon simulator that stands in for the VPN server on
    /// Linux; the running daemon holds a lock on it.
    static constexpr std::string_view kSimulatorPidFile =
        "/var/run/vpnd-simulator/vpnd-simulator.pid";

    /// The pid file of vpnd, the VPN server daemon of ours that drives the real VPN
    /// engines on Linux; the running daemon holds a lock on it.
    static constexpr std::string_view kDaemonPidFile = "/var/run/vpnd.pid";

    /// Where vpnd is looked for on a real system, after the one installed with the
    /// running program: Debian's place and a source install's default.
    static constexpr std::string_view kInstalledDaemons[] = {"/usr/sbin/vpnd",
                                                             "/usr/local/sbin/vpnd"};

    /// The vpnd that serves this real system root: the one installed with the
    /// program in `helperDir` (PREFIX/sbin beside PREFIX/bin), else one in
    /// `kInstalledDaemons`, else the one built beside the program. Never the
    /// simulator: on a real system nothing may pretend to be the server.
    static std::string daemonProgram(const std::string &helperDir);

    /// The program and arguments whose output lists one line per active VPN
    /// connection holding "default", "ppp" and, in its second column, the client's
    /// address: `vpnd --routes` on the real system, else the simulator's netstat.
    std::vector<std::string> activeConnectionsCommand(const std::string &helperDir) const;

    /// The program's help page shipped with the suite ("share/vpn-suite/help/NAME.html"
    /// beside the folder of the programs); "" when it is not there.
    static std::string helpPage(std::string_view program, const std::string &programDir);

    /// Folder of the running executable; helper programs ship beside it.
    static std::string executableDir();

private:
    std::string m_root;
};

} // namespace vpn

#pragma once

#include "FolderHandle.h"
#include "HelperFields.h"
#include "SystemPaths.h"

#include <optional>
#include <string>
#include <vector>

namespace helper {

/// Where the operations act and what they may trust. The sandbox settings (a system
/// root, other NetworkManager places) are taken only when the helper has gained no
/// rights: through pkexec or sudo it acts on the real system alone.
struct OperationSettings
{
    vpn::SystemPaths paths;
    /// Rights were gained through pkexec or sudo: what the helper starts must be
    /// root's and unchangeable by others.
    bool elevated = false;
    /// Running as root: what the helper writes belongs to root.
    bool asRoot = false;
    /// The folder of this program, where a build tree keeps the suite's programs.
    std::string programDir;
    /// Empty: NetworkManager's own, where Debian installs it.
    std::string nmcli;
    std::string keyfileFolder = "/etc/NetworkManager/system-connections";
    /// Present while systemd runs the machine (its documented sign).
    std::string systemdFolder = "/run/systemd/system";
};

/// The suite's own operations that need the superuser, and nothing else: read and
/// install the server's files, read and store the shared secret, make the shared
/// folder and write the configurator ID, start the server at boot or not, start and
/// stop the server, install a NetworkManager connection. Data comes in as fields on
/// standard input; answers go out as fields; no file is ever run by a name the
/// caller gives.
class PrivilegedOperations
{
public:
    explicit PrivilegedOperations(OperationSettings settings);

    /// Exit statuses of the helper.
    static constexpr int kDone = 0;
    static constexpr int kFailed = 1;  ///< the operation failed; "error" says why
    static constexpr int kRefused = 2; ///< not an operation of the suite, or bad input

    /// Runs the operation `words[0]` with its arguments. `output` receives the
    /// answer's fields, and "error" with a sentence for the person on failure.
    int run(const std::vector<std::string> &words, const vpn::HelperFields &input,
            vpn::HelperFields &output);

    /// The operations' names, for the usage text.
    static std::string usage();

private:
    int readServerFiles(vpn::HelperFields &output);
    int installServerFiles(const vpn::HelperFields &input, vpn::HelperFields &output);
    int readSecret(vpn::HelperFields &output);
    int storeSecret(const vpn::HelperFields &input, vpn::HelperFields &output);
    int makeIdFolder(vpn::HelperFields &output);
    int writeId(const vpn::HelperFields &input, vpn::HelperFields &output);
    /// The shared folder of the configurator ID, made if missing and given its
    /// owner, group and mode; nothing, with the reason in `why`, when it cannot be.
    std::optional<vpn::FolderHandle> idFolder(std::string &why) const;
    int setStartAtBoot(const std::string &state, vpn::HelperFields &output);
    int controlServer(bool start, vpn::HelperFields &output);
    /// Whether the server is systemd's vpnd.service: systemd runs and the unit is
    /// installed. Then the unit alone starts and stops it, so that systemd and the
    /// configurator never disagree about whether it runs.
    bool serverIsUnit();
    int controlServerUnit(bool start, const std::vector<std::string> &vpnd,
                          vpn::HelperFields &output);
    int installConnection(const std::string &name, const vpn::HelperFields &input,
                          vpn::HelperFields &output);

    /// Runs one of the suite's own programs: the first of `candidates` that exists.
    /// With rights gained it must be root's and writable by no one else, and it is
    /// run from the descriptor that was checked. Its output, up to its end, goes
    /// into `said`.
    int runSuiteProgram(const std::vector<std::string> &candidates,
                        const std::vector<std::string> &arguments, const std::string &input,
                        const std::vector<std::string> &environment, std::string &said,
                        std::string &why) const;

    /// Owners of what the helper writes: root's when it runs as root, otherwise
    /// (a sandbox) left as the account's own.
    uid_t owner() const;
    gid_t rootGroup() const;
    gid_t administrators() const;

    OperationSettings m_settings;
};

} // namespace helper

#pragma once

#include <string>
#include <vector>

namespace vpn {

class PrivilegedExecutor;

/// Adds VPN connections to the machine's NetworkManager, from a keyfile: the file
/// goes into NetworkManager's keyfile folder (root's, mode 0600, as NetworkManager
/// requires of files that hold secrets) and `nmcli connection load` reads it in.
class NetworkManagerConnections
{
public:
    /// Where the pieces are; tests point them at fakes.
    struct Places
    {
        std::string nmcli;
        /// Folders where VPN plugins register (a "<name>.name" file each).
        std::vector<std::string> pluginFolders;
        std::string keyfileFolder;

        /// The places of a Debian system, nmcli found on PATH.
        static Places system();
    };

    /// `executor` installs the keyfile when this process may not write the keyfile
    /// folder itself; it is not owned and may be null.
    explicit NetworkManagerConnections(Places places, PrivilegedExecutor *executor = nullptr);

    /// The VPN plugins of NetworkManager a connection may need.
    enum class Plugin { L2tp, Strongswan };

    /// Why no connection of that plugin can be added here, naming the Debian
    /// packages that bring what is missing; "" when it can.
    std::string missingPieces(Plugin plugin = Plugin::L2tp) const;

    /// Installs the keyfile under `fileName` (a plain file name) and has the running
    /// NetworkManager load it; a file of that name is replaced. False, with
    /// `problem` set, when it did not happen.
    bool addConnection(const std::string &fileName, const std::string &keyfile,
                       std::string &problem);

    const Places &places() const { return m_places; }

private:
    bool load(const std::string &path, std::string &problem);
    bool installWithRights(const std::string &fileName, const std::string &keyfile,
                           std::string &problem);

    Places m_places;
    PrivilegedExecutor *m_executor;
};

} // namespace vpn

/*
 * Checks that NetworkManager, the wanted VPN plugin and the running daemon are all present, then
 * installs a connection keyfile and has nmcli load it. addConnection first tries to write the file
 * itself. When that fails, the keyfile goes to the privileged helper through the executor, which
 * installs it with administrator rights. Places tells every step which nmcli, plugin folders and
 * keyfile folder to use.
 */
#include "NetworkManagerConnections.h"

#include "AtomicFile.h"
#include "PrivilegedExecutor.h"
#include "ProcessRunner.h"

#include <cstdlib>
#include <filesystem>

namespace vpn {

namespace fs = std::filesystem;

namespace {

// Per-plugin texts for missingPieces' messages, plus the service file that shows the plugin is
// installed.
struct PluginFacts
{
    const char *serviceFile; ///< its service description in the plugin folders
    const char *what;
    const char *package;
};

PluginFacts factsOf(NetworkManagerConnections::Plugin plugin)
{
    // Any plugin other than Strongswan gets the L2TP facts.
    return plugin == NetworkManagerConnections::Plugin::Strongswan
               ? PluginFacts{"nm-strongswan-service.name", "strongSwan (IKEv2)",
                             "network-manager-strongswan"}
               : PluginFacts{"nm-l2tp-service.name", "L2TP", "network-manager-l2tp"};
}

bool validFileName(const std::string &name)
{
    // Refuses names that would point outside the keyfile folder once joined to it: empty, ".",
    // "..", or anything holding a slash.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

NetworkManagerConnections::Places NetworkManagerConnections::Places::system()
{
    return {ProcessRunner::findInPath("nmcli"),
            {"/usr/lib/NetworkManager/VPN", "/etc/NetworkManager/VPN"},
            "/etc/NetworkManager/system-connections"};
}

NetworkManagerConnections::NetworkManagerConnections(Places places, PrivilegedExecutor *executor)
    : m_places(std::move(places)), m_executor(executor)
{
}

std::string NetworkManagerConnections::missingPieces(Plugin wanted) const
{
    const PluginFacts facts = factsOf(wanted);
    // An empty nmcli path (none found) stops the checks here, before the plugin folders or the
    // daemon are asked.
    if (m_places.nmcli.empty())
        return std::string("NetworkManager is not installed. The Debian packages network-manager "
                           "and ") +
               facts.package + " bring it and its " + facts.what + " plugin.";
    bool plugin = false;
    for (const auto &folder : m_places.pluginFolders) {
        // A folder that cannot be examined counts as not holding the plugin, and its error is
        // dropped. Finding the service file in any one folder is enough.
        std::error_code error;
        plugin = plugin || fs::exists(fs::path(folder) / facts.serviceFile, error);
    }
    if (!plugin)
        return std::string("NetworkManager's ") + facts.what +
               " plugin is not installed. The Debian package " + facts.package + " brings it.";
    const auto running = ProcessRunner::run(m_places.nmcli, {"-t", "-f", "RUNNING", "general"});
    // With -t, nmcli prints the bare state, so the output must begin with "running". A failed
    // start, a nonzero exit or any other text all count as not running.
    if (!running.started || running.exitStatus != 0 || running.output.rfind("running", 0) != 0)
        return "NetworkManager is not running on this machine.";
    return {};
}

bool NetworkManagerConnections::addConnection(const std::string &fileName,
                                              const std::string &keyfile, std::string &problem)
{
    if (!validFileName(fileName)) {
        problem = "The connection's file name is not usable.";
        return false;
    }
    // Where this process may write NetworkManager's folder (as root), it does;
    // otherwise the file goes in with administrator rights.
    const std::string path = (fs::path(m_places.keyfileFolder) / fileName).string();
    // Any failed write, not only a permission error, falls through to the helper.
    if (!writeFileAtomically(path, keyfile, 0600))
        return installWithRights(fileName, keyfile, problem);
    return load(path, problem);
}

bool NetworkManagerConnections::load(const std::string &path, std::string &problem)
{
    const auto result = ProcessRunner::run(m_places.nmcli, {"connection", "load", path});
    if (!result.started || result.exitStatus != 0) {
        problem = "NetworkManager did not load the connection " + path + ".";
        return false;
    }
    return true;
}

bool NetworkManagerConnections::installWithRights(const std::string &fileName,
                                                  const std::string &keyfile, std::string &problem)
{
    if (!m_executor) {
        problem = "Adding a connection to NetworkManager needs administrator rights.";
        return false;
    }
    // The keyfile (it holds the account's password) goes to the privileged helper on
    // its standard input; nothing is staged in a folder. Places other than the
    // system's are a test's, which the helper takes only without gained rights.
    std::vector<std::string> words;
    // Options are added only where the places differ from the system's, so the usual call carries
    // just install-connection and the file name.
    const Places system = Places::system();
    if (m_places.keyfileFolder != system.keyfileFolder)
        words.insert(words.end(), {"--keyfile-folder", m_places.keyfileFolder});
    if (m_places.nmcli != system.nmcli)
        words.insert(words.end(), {"--nmcli", m_places.nmcli});
    words.insert(words.end(), {"install-connection", fileName});
    const HelperReply reply = m_executor->runHelper(words, {{"keyfile", keyfile}});
    // On success, problem is left untouched.
    if (!reply.done())
        problem = reply.error;
    return reply.done();
}

} // namespace vpn

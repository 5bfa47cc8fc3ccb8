#include "NetworkManagerConnections.h"

#include "AtomicFile.h"
#include "PrivilegedExecutor.h"
#include "ProcessRunner.h"
#include "ShellQuote.h"

#include <cstdlib>
#include <filesystem>

namespace vpn {

namespace fs = std::filesystem;

namespace {

constexpr const char *kL2tpPluginName = "nm-l2tp-service.name";

bool validFileName(const std::string &name)
{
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

std::string NetworkManagerConnections::missingPieces() const
{
    if (m_places.nmcli.empty())
        return "NetworkManager is not installed. The Debian packages network-manager and "
               "network-manager-l2tp bring it and its L2TP plugin.";
    bool plugin = false;
    for (const auto &folder : m_places.pluginFolders) {
        std::error_code error;
        plugin = plugin || fs::exists(fs::path(folder) / kL2tpPluginName, error);
    }
    if (!plugin)
        return "NetworkManager's L2TP plugin is not installed. The Debian package "
               "network-manager-l2tp brings it.";
    const auto running = ProcessRunner::run(m_places.nmcli, {"-t", "-f", "RUNNING", "general"});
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
    // The keyfile and the script wait in a folder of this user's only.
    char staging[] = "/tmp/vpn-connection-XXXXXX";
    if (!::mkdtemp(staging)) {
        problem = "The connection could not be staged for installing.";
        return false;
    }
    const std::string staged = std::string(staging) + "/" + fileName;
    const std::string script = std::string(staging) + "/install.sh";
    const std::string target = (fs::path(m_places.keyfileFolder) / fileName).string();
    const bool written =
        writeFileAtomically(staged, keyfile, 0600) &&
        writeFileAtomically(script,
                            "install -D -m 600 -o root -g root " + shellQuote(staged) + " " +
                                shellQuote(target) + " && " + shellQuote(m_places.nmcli) +
                                " connection load " + shellQuote(target) + "\n",
                            0700);
    bool done = false;
    if (!written) {
        problem = "The connection could not be staged for installing.";
    } else if (auto child = m_executor->executeWithPrivileges("/bin/sh", {script});
               !child.isValid()) {
        problem = privilegeFailureText(m_executor->lastFailure());
    } else if (child.wait() != 0) {
        problem = "NetworkManager did not take the connection.";
    } else {
        done = true;
    }
    std::error_code error;
    fs::remove_all(staging, error);
    return done;
}

} // namespace vpn

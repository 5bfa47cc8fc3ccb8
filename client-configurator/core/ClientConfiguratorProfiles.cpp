// Connection profiles that today's clients import in one step: made from the
// imported configuration for the selected account, written with the account's
// password and the shared secret in them, or added to NetworkManager directly.
#include "ClientConfigurator.h"

#include "AtomicFile.h"
#include "NetworkManagerConnections.h"

namespace pellory {

std::optional<vpn::ConnectionSettings>
ClientConfigurator::selectedConnection(std::string &problem,
                                       std::optional<vpn::ConnectionKind> kind) const
{
    const auto record = controls.usersTableController.selectedObject();
    if (!m_imported || !record) {
        problem = "Import a configuration and select an account first.";
        return std::nullopt;
    }
    // The server and the account as the window holds them, as for the connection
    // document: an address typed in, or an edited password, counts.
    auto configuration = *m_imported;
    configuration.ipPublicAddress = controls.ipAddressServer.stringValue();
    if (configuration.ipPublicAddress.empty()) {
        problem = kTypeServerAddress;
        return std::nullopt;
    }
    return vpn::ConnectionSettings::of(configuration, {record->user(), record->password()}, problem,
                                       kind);
}

std::optional<std::string>
ClientConfigurator::profileText(vpn::ProfileFormat format, std::string &problem,
                                std::optional<vpn::ConnectionKind> kind) const
{
    const auto settings = selectedConnection(problem, kind);
    return settings ? vpn::profileText(format, *settings, problem) : std::nullopt;
}

namespace {

// The NetworkManager plugin a connection of that kind runs on.
vpn::NetworkManagerConnections::Plugin pluginFor(const vpn::ConnectionSettings &settings)
{
    return settings.kind == vpn::ConnectionKind::Ikev2
               ? vpn::NetworkManagerConnections::Plugin::Strongswan
               : vpn::NetworkManagerConnections::Plugin::L2tp;
}

} // namespace

bool ClientConfigurator::addToNetworkManager(std::string &problem,
                                             std::optional<vpn::ConnectionKind> kind)
{
    const auto settings = selectedConnection(problem, kind);
    if (!settings)
        return false;
    if (!m_services.networkManager) {
        problem = "NetworkManager is not available to this program.";
        return false;
    }
    problem = m_services.networkManager->missingPieces(pluginFor(*settings));
    if (!problem.empty())
        return false;
    // The CA the keyfile names stays in this user's own support folder, which no
    // other account can change.
    std::string caPath;
    if (vpn::profileNeedsCaFile(vpn::ProfileFormat::NetworkManager, *settings)) {
        const std::string name =
            vpn::profileFileName(vpn::ProfileFormat::NetworkManager, *settings);
        caPath = currentPathFileAppSupportDirectory(name.substr(0, name.rfind('.')) + "-ca.pem");
        if (caPath.empty() || !vpn::writeFileAtomically(caPath, settings->caCertificate, 0644)) {
            problem = "The CA certificate could not be kept in Pellory's folder.";
            return false;
        }
    }
    const auto keyfile =
        vpn::profileText(vpn::ProfileFormat::NetworkManager, *settings, problem, caPath);
    return keyfile && m_services.networkManager->addConnection(
                          vpn::profileFileName(vpn::ProfileFormat::NetworkManager, *settings),
                          *keyfile, problem);
}

void ClientConfigurator::createProfile(vpn::ProfileFormat format, Sender)
{
    std::string problem;
    const auto settings = selectedConnection(problem, profileKind);
    // Made once before the save panel, so that a profile that cannot be made asks
    // for no place; any absolute path stands in for the CA file's until then.
    const auto text = settings ? vpn::profileText(format, *settings, problem, "/") : std::nullopt;
    if (!text) {
        alertError("No connection profile was made.", problem);
        return;
    }
    // Where NetworkManager runs, the connection goes straight in; elsewhere the
    // keyfile is saved, with what the machine lacks said beside it.
    std::string missing;
    if (format == vpn::ProfileFormat::NetworkManager) {
        missing = !m_services.networkManager
                      ? std::string("NetworkManager is not available.")
                      : m_services.networkManager->missingPieces(pluginFor(*settings));
        if (missing.empty()) {
            if (addToNetworkManager(problem, profileKind))
                alertSuccess(kConnectionAdded);
            else
                alertError("The VPN connection was not added to NetworkManager.", problem);
            return;
        }
    }
    if (!m_services.panels)
        return;
    const auto path = m_services.panels->runSavePanel(vpn::profileFileName(format, *settings));
    if (!path)
        return;
    if (!vpn::writeProfile(format, *settings, *path, problem)) {
        alertError("The connection profile could not be written.", problem);
        return;
    }
    const std::string caNote = vpn::profileNeedsCaFile(format, *settings)
                                   ? "\nThe CA certificate it names: " + vpn::caFilePath(*path)
                                   : std::string();
    alertSuccess(kProfileWritten, std::string(vpn::kProfileTravelNote) + "\n" + *path + caNote +
                                      (missing.empty() ? "" : "\n" + missing));
}

} // namespace pellory

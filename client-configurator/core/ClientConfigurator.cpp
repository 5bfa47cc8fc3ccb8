#include "ClientConfigurator.h"

#include "SystemPaths.h"

#include "AtomicFile.h"

#include "LinkedFields.h"

#include <filesystem>

namespace pellory {

namespace fs = std::filesystem;

ClientConfigurator::ClientConfigurator(ClientServices services) : m_services(std::move(services))
{
    vpn::linkFields(m_sharedSecretValue, outlets.Shared_Secret, outlets.Shared_SecretSec);
    vpn::linkFields(m_stringValueID, outlets.stringTextID, outlets.stringTextSecID);

    auto &o = outlets;
    o.usersTableController.addListener([this] { showSelectedAccount(); });
    o.userName.addListener([this] { storeInSelectedAccount("user", outlets.userName); });
    o.userPassword.addListener(
        [this] { storeInSelectedAccount("password", outlets.userPassword); });
    o.userPasswordSec.addListener(
        [this] { storeInSelectedAccount("password", outlets.userPasswordSec); });
}

void ClientConfigurator::showSelectedAccount()
{
    const auto selected = outlets.usersTableController.selectedObject();
    outlets.userName.setStringValue(selected ? selected->user() : std::string());
    const std::string password = selected ? selected->password() : std::string();
    outlets.userPassword.setStringValue(password);
    outlets.userPasswordSec.setStringValue(password);
}

void ClientConfigurator::storeInSelectedAccount(const char *key, const vpn::TextField &field)
{
    auto &table = outlets.usersTableController;
    if (table.selectionIndex() >= 0)
        table.setValueAt(static_cast<size_t>(table.selectionIndex()), key, field.stringValue());
    // With no account selected the fields still keep what was typed, in step.
    if (std::string_view(key) == "password") {
        outlets.userPassword.setStringValue(field.stringValue());
        outlets.userPasswordSec.setStringValue(field.stringValue());
    }
}

void ClientConfigurator::awakeFromNib()
{
    readIDVpnFromFile();

    const bool showID = m_services.defaults && m_services.defaults->boolForKey("showID");
    outlets.stringTextID.setHidden(!showID);
    outlets.stringTextSecID.setHidden(showID);
    outlets.showID.setState(showID ? vpn::CheckBox::On : vpn::CheckBox::Off);

    procHidePassword();
    procHideSharedSecret();
}

std::string
ClientConfigurator::currentPathFileAppSupportDirectory(const std::string &fileName) const
{
    if (m_services.applicationSupportDirectory.empty())
        return {};
    const fs::path folder = fs::path(m_services.applicationSupportDirectory) / kBundleIdentifier;
    vpn::createFolders(folder.string(), 0700);
    return (folder / fileName).string();
}

void ClientConfigurator::viewHelp(Sender)
{
    // The page ships with the program, so help works without a network too.
    const std::string page =
        vpn::SystemPaths::helpPage("pellory", vpn::SystemPaths::executableDir());
    if (page.empty())
        alertError("The help page could not be opened.",
                   "It is not installed beside Pellory (share/vpn-suite/help/pellory.html).");
    else if (!m_services.workspace || !m_services.workspace->openFile(page))
        alertError("The help page could not be opened.", page);
}

bool ClientConfigurator::applicationShouldTerminateAfterLastWindowClosed()
{
    saveID();
    return true;
}

void ClientConfigurator::alertError(const std::string &message, const std::string &details)
{
    if (m_services.alerts)
        m_services.alerts->alertError(message, details);
}

void ClientConfigurator::alertSuccess(const std::string &message, const std::string &details)
{
    if (m_services.alerts)
        m_services.alerts->alertSuccess(message, details);
}

void ClientConfigurator::copyStringToPboard(const std::string &text, bool concealed)
{
    if (m_services.pasteboard)
        m_services.pasteboard->setString(text, concealed);
}

} // namespace pellory

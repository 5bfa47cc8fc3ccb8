/*
 * Sets up the controller's links and listeners, start-up, the support folder, help, and the
 * forwarding of alerts and clipboard text to optional services. The constructor ties the shared
 * secret and the ID each to their plain and masked field. A change of the account table's
 * selection refills the account fields, and edits of those fields flow back into the selected
 * record. start() reads the stored ID, applies the saved showID setting and masks the passwords
 * and the shared secret. Each service used here is checked before use and skipped when absent.
 */
#include "ClientConfigurator.h"

#include "SystemPaths.h"

#include "AtomicFile.h"

#include "LinkedFields.h"

#include <filesystem>

namespace pellory {

namespace fs = std::filesystem;

ClientConfigurator::ClientConfigurator(ClientServices services) : m_services(std::move(services))
{
    vpn::linkFields(m_sharedSecretValue, controls.Shared_Secret, controls.Shared_SecretSec);
    vpn::linkFields(m_stringValueID, controls.stringTextID, controls.stringTextSecID);

    auto &o = controls;
    // Selecting a row copies that account into the name and password fields. Both password fields
    // are stored under the same "password" key.
    o.usersTableController.addListener([this] { showSelectedAccount(); });
    o.userName.addListener([this] { storeInSelectedAccount("user", controls.userName); });
    o.userPassword.addListener(
        [this] { storeInSelectedAccount("password", controls.userPassword); });
    o.userPasswordSec.addListener(
        [this] { storeInSelectedAccount("password", controls.userPasswordSec); });
}

void ClientConfigurator::showSelectedAccount()
{
    // With no selected account both fields become "", so no earlier account's values remain.
    const auto selected = controls.usersTableController.selectedObject();
    controls.userName.setStringValue(selected ? selected->user() : std::string());
    const std::string password = selected ? selected->password() : std::string();
    controls.userPassword.setStringValue(password);
    controls.userPasswordSec.setStringValue(password);
}

void ClientConfigurator::storeInSelectedAccount(const char *key, const vpn::TextField &field)
{
    auto &table = controls.usersTableController;
    // A negative selection index means that no account is selected, so the edit goes into no
    // record.
    if (table.selectionIndex() >= 0)
        table.setValueAt(static_cast<size_t>(table.selectionIndex()), key, field.stringValue());
    // With no account selected the fields still keep what was typed, in step.
    if (std::string_view(key) == "password") {
        controls.userPassword.setStringValue(field.stringValue());
        controls.userPasswordSec.setStringValue(field.stringValue());
    }
}

void ClientConfigurator::start()
{
    // The stored ID is read first, before the visibility settings below are applied.
    readIDVpnFromFile();

    // Without defaults the ID starts masked.
    const bool showID = m_services.defaults && m_services.defaults->boolForKey("showID");
    controls.stringTextID.setHidden(!showID);
    controls.stringTextSecID.setHidden(showID);
    controls.showID.setState(showID ? vpn::CheckBox::On : vpn::CheckBox::Off);

    procHidePassword();
    procHideSharedSecret();
}

std::string
ClientConfigurator::currentPathFileAppSupportDirectory(const std::string &fileName) const
{
    // With no data folder the path is "" and no folder is made.
    if (m_services.applicationSupportDirectory.empty())
        return {};
    const fs::path folder = fs::path(m_services.applicationSupportDirectory) / kBundleIdentifier;
    // The folder is created with mode 0700 on every call, before the path is returned.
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
    // The ID is saved before the program is allowed to end.
    saveID();
    return true;
}

void ClientConfigurator::alertError(const std::string &message, const std::string &details)
{
    // Without an alerts service the message is dropped, as is the clipboard text below when there
    // is no pasteboard.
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

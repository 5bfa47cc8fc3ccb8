#include "ServerConfigurator.h"

#include "LinkedFields.h"
#include "PasswordGenerator.h"

#include <filesystem>

namespace tarnwick {

namespace {

// Default of every length and count the configurator keeps in its user defaults.
constexpr const char *kDefaultLength = "20";

} // namespace

ServerConfigurator::ServerConfigurator(ConfiguratorServices services)
    : m_services(std::move(services)), m_ownProcesses(vpn::createProcessList(m_services.paths))
{
    setIpPublicAddress("");
    setAuthorizationRef(nullptr);

    // Dravik ships beside the configurator; a missing tool leaves the path empty and
    // storing the shared secret then fails without harm.
    const std::string dravik = helperDir() + "/dravik";
    if (std::filesystem::exists(dravik))
        m_pathFileDravik = dravik;

    setIdFileKey("Qm7TzR2xLp9WbN4kHs6D");

    if (m_services.privileges && m_services.privileges->createAuthorization())
        setAuthorizationRef(m_services.privileges);

    controls.usersTableController.setFactory([this] { return newUsersRecord(); });
    vpn::linkFields(m_sharedSecretValue, controls.Shared_Secret, controls.Shared_SecretSec);
    vpn::linkFields(m_stringValueID, controls.stringTextID, controls.stringTextSecID);
}

ServerConfigurator::~ServerConfigurator() = default;

const vpn::ProcessList &ServerConfigurator::processes() const
{
    return m_services.processes ? *m_services.processes : *m_ownProcesses;
}

std::string ServerConfigurator::helperDir() const
{
    return m_services.helperDir.empty() ? vpn::SystemPaths::executableDir() : m_services.helperDir;
}

std::shared_ptr<vpn::Users> ServerConfigurator::newUsersRecord() const
{
    const std::string name = "User" + std::to_string(m_accountsAtLastChange + 1);
    int length = 0;
    if (m_services.defaults) {
        if (auto stored = m_services.defaults->stringForKey("lengthPassword"))
            length = vpn::intValueOfText(*stored);
    }
    return std::make_shared<vpn::Users>(name, PasswordGenerator().generate(length));
}

void ServerConfigurator::loadLengthDefault(const char *key, vpn::TextField &field)
{
    if (auto stored = m_services.defaults->stringForKey(key)) {
        field.setStringValue(*stored);
    } else {
        field.setStringValue(kDefaultLength);
        m_services.defaults->setString(key, kDefaultLength);
    }
}

void ServerConfigurator::start()
{
    getPublicAddressTimer();
    getLocalAddressTimer();
    loadSavedSettings();

    statusItem.create();

    setStatusMenuVpnOn(true);
    setStatusMenuVpnOff(true);
    controls.runVpnButton.setEnabled(true);

    controls.autoConfigNotice.setHidden(true);
    if (controls.countUsersAutoConfig.stringValue().empty())
        controls.countUsersAutoConfig.setStringValue("10");

    controls.readProblem.setHidden(true);
    readParamSys();
    // The shared folder is made with the rights the read was given; when they were
    // refused, asking again right away would only repeat the question. Storing the
    // ID makes the folder later.
    if (m_installedConfigurationRead && !createSysDirectory() && m_services.alerts)
        m_services.alerts->alertError("The folder for the configurator ID could not be made.",
                                      m_privilegeProblem);

    if (m_services.scheduler && !m_timerControlVPNScheduled) {
        m_services.scheduler->scheduleRepeating(1.0, [this] { setControlVPN(); });
        m_timerControlVPNScheduled = true;
    }
}

void ServerConfigurator::loadSavedSettings()
{
    // The working folder is also where the settings store keeps its file, and the
    // store may have made it open to others: closed to this account before anything
    // is staged there. Where it cannot be, each command that stages says so.
    privateWorkingFolder();
    readIDVpnFromFile();

    loadLengthDefault("lengthID", controls.lengthID);

    const bool showID = m_services.defaults->boolForKey("showID");
    controls.stringTextID.setHidden(!showID);
    controls.stringTextSecID.setHidden(showID);
    controls.showID.setState(showID ? vpn::CheckBox::On : vpn::CheckBox::Off);

    controls.serverName.setStringValue(
        m_services.defaults->stringForKey(kServerNameKey).value_or(std::string()));
    loadLengthDefault("countUsersCreate", controls.countUsersCreate);
    loadLengthDefault("lengthPassword", controls.lengthPassword);
    loadLengthDefault("lengthSharedSecret", controls.lengthGenSharedSecret);

    procHidePassword();
    procHideSharedSecret();
}

void ServerConfigurator::readParam(Sender)
{
    readParamSys();
}

void ServerConfigurator::showWindow(Sender)
{
    controls.windowConfigurator.makeKeyAndOrderFront();
}

} // namespace tarnwick

// Reading the VPN server's installed configuration into the window.
#include "KYConfiguratorMain.h"

#include "AtomicFile.h"
#include "PropertyList.h"
#include "ShellQuote.h"

#include <filesystem>

#include <pwd.h>
#include <unistd.h>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// Falls back to the numeric effective uid when no account entry exists for it, so the chown in
// getSysFile still names an owner.
std::string currentUserName()
{
    if (const passwd *entry = ::getpwuid(::geteuid()))
        return entry->pw_name;
    return std::to_string(::geteuid());
}

// Keeps only the string elements of an array, in order. A null or non-array value gives an empty
// list.
std::vector<std::string> stringArray(const vpn::PlistValue *value)
{
    std::vector<std::string> result;
    if (const auto *array = value ? value->asArray() : nullptr) {
        for (const auto &element : *array) {
            if (const std::string *text = element.asString())
                result.push_back(*text);
        }
    }
    return result;
}

void readPool(const vpn::PlistValue &settings, std::string_view service, vpn::TextField &start,
              vpn::TextField &end)
{
    const auto pool = stringArray(settings.at({"Servers", service, "IPv4", "DestAddressRanges"}));
    // The first two strings are the pool's start and end. With fewer than two, both fields keep
    // what they showed.
    if (pool.size() > 1) {
        start.setStringValue(pool[0]);
        end.setStringValue(pool[1]);
    }
}

} // namespace

// Copies the server's accounts and settings files into the working folder as root, gives them to
// the current user, then appends to the completion marker. It returns true only when the script
// was written and the marker appeared within runScriptAsSuperuser's wait. The cp errors are
// silenced, so success does not mean that either copy exists.
bool KYConfiguratorMain::getSysFile()
{
    const std::string dir = getCurrentDir();
    // Paths and the user name are shell-quoted because they all go into one command line run as
    // the superuser.
    const std::string user = vpn::shellQuote(currentUserName());
    const std::string stagedUsers = vpn::shellQuote(dir + "/users.plist");
    const std::string stagedSettings =
        vpn::shellQuote(dir + "/com.apple.RemoteAccessServers.plist");
    // A server without files yet is no error: the copies are then simply missing.
    const std::string command = "cp -f " + vpn::shellQuote(m_services.paths.map(kUsersFile)) + " " +
                                stagedUsers + " 2>/dev/null; " + " cp -f " +
                                vpn::shellQuote(m_services.paths.map(kRemoteAccessFile)) + " " +
                                stagedSettings + " 2>/dev/null; " + "chown " + user + " " +
                                stagedUsers + " 2>/dev/null; " + "chown " + user + " " +
                                stagedSettings + " 2>/dev/null; " + markerCommand();
    const std::string script = writeScript(command);
    return !script.empty() && runShFileAdmin(script);
}

void KYConfiguratorMain::readParamSys()
{
    // The steps are to stage the copies, parse them, fill the outlets, and finally delete the
    // staged copies, which hold passwords.
    setPrivilegePurpose("read the VPN server's settings, accounts and shared secret");
    if (!getSysFile()) {
        // The window keeps what it showed, and says that it is not the server's.
        if (!m_installedConfigurationRead) {
            outlets.readProblem.setStringValue(
                "The VPN server's settings could not be read: " + m_privilegeProblem +
                " The window does not show the server's configuration. Press Re-read to try "
                "again.");
            outlets.readProblem.setHidden(false);
        } else if (m_services.alerts) {
            m_services.alerts->alertError("The VPN server's settings could not be read again.",
                                          m_privilegeProblem);
        }
        return;
    }
    m_installedConfigurationRead = true;
    outlets.readProblem.setHidden(true);
    outlets.readProblem.setStringValue({});

    const std::string dir = getCurrentDir();
    const std::string settingsPath = dir + "/com.apple.RemoteAccessServers.plist";
    const std::string accountsPath = dir + "/users.plist";
    std::error_code error;

    // A copy that is no property list reads as a dictionary without keys.
    std::optional<vpn::PlistValue> settings;
    // The shared secret is loaded only when a settings copy was staged.
    if (fs::exists(settingsPath, error)) {
        settings = vpn::PropertyList::readFile(settingsPath);
        if (!settings || !settings->isDictionary())
            settings = vpn::PlistValue(vpn::PlistValue::Dictionary{});
        setSharedSecretValue(getPasswordKeychain());
    }

    // An accounts file that cannot be read is left alone rather than read as empty:
    // a save would otherwise delete every account on the server.
    std::optional<vpn::PlistValue> accounts;
    if (fs::exists(accountsPath, error)) {
        accounts = vpn::PropertyList::readFile(accountsPath);
        // A file that parses but is not an array counts as unreadable, so the account table keeps
        // its rows.
        if (accounts && !accounts->isArray())
            accounts.reset();
    }

    auto &o = outlets;
    if (settings) {
        readPool(*settings, "com.apple.ppp.l2tp", o.Start_ip_L2TP, o.End_ip_L2TP);
        readPool(*settings, "com.apple.ppp.pptp", o.Start_ip_PPTP, o.End_ip_PPTP);

        const auto active = stringArray(settings->find("ActiveServers"));
        // Two active servers turn both boxes on and none turns both off. With one, L2TP is on when
        // it is com.apple.ppp.l2tp, and PPTP is on for any other name. Three or more leave both
        // boxes as they were.
        if (active.size() == 2) {
            o.Enable_L2TP.setState(vpn::CheckBox::On);
            o.Enable_PPTP.setState(vpn::CheckBox::On);
        } else if (active.empty()) {
            o.Enable_L2TP.setState(vpn::CheckBox::Off);
            o.Enable_PPTP.setState(vpn::CheckBox::Off);
        } else if (active.size() == 1) {
            const bool l2tp = active[0] == "com.apple.ppp.l2tp";
            o.Enable_L2TP.setState(l2tp ? vpn::CheckBox::On : vpn::CheckBox::Off);
            o.Enable_PPTP.setState(l2tp ? vpn::CheckBox::Off : vpn::CheckBox::On);
        }

        const vpn::PlistValue *mppe =
            settings->at({"Servers", "com.apple.ppp.pptp", "PPP", "MPPEKeySize128"});
        // Only an integer 1 checks 128-bit MPPE; a missing or different value clears it.
        o.MPPEKeySize.setState(mppe && mppe->asInteger() == 1 ? vpn::CheckBox::On
                                                              : vpn::CheckBox::Off);

        // DNS servers and search domains come from the L2TP service only, and they replace the
        // tables' rows. Without a settings copy the tables are left untouched.
        o.dnsServersTableController.removeAll();
        for (const auto &address : stringArray(settings->at(
                 {"Servers", "com.apple.ppp.l2tp", "DNS", "OfferedServerAddresses"}))) {
            auto record = o.dnsServersTableController.newObject();
            record->setDnsServer(address);
            o.dnsServersTableController.addObject(record);
        }
        o.domainsTableController.removeAll();
        for (const auto &domain : stringArray(
                 settings->at({"Servers", "com.apple.ppp.l2tp", "DNS", "OfferedSearchDomains"}))) {
            auto record = o.domainsTableController.newObject();
            record->setDomain(domain);
            o.domainsTableController.addObject(record);
        }
    }

    if (accounts) {
        // The whole list in one change: the table redraws once, however many rows,
        // and no row draws a new password only to be overwritten.
        std::vector<std::shared_ptr<vpn::Users>> records;
        // asArray is non-null here, because a non-array accounts value was reset above.
        records.reserve(accounts->asArray()->size());
        for (const auto &entry : *accounts->asArray()) {
            const std::string *user = entry.find("User") ? entry.find("User")->asString() : nullptr;
            const std::string *password =
                entry.find("Password") ? entry.find("Password")->asString() : nullptr;
            // An entry whose User or Password is missing or not a string gets an empty string in
            // that column.
            records.push_back(std::make_shared<vpn::Users>(user ? *user : std::string(),
                                                           password ? *password : std::string()));
        }
        o.usersTableController.setObjects(std::move(records));
    }

    // Start at boot is read from the hostconfig file directly, not from a staged copy. The box is
    // on only when the text contains kStartAtBootSetting anywhere.
    const std::string text = vpn::readWholeFile(m_services.paths.map(kHostconfigFile));
    o.StartVPNatStart.setState(text.find(kStartAtBootSetting) != std::string::npos
                                   ? vpn::CheckBox::On
                                   : vpn::CheckBox::Off);

    // settings is set whenever its copy existed, so both staged copies are removed here, including
    // an accounts copy that failed to parse.
    if (settings)
        fs::remove(settingsPath, error);
    if (fs::exists(accountsPath, error))
        fs::remove(accountsPath, error);
}

} // namespace tarnwick

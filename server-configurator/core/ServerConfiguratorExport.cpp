// Client configuration files: the installed configuration, archived, encrypted with
// the configurator ID and written as marked hex text; and their import.
#include "ServerConfigurator.h"
#include "SettingsKeys.h"
#include "VpnProtocols.h"

#include "Utf8.h"

#include "AtomicFile.h"
#include "ClientConfiguration.h"
#include "ClientConfigurationText.h"
#include "PropertyList.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <cctype>

namespace tarnwick {

namespace fs = std::filesystem;
using vpn::PlistValue;

namespace {

// Every failed import layer (read, hex, decryption, archive shape) ends with this same text.
constexpr const char *kWrongID = "ID Tarnwick is not correct";
// sendConfigFile appends "&body=" and the percent-encoded configuration to this prefix.
constexpr const char *kMailStart = "mailto:?&subject=Tarnwick";

/// Every byte but the unreserved ones escaped: mail programs read a raw "+" in a
/// mailto body as a blank, which would cut the configuration's marker off.
std::string percentEncoded(std::string_view text)
{
    // Each escaped byte becomes "%" and two upper-case hex digits: "+" (0x2B) gives "%2B", a blank
    // (0x20) gives "%20".
    static const char *hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // The byte is read as unsigned char, so std::isalnum never receives a negative value for
        // bytes above 127.
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

// With no alerts service set, messages are dropped silently. The same holds for alertSuccess.
void ServerConfigurator::alertError(const std::string &message, const std::string &details)
{
    if (m_services.alerts)
        m_services.alerts->alertError(message, details);
}

void ServerConfigurator::alertSuccess(const std::string &message, const std::string &details)
{
    if (m_services.alerts)
        m_services.alerts->alertSuccess(message, details);
}

// The date is written in local time as YYYY-MM-DD. Ten characters and the terminator fit in the
// 16-byte buffer for four-digit years.
std::string ServerConfigurator::dateNowString() const
{
    const std::time_t now = m_services.now();
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// Every ".txt" in the file name is removed and exactly one is appended: "a.txt.txt" gives "a.txt",
// "my.txtfile" gives "myfile.txt".
std::string ServerConfigurator::configFilePath(const std::string &chosen)
{
    fs::path path(chosen);
    std::string name = path.filename().string();
    for (size_t at; (at = name.find(".txt")) != std::string::npos;)
        name.erase(at, 4);
    return (path.parent_path() / name).string() + ".txt";
}

// getSysFile fills m_serverFiles, and every path after it clears them again. Success needs both
// entries present, the settings to parse as a dictionary and the accounts to parse as an array.
// Only on success is the shared secret refreshed from the keychain, so clientConfigurationRoot
// then carries the installed secret.
std::optional<ServerConfigurator::InstalledConfiguration>
ServerConfigurator::gatherInstalledConfiguration()
{
    getSysFile();
    const auto settingsFile = m_serverFiles.find("settings");
    const auto accountsFile = m_serverFiles.find("accounts");
    if (settingsFile == m_serverFiles.end() || accountsFile == m_serverFiles.end()) {
        m_serverFiles.clear();
        return std::nullopt;
    }
    auto settings = vpn::PropertyList::read(std::string_view(settingsFile->second));
    auto accounts = vpn::PropertyList::read(std::string_view(accountsFile->second));
    m_serverFiles.clear();
    if (!settings || !settings->isDictionary() || !accounts || !accounts->isArray())
        return std::nullopt;
    setSharedSecretValue(getPasswordKeychain());
    return InstalledConfiguration{std::move(*settings), std::move(*accounts)};
}

// clientConnectionForSelectedUser reads this same dictionary back with
// ClientConfiguration::fromRoot, so the two stay in step.
PlistValue ServerConfigurator::clientConfigurationRoot(const PlistValue &accounts,
                                                       const PlistValue &settings) const
{
    return PlistValue::Dictionary{
        {vpn::keys::kUsersArray, accounts},
        {vpn::keys::kSettingDic, settings},
        {vpn::keys::kSharedSecret, sharedSecretValue()},
        {vpn::keys::kIpPublicAddress, addressForClients()},
        // The IKEv2 profiles carry it: the client checks the server's certificate
        // against it.
        {vpn::keys::kCaCertificate, caCertificate()},
    };
}

// The configurator ID is the encoding key. A failed encode gives nullopt, which the callers report
// as a write or mail failure.
std::optional<std::string>
ServerConfigurator::clientConfigurationText(const PlistValue &accounts,
                                            const PlistValue &settings) const
{
    return vpn::ClientConfigurationText::encode(clientConfigurationRoot(accounts, settings),
                                                stringValueID());
}

// The profile is built from the connection settings only when they exist; problem then holds
// whichever step failed.
std::optional<std::string>
ServerConfigurator::clientProfileForSelectedUser(vpn::ProfileFormat format, std::string &problem,
                                                 std::optional<vpn::ConnectionKind> kind)
{
    const auto settings = clientConnectionForSelectedUser(kind, problem);
    return settings ? vpn::profileText(format, *settings, problem) : std::nullopt;
}

// Checks run in order: unreadable server files, then no client address, then the selected account.
// The installed configuration is gathered first, so the keychain secret is refreshed even when a
// later check fails.
std::optional<vpn::ConnectionSettings>
ServerConfigurator::clientConnectionForSelectedUser(std::optional<vpn::ConnectionKind> kind,
                                                    std::string &problem)
{
    std::optional<vpn::ConnectionSettings> connection;
    auto installed = gatherInstalledConfiguration();
    // With no selected installed account, that alert has said why.
    const auto account = installed ? selectedInstalledAccount(installed->accounts) : std::nullopt;
    if (!installed) {
        problem = "The server's settings or accounts could not be read.";
    } else if (addressForClients().empty()) {
        problem = kNoAddressForClients;
    } else if (account) {
        // Read back as a client reads the decoded file: the profile carries exactly
        // what the client configuration would.
        const auto configuration = vpn::ClientConfiguration::fromRoot(
            clientConfigurationRoot(*account, installed->settings));
        // The root holds the single selected account, so front() is that account.
        if (!configuration || configuration->accounts.empty())
            problem = "The server's settings or accounts could not be read.";
        else
            connection = vpn::ConnectionSettings::of(
                *configuration, configuration->accounts.front(), problem, kind);
    }
    return connection;
}

// The one account is wrapped in an array so that callers treat it like the full installed list.
// With two installed accounts, selecting row 2 gives the "not installed yet" alert.
std::optional<PlistValue> ServerConfigurator::selectedInstalledAccount(const PlistValue &accounts)
{
    const int row = controls.usersTableController.selectionIndex();
    const auto *list = accounts.asArray();
    // The table's row stands for the installed account at the same place; with no
    // row, or a row the installed list does not reach, there is nothing to export.
    if (row < 0 || !list || static_cast<size_t>(row) >= list->size()) {
        alertError("No configuration was exported.",
                   row < 0 ? "Select the account to export in the account table first."
                           : "The selected account is not installed on the server yet. "
                             "Save the settings first.");
        return std::nullopt;
    }
    return PlistValue(PlistValue::Array{(*list)[static_cast<size_t>(row)]});
}

const char *const ServerConfigurator::kNoAddressForClients =
    "Tarnwick knows no address at which the clients reach this server: no public address "
    "was found for it. Give the server's name or address in Server name (the setting "
    "serverName of tarnwick.ini; tarnwick set --server-name NAME), or on the command line "
    "with tarnwick export --server ADDRESS.";

// Precedence runs as follows: an address set on m_addressForClients, then the server name field,
// then the stored server name, then the detected public address. The result is empty only when all
// four are empty.
std::string ServerConfigurator::addressForClients() const
{
    if (m_addressForClients)
        return *m_addressForClients;
    if (const std::string &name = controls.serverName.stringValue(); !name.empty())
        return name;
    if (m_services.defaults) {
        if (auto name = m_services.defaults->stringForKey(kServerNameKey); name && !name->empty())
            return *name;
    }
    return ipPublicAddress();
}

// Checked before any panel opens or file is read, so a refused export shows no dialog. The ID is
// checked before the address.
bool ServerConfigurator::refuseExport()
{
    if (stringValueID().empty()) {
        // The empty key is a key anyone has: such a file would carry every password open.
        alertError("No client configuration was exported.",
                   "There is no configurator ID. Generate one first: it is the key of every "
                   "client configuration, and your users type it into Pellory.");
        return true;
    }
    // Without it the clients would not know where to connect.
    if (addressForClients().empty()) {
        alertError("No client configuration was exported.", kNoAddressForClients);
        return true;
    }
    return false;
}

void ServerConfigurator::saveConfigFile(bool selectedOnly)
{
    if (!m_services.panels || refuseExport())
        return;
    // The dated suggestion is offered only when checkVersionOs() holds; otherwise the save panel
    // gets an empty name.
    const auto chosen = m_services.panels->runSavePanel(
        checkVersionOs() ? dateNowString() + "-Tarnwick" : std::string());
    if (!chosen)
        return;
    const std::string path = configFilePath(*chosen);
    if (auto installed = gatherInstalledConfiguration()) {
        std::optional<PlistValue> accounts =
            selectedOnly ? selectedInstalledAccount(installed->accounts) : installed->accounts;
        // When selectedOnly finds no account, selectedInstalledAccount has already alerted, so
        // nothing more is said here.
        if (accounts) {
            const auto text = clientConfigurationText(*accounts, installed->settings);
            if (!text || !vpn::writeFileAtomically(path, *text))
                alertError("The configuration file could not be written.", path);
        }
    } else {
        alertError("No configuration was exported.",
                   "The server's settings or accounts could not be read.");
    }
}

void ServerConfigurator::saveConfigFileForAllUsers(Sender)
{
    saveConfigFile(false);
}

void ServerConfigurator::saveConfigFileForSelectedUser(Sender)
{
    saveConfigFile(true);
}

// Files go into a subfolder named by today's date under the chosen directory. The folder is
// created with mode 0700 and each file with 0600.
void ServerConfigurator::saveConfigFileForEachUser(Sender)
{
    if (!m_services.panels || refuseExport())
        return;
    const auto chosen = m_services.panels->runDirectoryPanel("Save to Directory");
    if (!chosen)
        return;
    const std::string target = *chosen + "/" + dateNowString() + "/";
    // Its file names are the accounts' names: for the administrator's eyes only.
    if (!vpn::createFolders(target, 0700)) {
        alertError("No configuration was exported.", "The folder " + target + " cannot be made.");
        return;
    }
    if (auto installed = gatherInstalledConfiguration()) {
        std::string failed;
        // gatherInstalledConfiguration returned only after checking that the accounts are an
        // array, so dereferencing asArray() is sound here.
        const auto &accounts = *installed->accounts.asArray();
        std::size_t done = 0;
        for (const auto &account : accounts) {
            // Progress is reported before accounts 0, 250, 500 and so on, with one final report at
            // the total after the loop.
            if (m_services.progress && done % 250 == 0)
                m_services.progress(done, accounts.size());
            ++done;
            const PlistValue *user = account.find(vpn::keys::kUser);
            const std::string name = user && user->asString() ? *user->asString() : std::string();
            const auto text =
                clientConfigurationText(PlistValue::Array{account}, installed->settings);
            // A name holding "/" would write outside the dated folder: such an account is
            // skipped and named, the others are written.
            // Each file whole by its rename; all of them on disk by one flush below,
            // not one per file.
            if (name.find('/') != std::string::npos || !text ||
                !vpn::writeFileAtomically(target + name + ".txt", *text, 0600,
                                          vpn::Durability::Deferred))
                failed += name + "\n";
        }
        // A single folder sync follows all the deferred writes. A failed sync and failed files are
        // reported separately, so both alerts can appear.
        const bool synced = vpn::syncFolder(target);
        if (m_services.progress)
            m_services.progress(accounts.size(), accounts.size());
        if (!synced)
            alertError("The configuration files may not be on disk yet.",
                       "Flushing " + target + " to disk failed.");
        if (!failed.empty())
            alertError("Some configuration files could not be written.", failed);
    } else {
        alertError("No configuration was exported.",
                   "The server's settings or accounts could not be read.");
    }
}

// Needs no panel. A failed encode, a missing workspace and a refused URL all give the same alert.
void ServerConfigurator::sendConfigFile(bool selectedOnly)
{
    if (refuseExport())
        return;
    if (auto installed = gatherInstalledConfiguration()) {
        std::optional<PlistValue> accounts =
            selectedOnly ? selectedInstalledAccount(installed->accounts) : installed->accounts;
        if (accounts) {
            const auto text = clientConfigurationText(*accounts, installed->settings);
            if (!text || !m_services.workspace ||
                !m_services.workspace->openUrl(std::string(kMailStart) +
                                               "&body=" + percentEncoded(*text)))
                alertError("No mail message could be opened for the configuration.",
                           "Save the configuration to a file and send that instead.");
        }
    }
}

void ServerConfigurator::sendConfigFileForAllUsers(Sender)
{
    sendConfigFile(false);
}

void ServerConfigurator::sendConfigFileForSelectedUser(Sender)
{
    sendConfigFile(true);
}

// First walks every string value and dictionary key at any depth. Any control character below 0x20
// (tab and newline included), DEL, or text that fitsInXmlText rejects marks the settings bad. Then
// the active-service list, if present, must be an array of strings naming offered services, and
// the services dictionary, if present, may have only offered services as keys. Settings lacking
// either key pass those checks.
std::string ServerConfigurator::importedSettingsProblem(const PlistValue &settings)
{
    // The services of this server's protocols.
    const auto offered = [](std::string_view key) { return vpn::vpnProtocolForService(key); };
    // A client file may come from anyone: its texts reach the server's files and,
    // through the daemon, its log, which the agent trusts.
    std::string problem;
    // A std::function holds the lambda so that it can call itself through the captured walk.
    const std::function<void(const PlistValue &)> walk = [&](const PlistValue &value) {
        const auto badText = [](const std::string &text) {
            return !vpn::detail::fitsInXmlText(text) ||
                   std::any_of(text.begin(), text.end(),
                               [](unsigned char c) { return c < 0x20 || c == 0x7f; });
        };
        // A later bad text overwrites the message, but any non-empty message stops the import.
        if (const std::string *text = value.asString(); text && badText(*text))
            problem = "A setting holds a control character or a character the server's files "
                      "cannot hold.";
        if (const auto *array = value.asArray())
            for (const auto &item : *array)
                walk(item);
        if (const auto *dictionary = value.asDictionary()) {
            for (const auto &[key, item] : *dictionary) {
                if (badText(key))
                    problem = "A setting's name holds a control character.";
                walk(item);
            }
        }
    };
    walk(settings);
    if (!problem.empty())
        return problem;
    if (const PlistValue *active = settings.find(vpn::keys::kActiveServers)) {
        if (!active->asArray())
            return "The list of active services is not a list.";
        for (const auto &name : *active->asArray()) {
            if (!name.asString() || !offered(*name.asString()))
                return "The settings name an active service this server does not offer.";
        }
    }
    if (const PlistValue *servers = settings.find(vpn::keys::kServers)) {
        if (!servers->asDictionary())
            return "The settings' services are not a dictionary.";
        for (const auto &[name, service] : *servers->asDictionary()) {
            if (!offered(name))
                return "The settings hold a service this server does not offer.";
        }
    }
    return {};
}

// Checks run in order: decoding, the entries' shape, each account, the settings, then rights.
// Nothing before acquireRightsFor writes anything, so a failure there leaves the server and the
// window's secret untouched.
void ServerConfigurator::loadFromFile(Sender)
{
    if (!m_services.panels)
        return;
    const auto chosen = m_services.panels->runOpenPanel();
    if (!chosen)
        return;
    // Every layer must hold: hex text, decryption with the ID, a keyed archive of a
    // dictionary with the entries the import needs. Anything else changes nothing.
    std::optional<PlistValue> configuration;
    // The read is capped at kMaxTextSize. An unreadable or oversized file leaves configuration
    // empty and falls through to the kWrongID alert.
    if (const auto text = vpn::readRegularFile(*chosen, vpn::ClientConfigurationText::kMaxTextSize))
        configuration = vpn::ClientConfigurationText::decode(*text, stringValueID());
    const PlistValue *accounts =
        configuration ? configuration->find(vpn::keys::kUsersArray) : nullptr;
    const PlistValue *settings =
        configuration ? configuration->find(vpn::keys::kSettingDic) : nullptr;
    const PlistValue *secret =
        configuration ? configuration->find(vpn::keys::kSharedSecret) : nullptr;
    if (!configuration || !configuration->isDictionary() || !accounts || !accounts->isArray() ||
        !settings || !settings->isDictionary() || !secret || !secret->isString()) {
        alertError(kWrongID);
        return;
    }
    for (const auto &account : *accounts->asArray()) {
        const PlistValue *user = account.find(vpn::keys::kUser);
        const PlistValue *password = account.find(vpn::keys::kPassword);
        // Accounts missing a key or holding a non-string value are not checked here;
        // userArrayToString skips them later when the text file is built.
        if (user && password && user->asString() && password->asString()) {
            if (auto problem = accountProblem(*user->asString(), *password->asString());
                !problem.empty()) {
                alertError("The configuration was not installed.", problem);
                return;
            }
        }
    }

    if (auto problem = importedSettingsProblem(*settings); !problem.empty()) {
        alertError("The configuration was not installed.", problem);
        return;
    }
    if (!acquireRightsFor("install the imported settings, accounts and shared secret")) {
        alertError("The configuration was not installed.", m_privilegeProblem);
        return;
    }

    // The secret first, as a save does: the server never gets files that name a
    // secret it does not have.
    setSharedSecretValue(*secret->asString());
    // The secret field has already been overwritten at this point, and readParamSys runs on this
    // failure path as it does after the file write.
    if (!setSharedSecret()) {
        alertError("The configuration was not installed.",
                   m_privilegeProblem + " The server's files were left as they were.");
        readParamSys();
        return;
    }

    // The text file is derived from the imported array itself, so both carry the same accounts,
    // less those userArrayToString skips.
    if (!setSysFile(*settings, *accounts, userArrayToString(*accounts)))
        alertError("The configuration could not be installed.",
                   (m_privilegeProblem.empty() ? std::string("The server's files could not be "
                                                             "written.")
                                               : m_privilegeProblem) +
                       " The server keeps its previous settings.");
    // Runs whether the write succeeded or failed.
    readParamSys();
}

} // namespace tarnwick

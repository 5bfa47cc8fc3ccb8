#pragma once

#include "AccountText.h"

#include "ConfiguratorServices.h"
#include "HelperFields.h"
#include "PlistValue.h"
#include "ProfileFormat.h"
#include "ServerConfiguratorControls.h"
#include "ServerFiles.h"
#include "ServerSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarnwick {

/// Whatever sent an action: a widget, a menu item, a test. Unused by the logic.
using Sender = const void *;

/// The server configurator's main controller: it owns all of the configurator's
/// state, and its actions are what the window's controls call.
///
/// Construction only sets up the state; start() reads the stored settings and the
/// server, once the window (or the command line) is bound to `controls`.
class ServerConfigurator
{
public:
    explicit ServerConfigurator(ConfiguratorServices services);
    ServerConfigurator(const ServerConfigurator &) = delete;
    ServerConfigurator &operator=(const ServerConfigurator &) = delete;
    ~ServerConfigurator();

    ServerConfiguratorControls controls;

    // Start-up and the window.
    void start();
    /// The part of the start-up that needs no administrator rights: the stored ID,
    /// the remembered lengths and counts, and the masked secrets.
    void loadSavedSettings();
    void readParam(Sender sender = nullptr);
    void showWindow(Sender sender = nullptr);

    // Properties.
    bool statusMenuVpnOn() const { return m_statusMenuVpnOn.value(); }
    void setStatusMenuVpnOn(bool on) { m_statusMenuVpnOn.setValue(on); }
    bool statusMenuVpnOff() const { return m_statusMenuVpnOff.value(); }
    void setStatusMenuVpnOff(bool on) { m_statusMenuVpnOff.setValue(on); }
    std::string sharedSecretValue() const { return m_sharedSecretValue.value(); }
    void setSharedSecretValue(const std::string &value) { m_sharedSecretValue.setValue(value); }
    std::string stringValueID() const { return m_stringValueID.value(); }
    void setStringValueID(const std::string &value) { m_stringValueID.setValue(value); }
    std::string ipPublicAddress() const { return m_ipPublicAddress.value(); }
    void setIpPublicAddress(const std::string &value) { m_ipPublicAddress.setValue(value); }
    /// The address the client configurations name for this server: the one given
    /// for this run (setAddressForClients), else the server name (the field, kept as
    /// the "serverName" setting), else the public address found for this machine.
    /// "" when none is known.
    std::string addressForClients() const;
    void setAddressForClients(const std::string &value) { m_addressForClients = value; }
    /// What the save's refusal of an empty shared secret tells the user to do: the
    /// window's words unless a command line names its own options.
    void setEmptySecretAdvice(const std::string &advice) { m_emptySecretAdvice = advice; }
    /// The same for a service that needs the server name.
    void setServerNameAdvice(const std::string &advice) { m_serverNameAdvice = advice; }
    /// What follows the reason when the installed settings could not be read.
    void setUnreadAdvice(const std::string &advice) { m_unreadAdvice = advice; }
    /// What a save that would replace settings it never read tells the person: what
    /// is replaced by what, and how to keep the server's own.
    void setReplaceAdvice(const std::string &advice) { m_replaceAdvice = advice; }
    /// Stores the server name field's text as the "serverName" setting.
    void changeServerName(Sender sender = nullptr);
    static constexpr const char *kServerNameKey = "serverName";
    /// The IPsec authority's certificate (PEM) as the server's files were last read;
    /// "" when the server has none (no IKEv2 service saved yet).
    const std::string &caCertificate() const { return m_caCertificate; }
    std::string ipLocalAddress() const { return m_ipLocalAddress.value(); }
    void setIpLocalAddress(const std::string &value) { m_ipLocalAddress.setValue(value); }
    std::string idFileKey() const { return m_idFileKey; }
    void setIdFileKey(const std::string &value) { m_idFileKey = value; }
    vpn::PrivilegedExecutor *authorizationRef() const { return m_authorizationRef; }
    void setAuthorizationRef(vpn::PrivilegedExecutor *ref) { m_authorizationRef = ref; }
    const std::string &pathFileDravik() const { return m_pathFileDravik; }

    /// The status item in the system's status area; exists after start-up.
    vpn::StatusItem statusItem;

    // Privileged execution and the working folder.
    /// The person's own folder where commands stage what goes through a file
    /// (standard input and output of the command line); "" when the account has no
    /// home folder at all.
    std::string getCurrentDir() const;
    /// The working folder, made if needed and checked to be this account's alone
    /// (closed to 0700); nothing, with privilegeProblem(), when it is not.
    std::optional<std::string> privateWorkingFolder() const;
    /// Makes sure the shared data folder exists; false (with privilegeProblem())
    /// when it could not be made.
    bool createSysDirectory();
    /// Runs one of the privileged helper's operations (gaining rights if none are
    /// held), its data in `input`, and waits for its end. True when it was done,
    /// with the helper's answer in `answer`; otherwise privilegeProblem() says why.
    bool runPrivileged(const std::vector<std::string> &operation,
                       const vpn::HelperFields &input = {}, vpn::HelperFields *answer = nullptr);
    /// Gains administrator rights now, if none are held, telling the person that
    /// they are needed to `purpose` ("save the VPN server's settings"). False, with
    /// privilegeProblem(), when they were not granted.
    bool acquireRightsFor(const std::string &purpose);
    /// Sets what the next password request says the rights are for.
    void setPrivilegePurpose(const std::string &purpose);
    /// Why the last privileged step did not run, in words for the person.
    const std::string &privilegeProblem() const { return m_privilegeProblem; }
    /// True once the server's installed configuration has been read (or found to be
    /// absent): only then does the window show what a save would replace.
    bool installedConfigurationRead() const { return m_installedConfigurationRead; }
    /// Makes the administrator authenticate again before secrets are shown; true when
    /// that succeeded. Where one run is one action (a command), rights this run
    /// already holds count, and only a run that holds none asks.
    bool checkAuthorization();
    void setOneActionPerRun(bool oneAction) { m_oneActionPerRun = oneAction; }
    bool checkVersionOs() const;

    // The IPSec shared secret in the keychain.
    /// Stores the shared secret in the keychain; false, with privilegeProblem(),
    /// when it did not run or the keychain tool reported a failure.
    bool setSharedSecret();
    std::string getPasswordKeychain();

    // The VPN server's files, as the server names them.
    static constexpr const char *kRemoteAccessFile = vpn::kRemoteAccessFile;
    static constexpr const char *kUsersFile = vpn::kUsersFile;
    static constexpr const char *kChapSecretsFile = vpn::kChapSecretsFile;
    static constexpr const char *kHostconfigFile = vpn::kHostconfigFile;
    static constexpr const char *kLogFile = vpn::kServerLogFile;
    static constexpr const char *kStartAtBootSetting = vpn::kStartAtBootSetting;
    static constexpr const char *kSharedFolder = vpn::kSharedFolder;

    // Writing the server's configuration.
    /// True when the settings were installed; otherwise a message said why.
    bool saveParam(Sender sender = nullptr);
    /// Installs the server's settings, accounts and CHAP secrets through the
    /// privileged helper; false, with privilegeProblem(), when they were not.
    bool setSysFile(const vpn::PlistValue &settings, const vpn::PlistValue &accounts,
                    const std::string &chapSecrets);
    /// The server's settings the window's controls describe.
    vpn::ServerSettings serverSettings(const std::vector<std::string> &dnsServers,
                                       const std::vector<std::string> &domains) const;
    /// The remote-access settings the window's controls describe.
    vpn::PlistValue remoteAccessDictionary(const std::vector<std::string> &dnsServers,
                                           const std::vector<std::string> &domains) const;
    /// True when both texts are dotted IPv4 addresses and the first is not after the last.
    static bool isAddressRange(const std::string &first, const std::string &last);

    // Reading the server's configuration.
    /// Reads the installed files (and the ID) through the helper into memory; false,
    /// with privilegeProblem(), when that did not run.
    bool getSysFile();
    void readParamSys();

    // The daemon.
    bool controlVPN() const;
    void setControlVPN();
    void btChangeStatusVPN(Sender sender = nullptr);
    void changeStatusVPN();
    void menuStartVPN(Sender sender = nullptr);
    void menuStopVPN(Sender sender = nullptr);
    void setStartVPNatStart();
    void viewLog(Sender sender = nullptr);
    void viewHelp(Sender sender = nullptr);
    /// Folder of the helper programs (the keychain tool and reader, the simulator).
    std::string helperDir() const;

    // Addresses and autoconfiguration.
    void getPublicAddressTimer();
    void getLocalAddressTimer();
    void getPublicAddress();
    void getLocalAddress();
    void autoConfig(Sender sender = nullptr);
    bool autoConfigRunning() const { return m_autoConfigRunning; }
    /// Why no client range can be derived from `localAddress` for `users` accounts
    /// (the last users + 1 addresses up to .254 of its /24 network), or "" with the
    /// range's first and last address.
    static std::string autoConfigRangeProblem(const std::string &localAddress, int users,
                                              std::string *first, std::string *last);

    // The configurator ID.
    void genID(Sender sender = nullptr);
    void changeStringValueID(Sender sender = nullptr);
    void saveID();
    void readIDVpnFromFile();
    /// Takes the ID out of the ID file's bytes ("" when they hold none).
    void setIDFromFileBytes(const std::string &bytes);
    void changeShowID(Sender sender = nullptr);
    void copyID(Sender sender = nullptr);

    // Client configuration files.
    void saveConfigFileForAllUsers(Sender sender = nullptr);
    void saveConfigFileForSelectedUser(Sender sender = nullptr);
    void saveConfigFileForEachUser(Sender sender = nullptr);
    void sendConfigFileForAllUsers(Sender sender = nullptr);
    void sendConfigFileForSelectedUser(Sender sender = nullptr);
    void loadFromFile(Sender sender = nullptr);
    /// Why settings that came in a client configuration must not be installed, or "".
    static std::string importedSettingsProblem(const vpn::PlistValue &settings);
    /// Today as "yyyy-MM-dd" in local time.
    std::string dateNowString() const;
    /// The marked hex text of a client configuration holding `accounts` and the
    /// given installed settings; nothing when it cannot be made.
    std::optional<std::string> clientConfigurationText(const vpn::PlistValue &accounts,
                                                       const vpn::PlistValue &settings) const;
    /// The client configuration's root dictionary, before archiving and encryption.
    vpn::PlistValue clientConfigurationRoot(const vpn::PlistValue &accounts,
                                            const vpn::PlistValue &settings) const;
    /// The installed configuration's connection for the account selected in the
    /// table, of `kind` or the best the server runs, made from the same dictionary a
    /// client configuration file carries; nothing, with `problem` set, when it
    /// cannot be made.
    std::optional<vpn::ConnectionSettings>
    clientConnectionForSelectedUser(std::optional<vpn::ConnectionKind> kind, std::string &problem);
    /// That connection's profile in `format`.
    std::optional<std::string>
    clientProfileForSelectedUser(vpn::ProfileFormat format, std::string &problem,
                                 std::optional<vpn::ConnectionKind> kind = {});
    /// The path a save dialog's choice is written to: every ".txt" taken out of the
    /// file name, then ".txt" put at its end.
    static std::string configFilePath(const std::string &chosen);
    void alertError(const std::string &message, const std::string &details = {});
    void alertSuccess(const std::string &message, const std::string &details = {});

    // Accounts.
    void addUsers(Sender sender = nullptr);
    void removeUsers(Sender sender = nullptr);
    void createUsersCount(Sender sender = nullptr);
    void createUsersCountProc(int count);
    void changeCreateUsersCount(Sender sender = nullptr);
    void deleteAllUsers(Sender sender = nullptr);
    /// The accounts file's array: one "User"/"Password" dictionary per complete row.
    vpn::PlistValue userArrayControllerToArray() const;
    /// The CHAP secrets text of the account list.
    std::string userArrayControllerToString() const;
    /// The CHAP secrets text of an array of account dictionaries.
    static std::string userArrayToString(const vpn::PlistValue &accounts);
    /// Longest account name or password the server's files and the clients carry;
    /// a name also becomes a file name of the per-user export.
    static constexpr std::size_t kMaxAccountText = vpn::vpnd::kMaxAccountText;
    /// Longest shared secret Generate makes.
    static constexpr int kMaxSecretLength = 1024;
    /// Why an account cannot go into the CHAP secrets file, or "" when it can.
    static std::string accountProblem(const std::string &user, const std::string &password);
    /// The problems of every account the list would write, one per line; "" if none.
    std::string refusedAccounts() const;

    // Display and generation of secrets.
    void showPassword(Sender sender = nullptr);
    void showSharedSecret(Sender sender = nullptr);
    void GenSharedSecret(Sender sender = nullptr);
    void changeLengthPassword(Sender sender = nullptr);
    void changeLengthSharedSecret(Sender sender = nullptr);
    void procShowPassword();
    void procHidePassword();
    void procShowSharedSecret();
    void procHideSharedSecret();

    /// Holders the window follows besides the controls.
    vpn::Property<std::string> &sharedSecretProperty() { return m_sharedSecretValue; }
    vpn::Property<std::string> &stringValueIDProperty() { return m_stringValueID; }
    vpn::Property<bool> &statusMenuVpnOnProperty() { return m_statusMenuVpnOn; }
    vpn::Property<bool> &statusMenuVpnOffProperty() { return m_statusMenuVpnOff; }

    const ConfiguratorServices &services() const { return m_services; }
    /// Who is told how far long operations have come (the window's progress dialog).
    void setProgressHandler(std::function<void(std::size_t, std::size_t)> handler)
    {
        m_services.progress = std::move(handler);
    }
    /// Whether the daemon runs: the service handed in, or the one for this root.
    const vpn::ProcessList &processes() const;

private:
    void runLookUp(std::function<void()> work, std::function<void()> done);
    void showPublicAddress(const std::string &address);
    void finishAutoConfig(std::int32_t connection, const std::vector<std::string> &dnsServers,
                          const std::string &publicAddress);
    std::shared_ptr<vpn::Users> newUsersRecord() const;
    void loadLengthDefault(const char *key, vpn::TextField &field);
    /// The installed settings and accounts read back for an export (the secret goes
    /// into sharedSecretValue); nothing when either file is missing.
    struct InstalledConfiguration
    {
        vpn::PlistValue settings;
        vpn::PlistValue accounts;
    };
    std::optional<InstalledConfiguration> gatherInstalledConfiguration();
    /// The installed account at the table's selection, as a one-element array, or
    /// nothing (with a message) when no row is selected or it lies beyond the list.
    std::optional<vpn::PlistValue> selectedInstalledAccount(const vpn::PlistValue &accounts);
    void saveConfigFile(bool selectedOnly);
    void sendConfigFile(bool selectedOnly);
    /// Asks before saving an enabled service whose address pool is not a range, DNS
    /// servers that are no addresses, or accounts that would be left out.
    bool confirmAddressPools();
    /// True, with a message, when there is no ID to encrypt an export with or no
    /// address for the clients to reach the server at.
    bool refuseExport();
    /// Why no export can name the server, and the ways to give its address.
    static const char *const kNoAddressForClients;
    /// Texts of the settings that the server's files cannot hold, one per line.
    std::string settingsTextProblems() const;

    ConfiguratorServices m_services;
    std::unique_ptr<vpn::ProcessList> m_ownProcesses;

    std::string m_idFileKey;
    /// Number of accounts in the list when the list last added or removed a record;
    /// a new account is named after it ("User" + (m_accountsAtLastChange + 1)).
    int m_accountsAtLastChange = 0;
    vpn::PrivilegedExecutor *m_authorizationRef = nullptr;
    std::string m_pathFileDravik;
    bool m_timerControlVPNScheduled = false;
    bool m_installedConfigurationRead = false;
    bool m_autoConfigRunning = false;
    std::optional<std::string> m_addressForClients;
    std::string m_emptySecretAdvice = "Type one or press Generate.";
    std::string m_serverNameAdvice = "Type it in Server name.";
    bool m_oneActionPerRun = false;
    std::string m_unreadAdvice =
        "The window does not show the server's configuration. Press Re-read to try again.";
    std::string m_replaceAdvice =
        "Saving now replaces the server's whole configuration (its services, address pools, DNS "
        "servers, accounts and shared secret) with what this window shows. To keep the server's "
        "configuration, cancel and press Re-read.";
    /// The ID as the ID file holds it.
    std::string m_storedID;
    /// The server's files as the last read brought them, until they are taken in.
    vpn::HelperFields m_serverFiles;
    mutable std::string m_privilegeProblem;

    vpn::Property<bool> m_statusMenuVpnOn;
    vpn::Property<bool> m_statusMenuVpnOff;
    vpn::Property<std::string> m_sharedSecretValue;
    vpn::Property<std::string> m_stringValueID;
    vpn::Property<std::string> m_ipPublicAddress;
    std::string m_caCertificate;
    vpn::Property<std::string> m_ipLocalAddress;
};

} // namespace tarnwick

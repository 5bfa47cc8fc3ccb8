#pragma once

#include "ClientConfiguration.h"
#include "ClientConfiguratorControls.h"
#include "ClientServices.h"
#include "Observable.h"
#include "PlistValue.h"
#include "ProfileFormat.h"

#include <optional>
#include <string>
#include <string_view>

namespace pellory {

/// Whatever sent an action: a widget, a menu item, a test, the command line. Unused
/// by the logic.
using Sender = const void *;

/// The client configurator's main controller: it owns the configurator's state, and
/// its actions are what the window's controls and the command line call.
///
/// Construction only sets up the state; start() reads the stored ID
/// and settings, once the window (or the command line) is bound to `controls`.
class ClientConfigurator
{
public:
    /// Names the program's support folder inside the user's data folder.
    static constexpr const char *kBundleIdentifier = "org.vpnsuite.Pellory";
    static constexpr const char *kIDFileName = "idvpnc";
    static constexpr const char *kDocumentName = "configVpn.internetconnect";
    static constexpr const char *kWrongID = "ID Tarnwick is not correct";
    static constexpr const char *kNoConfiguration = "No configuration found in this text.";
    static constexpr const char *kConfigurationLooks =
        "A client configuration from Tarnwick is one block that starts with \"+\", holds only "
        "the digits 0 to 9 and the letters A to F, and ends with \"-\", for example "
        "+5C0E41A7...93D2-. Load the file Tarnwick wrote, or copy the whole block from the "
        "mail.";
    static constexpr const char *kDocumentOpened =
        "The VPN connection document was written and handed to your desktop.";
    static constexpr const char *kDocumentCarries =
        "It holds the server address and the user name only. Where your network settings "
        "open it, enter the password and the shared secret with the Copy buttons. To add the "
        "whole connection to NetworkManager at once, press \"Linux (NetworkManager)…\" instead.";
    static constexpr const char *kNoServerAddress = "The configuration holds no server address.";
    static constexpr const char *kTypeServerAddress =
        "Type the address of the VPN server (ask its administrator) into the Server address "
        "field, then create the connection.";

    explicit ClientConfigurator(ClientServices services);
    ClientConfigurator(const ClientConfigurator &) = delete;
    ClientConfigurator &operator=(const ClientConfigurator &) = delete;

    ClientConfiguratorControls controls;

    // Start-up, the support folder and the end of the program.
    void start();
    /// The full path of `fileName` in the support folder, which is made when missing
    /// (private to the user); "" when no data folder is known.
    std::string currentPathFileAppSupportDirectory(const std::string &fileName) const;
    void viewHelp(Sender sender = nullptr);
    /// Saves the ID; the program then ends.
    bool applicationShouldTerminateAfterLastWindowClosed();

    // Properties.
    std::string sharedSecretValue() const { return m_sharedSecretValue.value(); }
    void setSharedSecretValue(const std::string &value) { m_sharedSecretValue.setValue(value); }
    std::string stringValueID() const { return m_stringValueID.value(); }
    void setStringValueID(const std::string &value) { m_stringValueID.setValue(value); }
    vpn::Property<std::string> &sharedSecretProperty() { return m_sharedSecretValue; }
    vpn::Property<std::string> &stringValueIDProperty() { return m_stringValueID; }

    // Showing and hiding secrets.
    void showPassword(Sender sender = nullptr);
    void showUserPassword(Sender sender = nullptr);
    void showSharedSecret(Sender sender = nullptr);
    void changeShowID(Sender sender = nullptr);
    void procShowPassword();
    void procHidePassword();
    void procShowUserPassword();
    void procHideUserPassword();
    void procShowSharedSecret();
    void procHideSharedSecret();

    // The configurator ID, kept encrypted in the support folder.
    void changeStringValueID(Sender sender = nullptr);
    void saveID();
    void readIDVpnFromFile();

    // Messages and the clipboard.
    void alertError(const std::string &message, const std::string &details = {});
    void alertSuccess(const std::string &message, const std::string &details = {});
    /// Puts the text on the clipboard; a concealed one is kept out of clipboard histories.
    void copyStringToPboard(const std::string &text, bool concealed = false);

    // Importing a client configuration.
    void loadFromFile(Sender sender = nullptr);
    void loadFromClipboard(Sender sender = nullptr);
    /// Decodes the text with the ID and fills the window. On failure it shows kWrongID
    /// when the text holds a configuration the ID does not open, kNoConfiguration
    /// otherwise, changes nothing and returns false. A configuration without a server
    /// address is loaded, and the user is asked to type one.
    bool loadFromString(const std::string &text);
    /// What the user is told to do when an imported configuration names no server:
    /// the window's words unless a command line names its own option; "" says nothing.
    void setServerAddressAdvice(const std::string &advice) { m_serverAddressAdvice = advice; }
    /// The ID as the user meant it: a copied ID often brings a blank or a line break.
    static std::string trimmedID(std::string_view id);

    // The connection document and the copy actions.
    void createVPN(Sender sender = nullptr);
    void copyIpAddressServer(Sender sender = nullptr);
    void copyUserName(Sender sender = nullptr);
    void copyUserPassword(Sender sender = nullptr);
    void copySharedSecret(Sender sender = nullptr);
    void copyDns(Sender sender = nullptr);
    void copyDomain(Sender sender = nullptr);
    /// The connection document the fields describe: one "L2TP" or "PPTP" service, or an
    /// empty dictionary when neither protocol is on.
    vpn::PlistValue connectionDocument() const;
    /// Writes connectionDocument() to the path as an XML property list, atomically.
    bool writeConnectionDocument(const std::string &path) const;
    /// Selects the first account named `user`; false when there is none.
    bool selectAccount(const std::string &user);

    // Connection profiles for today's clients, from the imported configuration.
    static constexpr const char *kConnectionAdded =
        "The VPN connection was added to NetworkManager: choose it in the network menu and "
        "connect.";
    static constexpr const char *kProfileWritten = "The connection profile was written.";
    /// Writes the selected account's profile in `format` where the save panel says,
    /// or, for NetworkManager's format where NetworkManager runs, adds the connection.
    void createProfile(vpn::ProfileFormat format, Sender sender = nullptr);
    /// The selected account's connection from the last import, of `kind` or the best
    /// the server runs; nothing, with `problem` set, before an import, without a
    /// selected account, or when the server does not run that kind.
    std::optional<vpn::ConnectionSettings>
    selectedConnection(std::string &problem, std::optional<vpn::ConnectionKind> kind = {}) const;
    /// The selected account's profile in `format`.
    std::optional<std::string> profileText(vpn::ProfileFormat format, std::string &problem,
                                           std::optional<vpn::ConnectionKind> kind = {}) const;
    /// Adds the selected account's connection to NetworkManager.
    bool addToNetworkManager(std::string &problem, std::optional<vpn::ConnectionKind> kind = {});
    /// The kind the window's profiles are made for: one the server runs, or nothing
    /// for the best of them.
    std::optional<vpn::ConnectionKind> profileKind;

    const ClientServices &services() const { return m_services; }

private:
    /// The selected account's name and password in the account fields ("" for none).
    void showSelectedAccount();
    /// An edit of an account field goes into the selected record.
    void storeInSelectedAccount(const char *key, const vpn::TextField &field);

    ClientServices m_services;
    vpn::Property<std::string> m_sharedSecretValue;
    vpn::Property<std::string> m_stringValueID;
    /// The configuration the window shows, as it was decoded.
    std::optional<vpn::ClientConfiguration> m_imported;
    std::string m_serverAddressAdvice = kTypeServerAddress;
};

} // namespace pellory

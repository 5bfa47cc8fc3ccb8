// Writing the window's settings into the VPN server's files and installing them.
#include "ServerConfigurator.h"

#include "PppServiceDictionary.h"
#include "PropertyList.h"
#include "ServerSettings.h"
#include "SettingsKeys.h"
#include "Utf8.h"
#include "VpnProtocol.h"

#include <arpa/inet.h>

namespace tarnwick {

using vpn::PlistValue;

vpn::ServerSettings
ServerConfigurator::serverSettings(const std::vector<std::string> &dnsServers,
                                   const std::vector<std::string> &domains) const
{
    const auto &o = controls;
    vpn::ServerSettings settings = vpn::ServerSettings::withEveryProtocol();
    settings.dnsServers = dnsServers;
    settings.searchDomains = domains;
    settings.serverName = o.serverName.stringValue();
    for (auto &service : settings.services) {
        const ServiceControls &boxes = o.service(service.protocol->serviceKey());
        service.active = boxes.enabled.isOn();
        service.pools = {{boxes.firstAddress.stringValue(), boxes.lastAddress.stringValue()}};
        service.mppe128 = o.MPPEKeySize.isOn();
        service.maximumSessions = vpn::kDefaultMaximumSessions;
    }
    return settings;
}

PlistValue ServerConfigurator::remoteAccessDictionary(const std::vector<std::string> &dnsServers,
                                                      const std::vector<std::string> &domains) const
{
    return serverSettings(dnsServers, domains).toPlist();
}

bool ServerConfigurator::isAddressRange(const std::string &first, const std::string &last)
{
    in_addr a{}, b{};
    if (::inet_pton(AF_INET, first.c_str(), &a) != 1 || ::inet_pton(AF_INET, last.c_str(), &b) != 1)
        return false;
    return ntohl(a.s_addr) <= ntohl(b.s_addr);
}

bool ServerConfigurator::confirmAddressPools()
{
    std::string problems;
    for (const ServiceControls &service : controls.services) {
        const std::string &first = service.firstAddress.stringValue();
        const std::string &last = service.lastAddress.stringValue();
        if (service.enabled.isOn() && !isAddressRange(first, last))
            problems +=
                std::string(service.protocol.label()) + ": \"" + first + "\" to \"" + last + "\"\n";
    }
    if (!problems.empty() &&
        !(m_services.alerts &&
          m_services.alerts->confirm(
              "A client address pool is not a range of two IPv4 addresses.",
              problems + "The VPN server will not start with it. Save anyway?", "Save Anyway")))
        return false;

    // Clients use what the server offers as their resolvers: a text that is no
    // address leaves them without names.
    std::string badServers;
    for (const auto &record : controls.dnsServersTableController.arrangedObjects()) {
        in6_addr any{};
        const std::string &text = record->dnsServer();
        if (!text.empty() && ::inet_pton(AF_INET, text.c_str(), &any) != 1 &&
            ::inet_pton(AF_INET6, text.c_str(), &any) != 1)
            badServers += "\"" + text + "\"\n";
    }
    if (!badServers.empty() &&
        !(m_services.alerts &&
          m_services.alerts->confirm("A DNS server is not an IP address.",
                                     badServers + "Clients cannot use it. Save anyway?",
                                     "Save Anyway")))
        return false;

    // Accounts without a name or a password cannot go into the server's files.
    std::string leftOut;
    for (const auto &record : controls.usersTableController.arrangedObjects()) {
        if (record->user().empty() || record->password().empty())
            leftOut +=
                (record->user().empty() ? std::string("(no name)") : "\"" + record->user() + "\"") +
                (record->password().empty() ? " has no password\n" : "\n");
    }
    return leftOut.empty() ||
           (m_services.alerts &&
            m_services.alerts->confirm(
                "Some accounts have no name or no password and will be left out.",
                leftOut + "They are not saved to the server. Save the other accounts?",
                "Save Without Them"));
}

std::string ServerConfigurator::settingsTextProblems() const
{
    std::string problems;
    const auto check = [&problems](const std::string &what, const std::string &text) {
        if (!vpn::detail::fitsInXmlText(text))
            problems += what + " holds a character that the server's files cannot "
                               "hold (a control character, U+FFFE or U+FFFF, or "
                               "bytes that are not UTF-8).\n";
    };
    const auto &o = controls;
    for (const ServiceControls &service : o.services) {
        const std::string label(service.protocol.label());
        check("The first " + label + " client address", service.firstAddress.stringValue());
        check("The last " + label + " client address", service.lastAddress.stringValue());
    }
    if (const std::string &name = o.serverName.stringValue();
        !name.empty() && !vpn::isServerName(name))
        problems += "The server name \"" + name +
                    "\" is not a DNS name or an IPv4 address (letters, digits, dots and "
                    "hyphens).\n";
    for (const auto &record : o.dnsServersTableController.arrangedObjects())
        check("A DNS server", record->dnsServer());
    for (const auto &record : o.domainsTableController.arrangedObjects())
        check("A search domain", record->domain());
    return problems;
}

bool ServerConfigurator::saveParam(Sender)
{
    // Accounts that would break the CHAP secrets file stop the save before anything
    // is written; the window keeps them for the administrator to mend.
    std::string secretProblem;
    // A server with an empty secret would take any client that knows its address.
    for (const ServiceControls &service : controls.services) {
        if (service.protocol.usesSharedSecret() && service.enabled.isOn() &&
            sharedSecretValue().empty() && secretProblem.empty())
            secretProblem = std::string(service.protocol.label()) +
                            " is on but the shared secret is empty. " + m_emptySecretAdvice + "\n";
    }
    // Clients of such a service check the server by this name: without it none connects.
    for (const ServiceControls &service : controls.services) {
        if (service.protocol.needsServerName() && service.enabled.isOn() &&
            controls.serverName.stringValue().empty() && secretProblem.empty())
            secretProblem = std::string(service.protocol.label()) +
                            " is on but the server name clients dial is empty. " +
                            m_serverNameAdvice + "\n";
    }
    if (const std::string problem = refusedAccounts() + settingsTextProblems() + secretProblem;
        !problem.empty()) {
        if (m_services.alerts)
            m_services.alerts->alertError("The settings were not saved.", problem);
        return false;
    }
    if (!confirmAddressPools())
        return false;

    // Rights for every step of the save at once: a cancelled request ends the whole
    // save before anything is written.
    if (!acquireRightsFor("save the VPN server's settings, accounts and shared secret")) {
        if (m_services.alerts)
            m_services.alerts->alertError("The settings were not saved.",
                                          m_privilegeProblem + " Nothing was changed.");
        return false;
    }
    // A window that never showed the installed configuration would replace it with
    // whatever it holds, which may be nothing at all.
    if (!m_installedConfigurationRead &&
        !(m_services.alerts &&
          m_services.alerts->confirm("The VPN server's installed settings were never read.",
                                     m_replaceAdvice, "Replace the Server's Settings")))
        return false;

    std::vector<std::string> dnsServers;
    auto &dnsTable = controls.dnsServersTableController;
    for (size_t i = 0; i < dnsTable.count(); ++i) {
        dnsTable.setSelectionIndex(static_cast<int>(i));
        if (auto record = dnsTable.selectedObject(); record && !record->dnsServer().empty())
            dnsServers.push_back(record->dnsServer());
    }
    std::vector<std::string> domains;
    auto &domainTable = controls.domainsTableController;
    for (size_t i = 0; i < domainTable.count(); ++i) {
        domainTable.setSelectionIndex(static_cast<int>(i));
        if (auto record = domainTable.selectedObject(); record && !record->domain().empty())
            domains.push_back(record->domain());
    }
    const PlistValue settings = remoteAccessDictionary(dnsServers, domains);

    // The secret first: when it cannot be stored, nothing else is installed, so the
    // server never runs with files that name a secret it does not have.
    if (!setSharedSecret()) {
        if (m_services.alerts)
            m_services.alerts->alertError("The settings were not saved.",
                                          m_privilegeProblem +
                                              " The server's files were left as they were.");
        return false;
    }

    const bool installed =
        setSysFile(settings, userArrayControllerToArray(), userArrayControllerToString());
    if (installed)
        setStartVPNatStart();

    if (installed) {
        // The window now shows what the server has.
        m_installedConfigurationRead = true;
        controls.readProblem.setHidden(true);
    } else if (m_services.alerts) {
        m_services.alerts->alertError("The settings could not be installed.",
                                      (m_privilegeProblem.empty()
                                           ? std::string("The server's files could not be written.")
                                           : m_privilegeProblem) +
                                          " The server keeps its previous settings.");
    }
    return installed;
}

bool ServerConfigurator::setSysFile(const PlistValue &settings, const PlistValue &accounts,
                                    const std::string &chapSecrets)
{
    // The files go to the helper on its standard input, never through a folder:
    // nothing of them (every password) is ever left behind, whatever happens.
    const auto settingsText = vpn::PropertyList::write(settings, vpn::PropertyList::Format::Xml);
    const auto accountsText = vpn::PropertyList::write(accounts, vpn::PropertyList::Format::Xml);
    if (!settingsText || !accountsText) {
        m_privilegeProblem = "The settings could not be put into the server's file format.";
        return false;
    }
    return runPrivileged({"install-server"},
                         {{"settings", std::string(settingsText->begin(), settingsText->end())},
                          {"accounts", std::string(accountsText->begin(), accountsText->end())},
                          {"chap-secrets", chapSecrets}});
}

} // namespace tarnwick

// Reading the VPN server's installed configuration into the window.
#include "ServerConfigurator.h"

#include "AtomicFile.h"
#include "PropertyList.h"
#include "ServerFiles.h"
#include "ServerSettings.h"
#include "SettingsKeys.h"
#include "VpnProtocol.h"

#include <algorithm>

namespace tarnwick {

bool ServerConfigurator::getSysFile()
{
    // The installed files come back on the helper's output: nothing is copied into
    // a folder. A server without files yet is no error: they are then simply absent.
    m_serverFiles.clear();
    return runPrivileged({"read-server"}, {}, &m_serverFiles);
}

void ServerConfigurator::readParamSys()
{
    setPrivilegePurpose("read the VPN server's settings, accounts and shared secret");
    if (!getSysFile()) {
        // The window keeps what it showed, and says that it is not the server's.
        if (!m_installedConfigurationRead) {
            controls.readProblem.setStringValue("The VPN server's settings could not be read: " +
                                                m_privilegeProblem + " " + m_unreadAdvice);
            controls.readProblem.setHidden(false);
        } else if (m_services.alerts) {
            m_services.alerts->alertError("The VPN server's settings could not be read again.",
                                          m_privilegeProblem);
        }
        return;
    }
    m_installedConfigurationRead = true;
    controls.readProblem.setHidden(true);
    controls.readProblem.setStringValue({});

    const auto file = [this](const char *field) -> const std::string * {
        const auto found = m_serverFiles.find(field);
        return found == m_serverFiles.end() ? nullptr : &found->second;
    };

    if (const std::string *certificate = file("ca-certificate"))
        m_caCertificate = *certificate;

    // A settings file that is no property list reads as a dictionary without keys.
    std::optional<vpn::PlistValue> settings;
    if (const std::string *bytes = file("settings")) {
        settings = vpn::PropertyList::read(std::string_view(*bytes));
        if (!settings || !settings->isDictionary())
            settings = vpn::PlistValue(vpn::PlistValue::Dictionary{});
        setSharedSecretValue(getPasswordKeychain());
    }

    // An accounts file that cannot be read is left alone rather than read as empty:
    // a save would otherwise delete every account on the server.
    std::optional<vpn::PlistValue> accounts;
    if (const std::string *bytes = file("accounts")) {
        accounts = vpn::PropertyList::read(std::string_view(*bytes));
        if (accounts && !accounts->isArray())
            accounts.reset();
    }

    // An administrator outside the group that may read the configurator ID gets it
    // with the rights just given.
    if (const std::string *id = file("id"); id && m_storedID.empty())
        setIDFromFileBytes(*id);

    auto &o = controls;
    if (settings) {
        const vpn::ServerSettings model = vpn::ServerSettings::fromPlist(*settings);
        // A box is ticked when "ActiveServers" names its service, whatever else it
        // names and in whatever order.
        for (const auto &service : model.services) {
            ServiceControls &boxes = o.service(service.protocol->serviceKey());
            if (!service.pools.empty()) {
                boxes.firstAddress.setStringValue(service.pools.front().first);
                boxes.lastAddress.setStringValue(service.pools.front().last);
            }
            boxes.enabled.setState(service.active ? vpn::CheckBox::On : vpn::CheckBox::Off);
        }

        const bool mppe128 = std::ranges::any_of(model.services, [](const auto &service) {
            return service.protocol->usesMppe() && service.mppe128;
        });
        o.MPPEKeySize.setState(mppe128 ? vpn::CheckBox::On : vpn::CheckBox::Off);
        // The server's own name wins over what this account kept.
        if (!model.serverName.empty()) {
            o.serverName.setStringValue(model.serverName);
            changeServerName();
        }

        o.dnsServersTableController.removeAll();
        for (const auto &address : model.dnsServers) {
            auto record = o.dnsServersTableController.newObject();
            record->setDnsServer(address);
            o.dnsServersTableController.addObject(record);
        }
        o.domainsTableController.removeAll();
        for (const auto &domain : model.searchDomains) {
            auto record = o.domainsTableController.newObject();
            record->setDomain(domain);
            o.domainsTableController.addObject(record);
        }
    }

    if (accounts) {
        // The whole list in one change: the table redraws once, however many rows,
        // and no row draws a new password only to be overwritten.
        std::vector<std::shared_ptr<vpn::Users>> records;
        records.reserve(accounts->asArray()->size());
        for (const auto &entry : *accounts->asArray()) {
            const std::string *user =
                entry.find(vpn::keys::kUser) ? entry.find(vpn::keys::kUser)->asString() : nullptr;
            const std::string *password = entry.find(vpn::keys::kPassword)
                                              ? entry.find(vpn::keys::kPassword)->asString()
                                              : nullptr;
            records.push_back(std::make_shared<vpn::Users>(user ? *user : std::string(),
                                                           password ? *password : std::string()));
        }
        o.usersTableController.setObjects(std::move(records));
    }

    const std::string text = vpn::readWholeFile(m_services.paths.map(kHostconfigFile));
    o.StartVPNatStart.setState(text.find(kStartAtBootSetting) != std::string::npos
                                   ? vpn::CheckBox::On
                                   : vpn::CheckBox::Off);

    m_serverFiles.clear();
}

} // namespace tarnwick

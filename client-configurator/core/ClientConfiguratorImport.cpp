// Importing a client configuration from a file, the clipboard or a text: decoded
// with the configurator ID and shown in the window's fields and lists.
#include "ClientConfigurator.h"
#include "SettingsKeys.h"

#include "AtomicFile.h"
#include "ClientConfiguration.h"
#include "ClientConfigurationText.h"

namespace pellory {

namespace {

constexpr const char *kL2TP = vpn::keys::kL2tpService;

template <class Record, class Values, class Fill>
void replaceRecords(vpn::ArrayController<Record> &list, const Values &values, Fill fill)
{
    list.removeAll();
    for (const auto &value : values) {
        auto record = list.newObject();
        fill(*record, value);
        list.addObject(std::move(record));
    }
}

} // namespace

void ClientConfigurator::loadFromFile(Sender)
{
    if (!m_services.panels)
        return;
    const auto chosen = m_services.panels->runOpenPanel();
    if (!chosen)
        return;
    // A file too long to be a configuration is not read at all.
    const auto text = vpn::readRegularFile(*chosen, vpn::ClientConfigurationText::kMaxTextSize);
    loadFromString(text ? *text : std::string());
}

void ClientConfigurator::loadFromClipboard(Sender)
{
    const auto text = m_services.pasteboard ? m_services.pasteboard->string() : std::nullopt;
    loadFromString(text ? *text : std::string());
}

bool ClientConfigurator::loadFromString(const std::string &text)
{
    const auto reading = vpn::ClientConfigurationText::read(text, trimmedID(stringValueID()));
    const auto configuration =
        reading.root ? vpn::ClientConfiguration::fromRoot(*reading.root) : std::nullopt;
    if (!configuration) {
        // Only a configuration that is there but stays shut is the ID's fault.
        if (reading.found == vpn::ClientConfigurationText::Found::NotOpenedByID)
            alertError(kWrongID);
        else
            alertError(kNoConfiguration, kConfigurationLooks);
        return false;
    }
    auto &o = controls;
    setSharedSecretValue(configuration->sharedSecret);
    o.ipAddressServer.setStringValue(configuration->ipPublicAddress);

    const auto &active = configuration->activeServers;
    switch (active.size()) {
    case 0:
        o.Enable_L2TP.setState(vpn::CheckBox::Off);
        o.Enable_PPTP.setState(vpn::CheckBox::Off);
        break;
    case 1:
        o.Enable_L2TP.setState(active[0] == kL2TP ? vpn::CheckBox::On : vpn::CheckBox::Off);
        o.Enable_PPTP.setState(active[0] == kL2TP ? vpn::CheckBox::Off : vpn::CheckBox::On);
        break;
    case 2:
        o.Enable_L2TP.setState(vpn::CheckBox::On);
        o.Enable_PPTP.setState(vpn::CheckBox::On);
        break;
    default: // more services than the server has: the boxes stay as they are
        break;
    }
    o.MPPEKeySize.setState(configuration->mppeKeySize128 ? vpn::CheckBox::On : vpn::CheckBox::Off);

    replaceRecords(
        o.dnsServersTableController, configuration->dnsServers,
        [](vpn::DNSServers &record, const std::string &value) { record.setDnsServer(value); });
    replaceRecords(o.domainsTableController, configuration->searchDomains,
                   [](vpn::Domains &record, const std::string &value) { record.setDomain(value); });
    replaceRecords(o.usersTableController, configuration->accounts,
                   [](vpn::Users &record, const vpn::ClientConfiguration::Account &account) {
                       record.setUser(account.user);
                       record.setPassword(account.password);
                   });
    if (o.usersTableController.count() > 0)
        o.usersTableController.setSelectionIndex(0);
    m_imported = *configuration;
    // The export had none: the user must type it before a connection can be made.
    if (configuration->ipPublicAddress.empty() && !m_serverAddressAdvice.empty())
        alertSuccess(kNoServerAddress, m_serverAddressAdvice);
    return true;
}

} // namespace pellory

// The machine's public and local addresses, and the one-step autoconfiguration
// of an L2TP server from what the network tells about this machine.
#include "ServerConfigurator.h"
#include "VpnProtocol.h"
#include "VpnProtocols.h"

#include "NetworkLookups.h"
#include "PasswordGenerator.h"
#include "PortMapper.h"

#include <algorithm>
#include <array>
#include <memory>

#include <arpa/inet.h>

namespace tarnwick {

namespace {

constexpr const char *kWaitNotice = "Please wait a few minutes.\nProgram analyzes your LAN.";
constexpr const char *kNoConnection =
    "\n\n\nYou have problems with Internet connection.\nPlease check the internet connection and "
    "repeat the autoconfiguration.";
constexpr const char *kSuccess =
    "\n\n\nAutoconfiguration was successful!\nYou can use the VPN Server.";
constexpr const char *kPublicLabel = "Public IP Address: ";
constexpr const char *kLocalLabel = "Local IP Address: ";
/// Accounts autoconfiguration makes when its field holds nothing.
constexpr int kDefaultAutoConfigUsers = 10;

/// The four parts of a dotted IPv4 address; nothing when the text is none.
std::optional<std::array<unsigned, 4>> addressParts(const std::string &text)
{
    in_addr address{};
    if (::inet_pton(AF_INET, text.c_str(), &address) != 1)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const unsigned char *>(&address.s_addr);
    return std::array<unsigned, 4>{bytes[0], bytes[1], bytes[2], bytes[3]};
}

std::string lastPartReplaced(const std::array<unsigned, 4> &parts, int last)
{
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
           std::to_string(parts[2]) + "." + std::to_string(last);
}

} // namespace

void ServerConfigurator::runLookUp(std::function<void()> work, std::function<void()> done)
{
    if (m_services.background)
        m_services.background->run(std::move(work), std::move(done));
    else {
        work();
        done();
    }
}

void ServerConfigurator::getPublicAddressTimer()
{
    if (m_services.scheduler)
        m_services.scheduler->scheduleOnce(0.5, [this] { getPublicAddress(); });
}

void ServerConfigurator::getLocalAddressTimer()
{
    if (m_services.scheduler)
        m_services.scheduler->scheduleOnce(0.5, [this] { getLocalAddress(); });
}

void ServerConfigurator::showPublicAddress(const std::string &address)
{
    setIpPublicAddress(address);
    controls.showIpPublicAddress.setStringValue(kPublicLabel + address);
}

void ServerConfigurator::getPublicAddress()
{
    // The web request may take seconds: it runs away from the window.
    auto found = std::make_shared<std::string>();
    runLookUp(
        [found, network = m_services.network] {
            *found = NetworkLookups(network).findPublicIpAddress();
        },
        [this, found] { showPublicAddress(*found); });
}

void ServerConfigurator::getLocalAddress()
{
    setIpLocalAddress(PortMapper::localAddress(m_services.interfaces).value_or(std::string()));
    controls.showIpLocalAddress.setStringValue(kLocalLabel + ipLocalAddress());
}

void ServerConfigurator::autoConfig(Sender)
{
    // A second click while the network is looked at starts nothing.
    if (m_autoConfigRunning)
        return;
    m_autoConfigRunning = true;
    controls.btAutoConfig.setEnabled(false);
    controls.autoConfigNotice.setStringValue(kWaitNotice);
    controls.autoConfigNotice.setHidden(false);

    struct Findings
    {
        std::int32_t connection = 2;
        std::vector<std::string> dnsServers;
        std::string publicAddress;
    };
    auto findings = std::make_shared<Findings>();
    runLookUp(
        [findings, network = m_services.network] {
            const NetworkLookups info(network);
            findings->connection = info.checkConnectToHost(network.referenceDomain);
            if (findings->connection != 0)
                return;
            findings->dnsServers = info.getDns();
            findings->publicAddress = info.findPublicIpAddress();
        },
        [this, findings] {
            finishAutoConfig(findings->connection, findings->dnsServers, findings->publicAddress);
            controls.autoConfigNotice.setHidden(true);
            controls.autoConfigNotice.setStringValue({});
            controls.btAutoConfig.setEnabled(true);
            m_autoConfigRunning = false;
        });
}

std::string ServerConfigurator::autoConfigRangeProblem(const std::string &localAddress, int users,
                                                       std::string *first, std::string *last)
{
    const auto parts = addressParts(localAddress);
    if (!parts)
        return "This machine has no local IPv4 address to derive the clients' addresses from.";
    if (users < 0 || users > 254)
        return "Autoconfiguration makes between 0 and 254 accounts; " + std::to_string(users) +
               " is not possible in one /24 network.";
    const int start = 254 - users;
    // A client must never be handed the server's own address.
    if (static_cast<int>((*parts)[3]) >= start)
        return "The clients' addresses " + lastPartReplaced(*parts, start) + " to " +
               lastPartReplaced(*parts, 254) + " would include this server's own address " +
               localAddress + ". Choose at most " +
               std::to_string(std::max(0, 253 - static_cast<int>((*parts)[3]))) +
               " accounts, or give this machine a lower address.";
    if (first)
        *first = lastPartReplaced(*parts, start);
    if (last)
        *last = lastPartReplaced(*parts, 254);
    return {};
}

void ServerConfigurator::finishAutoConfig(std::int32_t connection,
                                          const std::vector<std::string> &dnsServers,
                                          const std::string &publicAddress)
{
    auto &o = controls;
    if (connection != 0) {
        alertError(kNoConnection);
        return;
    }

    // Everything that decides whether a usable server can be made is checked before
    // the first change.
    getLocalAddress();
    if (o.countUsersAutoConfig.stringValue().empty())
        o.countUsersAutoConfig.setStringValue(std::to_string(kDefaultAutoConfigUsers));
    const int users = o.countUsersAutoConfig.intValue();
    std::string first, last;
    if (auto problem = autoConfigRangeProblem(ipLocalAddress(), users, &first, &last);
        !problem.empty()) {
        alertError("Autoconfiguration changed nothing.", problem);
        return;
    }

    if (stringValueID().empty()) {
        o.lengthID.setStringValue("20");
        genID();
    }
    for (ServiceControls &service : o.services) {
        const vpn::AddressPool pool = service.protocol.autoconfigurationPool({first, last}, users);
        service.firstAddress.setStringValue(pool.first);
        service.lastAddress.setStringValue(pool.last);
    }
    // The address the clients dial, unless the administrator named the server.
    if (o.serverName.stringValue().empty() && !publicAddress.empty()) {
        o.serverName.setStringValue(publicAddress);
        changeServerName();
    }

    o.usersTableController.removeAll();
    createUsersCountProc(users);
    o.dnsServersTableController.removeAll();
    if (dnsServers.empty()) {
        alertError(kNoConnection);
        return;
    }
    for (const auto &address : dnsServers) {
        auto record = o.dnsServersTableController.newObject();
        record->setDnsServer(address);
        o.dnsServersTableController.addObject(record);
    }

    // A length that is no positive number would make an empty secret.
    int secretLength = o.lengthGenSharedSecret.intValue();
    if (secretLength <= 0)
        secretLength = 20;
    setSharedSecretValue(PasswordGenerator().generate(secretLength));
    // A service that needs the server name stays off where none is known.
    for (ServiceControls &service : o.services) {
        const bool on =
            service.protocol.onAfterAutoconfiguration() &&
            (!service.protocol.needsServerName() || !o.serverName.stringValue().empty());
        service.enabled.setState(on ? vpn::CheckBox::On : vpn::CheckBox::Off);
    }
    o.StartVPNatStart.setState(vpn::CheckBox::On);

    // A save that did not install (rights refused, a file not written) has said so
    // itself; success is never reported over it.
    if (!saveParam())
        return;

    showPublicAddress(publicAddress);
    // Every port some protocol of the server needs.
    std::string ports;
    for (const int port : vpn::forwardedPortNumbers())
        ports += (ports.empty() ? "" : ", ") + std::to_string(port);
    if (ipLocalAddress() != ipPublicAddress())
        alertSuccess(kSuccess + std::string("\n\nPlease check that your router forwards ports ") +
                     ports + " from Public IP " + ipPublicAddress() + " to Local IP " +
                     ipLocalAddress());
    else
        alertSuccess(kSuccess);
}

} // namespace tarnwick

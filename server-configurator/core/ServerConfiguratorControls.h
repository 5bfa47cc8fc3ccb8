#pragma once

#include "ArrayController.h"
#include "Control.h"
#include "DNSServers.h"
#include "Domains.h"
#include "SettingsKeys.h"
#include "StatusItem.h"
#include "Users.h"

#include <deque>
#include <string_view>

namespace vpn {
class VpnProtocol;
}

namespace tarnwick {

/// One protocol's controls: whether its service runs, and its client address pool.
struct ServiceControls
{
    explicit ServiceControls(const vpn::VpnProtocol &unit) : protocol(unit) {}
    const vpn::VpnProtocol &protocol;
    vpn::CheckBox enabled;
    vpn::TextField firstAddress;
    vpn::TextField lastAddress;
    /// The protocol's caution, shown while the service is on.
    vpn::Label caution;
};

/// The configurator window's controls as the logic sees them: value holders that
/// the window binds to its widgets. Names are those the window's form uses.
struct ServerConfiguratorControls
{
    ServerConfiguratorControls();
    ServerConfiguratorControls(const ServerConfiguratorControls &) = delete;
    ServerConfiguratorControls &operator=(const ServerConfiguratorControls &) = delete;

    vpn::WindowHolder windowConfigurator;

    vpn::SegmentedControl runVpnButton; ///< segment 0 = on, 1 = off

    /// One entry per protocol of the table, in its order.
    std::deque<ServiceControls> services;
    ServiceControls &service(std::string_view serviceKey);
    const ServiceControls &service(std::string_view serviceKey) const;

    /// The name (DNS name or address) clients dial: the IPsec services' identity and
    /// certificate, and the address client configurations name.
    vpn::TextField serverName;
    vpn::TextField Shared_Secret;    ///< the shared secret in plain text
    vpn::TextField Shared_SecretSec; ///< the shared secret masked
    vpn::CheckBox MPPEKeySize;       ///< 128-bit MPPE keys (off: 40-bit)

    vpn::CheckBox StartVPNatStart;

    vpn::ArrayController<vpn::DNSServers> dnsServersTableController;
    vpn::ArrayController<vpn::Domains> domainsTableController;
    vpn::ArrayController<vpn::Users> usersTableController;

    /// The server's state in words, for a window without a tray item beside it.
    vpn::Label serverState;
    vpn::Button btGenSharedSecret;
    vpn::Button btAddDnsServer;
    vpn::Button btRemoveDnsServer;
    vpn::Button btAddDomain;
    vpn::Button btRemoveDomain;

    vpn::Button btSaveParamStatus;
    vpn::Button btLoadParamStatus;
    vpn::Button btLoadFromFile;

    vpn::TableColumn tableColumnUser{"user"};
    vpn::TableColumn tableColumnPasswordText{"password"};
    vpn::TableColumn tableColumnPasswordSecText{"password"};

    vpn::CheckBox showPassword;
    vpn::CheckBox showSharedSecret;
    vpn::TextField lengthGenSharedSecret;
    vpn::TextField lengthPassword;
    vpn::TextField countUsersCreate;
    vpn::TextField lengthID;
    vpn::CheckBox showID;
    vpn::TextField stringTextID;    ///< the configurator ID in plain text
    vpn::TextField stringTextSecID; ///< the configurator ID masked

    /// Says, while it is shown, that the installed settings could not be read and why.
    vpn::Label readProblem;

    vpn::Label showIpPublicAddress;
    vpn::Label showIpLocalAddress;
    vpn::TextField countUsersAutoConfig;
    vpn::Button btAutoConfig;
    /// The wait notice while autoconfiguration looks at the network.
    vpn::Label autoConfigNotice;
};

} // namespace tarnwick

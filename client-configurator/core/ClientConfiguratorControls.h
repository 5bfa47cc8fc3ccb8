#pragma once

#include "ArrayController.h"
#include "Control.h"
#include "DNSServers.h"
#include "Domains.h"
#include "StatusItem.h"
#include "Users.h"

namespace pellory {

/// The client configurator window's controls as the logic sees them: value holders
/// that the window binds to its widgets. Names are those the window's form uses.
struct ClientConfiguratorControls
{
    /// As the window's form starts: the selected account's password masked.
    ClientConfiguratorControls() { userPassword.setHidden(true); }

    vpn::WindowHolder windowConfigurator;

    vpn::CheckBox Enable_L2TP;
    vpn::TextField ipAddressServer;  ///< the VPN server's address
    vpn::TextField userName;         ///< the selected account's name
    vpn::TextField userPassword;     ///< the selected account's password in plain text
    vpn::TextField userPasswordSec;  ///< the same password masked
    vpn::TextField Shared_Secret;    ///< the shared secret in plain text
    vpn::TextField Shared_SecretSec; ///< the shared secret masked
    vpn::CheckBox Enable_PPTP;
    vpn::CheckBox MPPEKeySize; ///< 128-bit MPPE keys for PPTP

    vpn::ArrayController<vpn::DNSServers> dnsServersTableController;
    vpn::ArrayController<vpn::Domains> domainsTableController;
    vpn::ArrayController<vpn::Users> usersTableController; ///< new records: "User", "Password"

    vpn::TableColumn tableColumnUser{"user"};
    vpn::TableColumn tableColumnPasswordText{"password"};
    vpn::TableColumn tableColumnPasswordSecText{"password"};

    vpn::CheckBox showPassword;
    vpn::CheckBox showUserPassword;
    vpn::CheckBox showSharedSecret;
    vpn::CheckBox showID;
    vpn::TextField stringTextID;    ///< the configurator ID in plain text
    vpn::TextField stringTextSecID; ///< the configurator ID masked

    vpn::Button btLoadFromFile;
};

} // namespace pellory

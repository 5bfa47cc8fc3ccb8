// Showing and hiding the passwords, the shared secret and the ID: of each plain and
// masked pair only one is visible.
#include "ClientConfigurator.h"

namespace pellory {

namespace {

// The account table's three columns share this width; the user column takes its own.
constexpr double kAccountTableWidth = 534;
constexpr double kUserColumnWidth = 216;

} // namespace

void ClientConfigurator::procShowPassword()
{
    auto &o = outlets;
    o.tableColumnPasswordText.setHidden(false);
    o.tableColumnPasswordSecText.setHidden(true);
    o.tableColumnPasswordSecText.setWidth(0);
    o.tableColumnUser.setWidth(kUserColumnWidth);
    o.tableColumnPasswordText.setWidth(kAccountTableWidth - o.tableColumnUser.width());
}

void ClientConfigurator::procHidePassword()
{
    auto &o = outlets;
    o.tableColumnPasswordText.setHidden(true);
    o.tableColumnPasswordSecText.setHidden(false);
    o.tableColumnPasswordText.setWidth(0);
    o.tableColumnUser.setWidth(kUserColumnWidth);
    o.tableColumnPasswordSecText.setWidth(kAccountTableWidth - o.tableColumnUser.width());
}

void ClientConfigurator::procShowUserPassword()
{
    outlets.userPassword.setHidden(false);
    outlets.userPasswordSec.setHidden(true);
}

void ClientConfigurator::procHideUserPassword()
{
    outlets.userPassword.setHidden(true);
    outlets.userPasswordSec.setHidden(false);
}

void ClientConfigurator::procShowSharedSecret()
{
    outlets.Shared_Secret.setHidden(false);
    outlets.Shared_SecretSec.setHidden(true);
}

void ClientConfigurator::procHideSharedSecret()
{
    outlets.Shared_Secret.setHidden(true);
    outlets.Shared_SecretSec.setHidden(false);
}

void ClientConfigurator::showPassword(Sender)
{
    outlets.showPassword.isOn() ? procShowPassword() : procHidePassword();
}

void ClientConfigurator::showUserPassword(Sender)
{
    outlets.showUserPassword.isOn() ? procShowUserPassword() : procHideUserPassword();
}

void ClientConfigurator::showSharedSecret(Sender)
{
    outlets.showSharedSecret.isOn() ? procShowSharedSecret() : procHideSharedSecret();
}

void ClientConfigurator::changeShowID(Sender)
{
    // The ID is the user's own key: showing it needs no authorisation here.
    const bool show = outlets.showID.isOn();
    outlets.stringTextID.setHidden(!show);
    outlets.stringTextSecID.setHidden(show);
    if (m_services.defaults)
        m_services.defaults->setBool("showID", show);
}

} // namespace pellory

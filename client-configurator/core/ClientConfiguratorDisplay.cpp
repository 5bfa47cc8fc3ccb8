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
    auto &o = controls;
    o.tableColumnPasswordText.setHidden(false);
    o.tableColumnPasswordSecText.setHidden(true);
    o.tableColumnPasswordSecText.setWidth(0);
    o.tableColumnUser.setWidth(kUserColumnWidth);
    o.tableColumnPasswordText.setWidth(kAccountTableWidth - o.tableColumnUser.width());
}

void ClientConfigurator::procHidePassword()
{
    auto &o = controls;
    o.tableColumnPasswordText.setHidden(true);
    o.tableColumnPasswordSecText.setHidden(false);
    o.tableColumnPasswordText.setWidth(0);
    o.tableColumnUser.setWidth(kUserColumnWidth);
    o.tableColumnPasswordSecText.setWidth(kAccountTableWidth - o.tableColumnUser.width());
}

void ClientConfigurator::procShowUserPassword()
{
    controls.userPassword.setHidden(false);
    controls.userPasswordSec.setHidden(true);
}

void ClientConfigurator::procHideUserPassword()
{
    controls.userPassword.setHidden(true);
    controls.userPasswordSec.setHidden(false);
}

void ClientConfigurator::procShowSharedSecret()
{
    controls.Shared_Secret.setHidden(false);
    controls.Shared_SecretSec.setHidden(true);
}

void ClientConfigurator::procHideSharedSecret()
{
    controls.Shared_Secret.setHidden(true);
    controls.Shared_SecretSec.setHidden(false);
}

void ClientConfigurator::showPassword(Sender)
{
    controls.showPassword.isOn() ? procShowPassword() : procHidePassword();
}

void ClientConfigurator::showUserPassword(Sender)
{
    controls.showUserPassword.isOn() ? procShowUserPassword() : procHideUserPassword();
}

void ClientConfigurator::showSharedSecret(Sender)
{
    controls.showSharedSecret.isOn() ? procShowSharedSecret() : procHideSharedSecret();
}

void ClientConfigurator::changeShowID(Sender)
{
    // The ID is the user's own key: showing it needs no authorisation here.
    const bool show = controls.showID.isOn();
    controls.stringTextID.setHidden(!show);
    controls.stringTextSecID.setHidden(show);
    if (m_services.defaults)
        m_services.defaults->setBool("showID", show);
}

} // namespace pellory

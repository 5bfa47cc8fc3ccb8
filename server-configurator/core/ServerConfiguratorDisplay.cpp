// Showing and masking account passwords and the shared secret, generating a
// secret, and the remembered lengths of generated secrets.
#include "ServerConfigurator.h"

#include "KYSysInfo.h"

namespace tarnwick {

namespace {

// The user column keeps its width; the visible password column takes the rest.
constexpr double kUserColumnWidth = 216;
constexpr double kAccountColumnsWidth = 534;

} // namespace

void ServerConfigurator::showPassword(Sender)
{
    if (!outlets.showPassword.isOn()) {
        procHidePassword();
    } else if (checkAuthorization()) {
        procShowPassword();
    } else {
        outlets.showPassword.setState(vpn::CheckBox::Off);
        procHidePassword();
    }
}

void ServerConfigurator::showSharedSecret(Sender)
{
    if (!outlets.showSharedSecret.isOn()) {
        procHideSharedSecret();
    } else if (checkAuthorization()) {
        procShowSharedSecret();
    } else {
        outlets.showSharedSecret.setState(vpn::CheckBox::Off);
        procHideSharedSecret();
    }
}

void ServerConfigurator::GenSharedSecret(Sender)
{
    // While the server runs its secret cannot change, whatever asks.
    if (!outlets.btGenSharedSecret.isEnabled())
        return;
    const int length = outlets.lengthGenSharedSecret.intValue();
    if (length <= 0 || length > kMaxSecretLength) {
        alertError("No shared secret was generated.",
                   "The length must be a number from 1 to " + std::to_string(kMaxSecretLength) +
                       "; \"" + outlets.lengthGenSharedSecret.stringValue() +
                       "\" is not. The shared secret was left as it was.");
        return;
    }
    setSharedSecretValue(KYSysInfo().genPassword(length));
}

void ServerConfigurator::changeLengthPassword(Sender)
{
    m_services.defaults->setString("lengthPassword", outlets.lengthPassword.stringValue());
}

void ServerConfigurator::changeLengthSharedSecret(Sender)
{
    m_services.defaults->setString("lengthSharedSecret",
                                   outlets.lengthGenSharedSecret.stringValue());
}

void ServerConfigurator::procShowPassword()
{
    outlets.tableColumnPasswordText.setHidden(false);
    outlets.tableColumnPasswordSecText.setHidden(true);
    outlets.tableColumnPasswordSecText.setWidth(0);
    outlets.tableColumnUser.setWidth(kUserColumnWidth);
    outlets.tableColumnPasswordText.setWidth(kAccountColumnsWidth -
                                             outlets.tableColumnUser.width());
}

void ServerConfigurator::procHidePassword()
{
    outlets.tableColumnPasswordText.setHidden(true);
    outlets.tableColumnPasswordSecText.setHidden(false);
    outlets.tableColumnPasswordText.setWidth(0);
    outlets.tableColumnUser.setWidth(kUserColumnWidth);
    outlets.tableColumnPasswordSecText.setWidth(kAccountColumnsWidth -
                                                outlets.tableColumnUser.width());
}

void ServerConfigurator::procShowSharedSecret()
{
    outlets.Shared_SecretSec.setHidden(true);
    outlets.Shared_Secret.setHidden(false);
}

void ServerConfigurator::procHideSharedSecret()
{
    outlets.Shared_SecretSec.setHidden(false);
    outlets.Shared_Secret.setHidden(true);
}

} // namespace tarnwick

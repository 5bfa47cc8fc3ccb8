// Showing and masking account passwords and the shared secret, generating a
// secret, and the remembered lengths of generated secrets.
#include "ServerConfigurator.h"

#include "PasswordGenerator.h"

namespace tarnwick {

namespace {

// The user column keeps its width; the visible password column takes the rest.
constexpr double kUserColumnWidth = 216;
// With the user column at 216, the visible password column gets 534 - 216 = 318.
constexpr double kAccountColumnsWidth = 534;

} // namespace

// addressForClients reads this default back whenever the server name field is empty.
void ServerConfigurator::changeServerName(Sender)
{
    m_services.defaults->setString(kServerNameKey, controls.serverName.stringValue());
}

// Unchecking always masks. Checking reveals only after checkAuthorization succeeds; a refusal
// turns the box back off, so the box never shows on while the passwords stay masked.
void ServerConfigurator::showPassword(Sender)
{
    if (!controls.showPassword.isOn()) {
        procHidePassword();
    } else if (checkAuthorization()) {
        procShowPassword();
    } else {
        controls.showPassword.setState(vpn::CheckBox::Off);
        procHidePassword();
    }
}

// Follows the same three-way rule as showPassword, applied to the shared secret fields.
void ServerConfigurator::showSharedSecret(Sender)
{
    if (!controls.showSharedSecret.isOn()) {
        procHideSharedSecret();
    } else if (checkAuthorization()) {
        procShowSharedSecret();
    } else {
        controls.showSharedSecret.setState(vpn::CheckBox::Off);
        procHideSharedSecret();
    }
}

// The button's enabled state is the guard, so a call from elsewhere that finds the button disabled
// also returns without change.
void ServerConfigurator::GenSharedSecret(Sender)
{
    // While the server runs its secret cannot change, whatever asks.
    if (!controls.btGenSharedSecret.isEnabled())
        return;
    const int length = controls.lengthGenSharedSecret.intValue();
    // Any length outside 1 to kMaxSecretLength only raises the alert. The current secret is kept.
    if (length <= 0 || length > kMaxSecretLength) {
        alertError("No shared secret was generated.",
                   "The length must be a number from 1 to " + std::to_string(kMaxSecretLength) +
                       "; \"" + controls.lengthGenSharedSecret.stringValue() +
                       "\" is not. The shared secret was left as it was.");
        return;
    }
    setSharedSecretValue(PasswordGenerator().generate(length));
}

void ServerConfigurator::changeLengthPassword(Sender)
{
    m_services.defaults->setString("lengthPassword", controls.lengthPassword.stringValue());
}

void ServerConfigurator::changeLengthSharedSecret(Sender)
{
    m_services.defaults->setString("lengthSharedSecret",
                                   controls.lengthGenSharedSecret.stringValue());
}

// Only one password column is shown at a time. The hidden one is set to zero width, and the shown
// one gets the width left beside the user column.
void ServerConfigurator::procShowPassword()
{
    controls.tableColumnPasswordText.setHidden(false);
    controls.tableColumnPasswordSecText.setHidden(true);
    controls.tableColumnPasswordSecText.setWidth(0);
    controls.tableColumnUser.setWidth(kUserColumnWidth);
    // The width is derived from the user column's width as read back after it was set.
    controls.tableColumnPasswordText.setWidth(kAccountColumnsWidth -
                                              controls.tableColumnUser.width());
}

void ServerConfigurator::procHidePassword()
{
    controls.tableColumnPasswordText.setHidden(true);
    controls.tableColumnPasswordSecText.setHidden(false);
    controls.tableColumnPasswordText.setWidth(0);
    controls.tableColumnUser.setWidth(kUserColumnWidth);
    controls.tableColumnPasswordSecText.setWidth(kAccountColumnsWidth -
                                                 controls.tableColumnUser.width());
}

// Exactly one of the two secret fields is visible after each of these calls.
void ServerConfigurator::procShowSharedSecret()
{
    controls.Shared_SecretSec.setHidden(true);
    controls.Shared_Secret.setHidden(false);
}

void ServerConfigurator::procHideSharedSecret()
{
    controls.Shared_SecretSec.setHidden(false);
    controls.Shared_Secret.setHidden(true);
}

} // namespace tarnwick

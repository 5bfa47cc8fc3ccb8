/*
 * Binds the settings window's controls to the agent's user defaults. Each text field and the mail
 * checkbox is loaded from its key at construction and writes back through a listener on every
 * change, while the SMTP password goes to the agent's secret file. Every listener token is kept in
 * m_listeners so the destructor can detach them, because the callbacks capture this and the
 * defaults by reference. The interval reaches the agent only when editing ends or the window
 * closes, and it is read back from the defaults rather than from the field.
 */
#include "KYSettingsController.h"

#include "AgentDefaults.h"
#include "DisplayText.h"
#include "KYAppDelegate.h"

namespace brisken {

using vpn::escapedForDisplay;

KYSettingsController::KYSettingsController(KYAppDelegate &agent) : m_agent(agent)
{
    vpn::UserDefaults &defaults = *agent.services().defaults;
    bindText(timeIntervalTextField, defaultkey::timeRefresh);
    bindText(outEmailAddress, defaultkey::outEmailAddress);
    bindText(inEmailAddress, defaultkey::inEmailAddress);
    bindText(smtpServer, defaultkey::smtpServer);
    // A fallback only fills the field; the defaults get the value only once the field's listener
    // fires.
    bindText(smtpPort, defaultkey::smtpPort, std::to_string(defaultkey::kDefaultSmtpPort));
    bindText(smtpSecurity, defaultkey::smtpSecurity, "none");
    bindText(smtpUser, defaultkey::smtpUser);

    sendEmail.setState(defaults.boolForKey(defaultkey::sendEmail) ? 1 : 0);
    m_listeners.emplace_back(&sendEmail, sendEmail.addListener([this, &defaults] {
        defaults.setBool(defaultkey::sendEmail, sendEmail.isOn());
    }));

    // Without a secret file the password field is disabled and gets no listener.
    if (vpn::SecretFile *secret = agent.services().smtpPassword) {
        smtpPassword.setStringValue(secret->read().value_or(""));
        m_listeners.emplace_back(&smtpPassword, smtpPassword.addListener([this, secret] {
            // A failed write leaves the field as typed and names the file in the status line.
            if (!secret->write(smtpPassword.stringValue()))
                mailStatus.setStringValue("The password could not be stored in " + secret->path());
        }));
    } else {
        smtpPassword.setEnabled(false);
    }
    // A mail failure the agent already holds shows as soon as the window opens.
    if (!agent.mailProblem().empty())
        mailStatus.setStringValue("Notice mail not sent: " + agent.mailProblem());
}

KYSettingsController::~KYSettingsController()
{
    // Detaching here stops the controls from calling listeners whose captured controller is gone.
    for (auto &[holder, token] : m_listeners)
        holder->removeListener(token);
}

void KYSettingsController::bindText(vpn::TextField &field, const char *key,
                                    const std::string &fallback)
{
    vpn::UserDefaults &defaults = *m_agent.services().defaults;
    field.setStringValue(defaults.stringForKey(key).value_or(fallback));
    m_listeners.emplace_back(&field, field.addListener([&field, &defaults, key] {
        defaults.setString(key, field.stringValue());
    }));
}

void KYSettingsController::storeInterval()
{
    const auto stored = m_agent.services().defaults->stringForKey(defaultkey::timeRefresh);
    // A missing key passes null, which intervalFromText reads as 0.
    m_agent.timeIntervalGlobal = intervalFromText(stored ? &*stored : nullptr);
}

bool KYSettingsController::controlTextShouldEndEditing(vpn::Control *)
{
    storeInterval();
    return true;
}

void KYSettingsController::windowWillClose()
{
    storeInterval();
}

void KYSettingsController::sendEmailMessageTest(Sender)
{
    const std::string address = m_agent.getPublicIpAddress();
    const vpn::MailResult result = m_agent.sendEmailMessage(address);
    const std::string recipient = inEmailAddress.stringValue();
    // The recipient is user text and is escaped before it reaches the label.
    mailStatus.setStringValue(result.sent ? "Test mail sent to " + escapedForDisplay(recipient)
                                          : "Test mail not sent: " + result.error);
}

} // namespace brisken

#include "AgentSettings.h"

#include "AgentDefaults.h"
#include "DisplayText.h"
#include "ServerAgent.h"

namespace brisken {

using vpn::escapedForDisplay;

namespace {

constexpr std::string_view kSecurityRefused = "Mail security not changed: ";

} // namespace

AgentSettings::AgentSettings(ServerAgent &agent) : m_agent(agent)
{
    vpn::UserDefaults &defaults = *agent.services().defaults;
    bindText(timeIntervalTextField, defaultkey::timeRefresh);
    bindText(outEmailAddress, defaultkey::outEmailAddress);
    bindText(inEmailAddress, defaultkey::inEmailAddress);
    bindText(smtpServer, defaultkey::smtpServer);
    bindText(smtpPort, defaultkey::smtpPort, std::to_string(defaultkey::kDefaultSmtpPort));
    bindSecurity();
    bindText(smtpUser, defaultkey::smtpUser);

    sendEmail.setState(defaults.boolForKey(defaultkey::sendEmail) ? 1 : 0);
    m_listeners.emplace_back(&sendEmail, sendEmail.addListener([this, &defaults] {
        defaults.setBool(defaultkey::sendEmail, sendEmail.isOn());
    }));

    if (vpn::SecretFile *secret = agent.services().smtpPassword) {
        smtpPassword.setStringValue(secret->read().value_or(""));
        m_listeners.emplace_back(&smtpPassword, smtpPassword.addListener([this, secret] {
            if (!secret->write(smtpPassword.stringValue()))
                mailStatus.setStringValue("The password could not be stored in " + secret->path());
        }));
    } else {
        smtpPassword.setEnabled(false);
    }
    if (const std::string problem = agent.mailSettingsProblem(); !problem.empty())
        mailStatus.setStringValue(securityMessage(problem));
    else if (!agent.mailProblem().empty())
        mailStatus.setStringValue("Notice mail not sent: " + agent.mailProblem());
}

std::string AgentSettings::securityMessage(const std::string &problem)
{
    return std::string(kSecurityRefused) + problem + ".";
}

void AgentSettings::bindSecurity()
{
    vpn::UserDefaults &defaults = *m_agent.services().defaults;
    smtpSecurity.setStringValue(
        defaults.stringForKey(defaultkey::smtpSecurity).value_or(defaultkey::kDefaultSmtpSecurity));
    // An unknown security is never stored: it would leave the mail with none.
    m_listeners.emplace_back(&smtpSecurity, smtpSecurity.addListener([this, &defaults] {
        const std::string value = smtpSecurity.stringValue();
        if (const std::string problem = vpn::smtpSecurityProblem(value); !problem.empty()) {
            mailStatus.setStringValue(securityMessage(problem));
            return;
        }
        defaults.setString(defaultkey::smtpSecurity, value);
        if (mailStatus.stringValue().starts_with(kSecurityRefused))
            mailStatus.setStringValue({});
    }));
}

AgentSettings::~AgentSettings()
{
    for (auto &[holder, token] : m_listeners)
        holder->removeListener(token);
}

void AgentSettings::bindText(vpn::TextField &field, const char *key, const std::string &fallback)
{
    vpn::UserDefaults &defaults = *m_agent.services().defaults;
    field.setStringValue(defaults.stringForKey(key).value_or(fallback));
    m_listeners.emplace_back(&field, field.addListener([&field, &defaults, key] {
        defaults.setString(key, field.stringValue());
    }));
}

void AgentSettings::storeInterval()
{
    const auto stored = m_agent.services().defaults->stringForKey(defaultkey::timeRefresh);
    m_agent.timeIntervalGlobal = intervalFromText(stored ? &*stored : nullptr);
}

bool AgentSettings::controlTextShouldEndEditing(vpn::Control *)
{
    storeInterval();
    return true;
}

void AgentSettings::windowClosed()
{
    storeInterval();
}

void AgentSettings::sendEmailMessageTest(Sender)
{
    const std::string address = m_agent.getPublicIpAddress();
    const vpn::MailResult result = m_agent.sendEmailMessage(address);
    const std::string recipient = inEmailAddress.stringValue();
    mailStatus.setStringValue(result.sent ? "Test mail sent to " + escapedForDisplay(recipient)
                                          : "Test mail not sent: " + result.error);
}

} // namespace brisken

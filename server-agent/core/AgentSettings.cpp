/*
 * Binds each settings control to its user default so that every good edit is stored at once.
 * bindText loads a field, optionally registers it in m_checked with a check, and adds a listener
 * whose token goes into m_listeners for the destructor to remove. Refused edits are kept in
 * m_problems and shown in entryProblem, and controlTextShouldEndEditing later puts the stored
 * value back. Mail security refusals, password storage failures and test-mail results all go to
 * mailStatus instead. The test mail runs in two steps, a background address fetch and then the
 * send, with m_testMailRunning blocking a second run.
 */
#include "AgentSettings.h"

#include "AgentDefaults.h"
#include "DisplayText.h"
#include "ServerAgent.h"
#include "SettingsInput.h"

#include <memory>

namespace brisken {

using vpn::escapedForDisplay;

namespace {

// Both securityMessage and the security listener use this prefix, so the listener clears only its
// own refusal and leaves other mail messages in place.
constexpr std::string_view kSecurityRefused = "Mail security not changed: ";

} // namespace

// The listeners capture `defaults` by reference, so the services' defaults object must outlive
// this controller.
AgentSettings::AgentSettings(ServerAgent &agent) : m_agent(agent)
{
    vpn::UserDefaults &defaults = *agent.services().defaults;
    // A checked field needs a name, because its refusal text is built from it; an empty fallback
    // shows an absent key as an empty field.
    bindText(timeIntervalTextField, defaultkey::timeRefresh, {}, "Check interval",
             checkIntervalProblem);
    bindText(outEmailAddress, defaultkey::outEmailAddress, {}, "Sender address",
             mailAddressProblem);
    bindText(inEmailAddress, defaultkey::inEmailAddress, {}, "Recipient address",
             mailAddressProblem);
    // An unchecked field stores every edit exactly as typed and gets no m_checked entry, so
    // nothing is ever restored into it.
    bindText(smtpServer, defaultkey::smtpServer);
    // With no stored port, the field shows the default port number as text, and that same text is
    // what ending an edit restores.
    bindText(smtpPort, defaultkey::smtpPort, std::to_string(defaultkey::kDefaultSmtpPort),
             "Mail server port", portProblem);
    // Security is bound on its own because its refusals go to mailStatus, not to entryProblem.
    bindSecurity();
    bindText(smtpUser, defaultkey::smtpUser);
    bindText(siteUrl, defaultkey::siteURL, {}, "Web page", webAddressProblem);

    // The switch shows what the agent reports about itself, not the stored default.
    startAtLogin.setState(agent.startsAtLogin() ? 1 : 0);
    showLoginStatus();
    m_listeners.emplace_back(&startAtLogin, startAtLogin.addListener([this, &defaults] {
        defaults.setBool(defaultkey::startAtLogin, startAtLogin.isOn());
        // The choice is stored first, then the login entry is updated, and only then is its
        // outcome shown.
        m_agent.addAppToLoginItems();
        showLoginStatus();
    }));

    sendEmail.setState(defaults.boolForKey(defaultkey::sendEmail) ? 1 : 0);
    m_listeners.emplace_back(&sendEmail, sendEmail.addListener([this, &defaults] {
        defaults.setBool(defaultkey::sendEmail, sendEmail.isOn());
    }));

    // Without a secret file the password field is disabled and never stored; a password that
    // cannot be read shows as empty.
    if (vpn::SecretFile *secret = agent.services().smtpPassword) {
        smtpPassword.setStringValue(secret->read().value_or(""));
        m_listeners.emplace_back(&smtpPassword, smtpPassword.addListener([this, secret] {
            if (!secret->write(smtpPassword.stringValue()))
                mailStatus.setStringValue("The password could not be stored in " + secret->path());
        }));
    } else {
        smtpPassword.setEnabled(false);
    }
    // At startup a mail settings problem takes precedence; the last mail failure shows only when
    // there is none.
    if (const std::string problem = agent.mailSettingsProblem(); !problem.empty())
        mailStatus.setStringValue(securityMessage(problem));
    else if (!agent.mailProblem().empty())
        mailStatus.setStringValue("Notice mail not sent: " + agent.mailProblem());
}

// For example, the problem "x" gives "Mail security not changed: x.".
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
        // The refused text stays in the field, and because this field has no m_checked entry,
        // ending the edit does not restore it.
        if (const std::string problem = vpn::smtpSecurityProblem(value); !problem.empty()) {
            mailStatus.setStringValue(securityMessage(problem));
            return;
        }
        defaults.setString(defaultkey::smtpSecurity, value);
        if (mailStatus.stringValue().starts_with(kSecurityRefused))
            mailStatus.setStringValue({});
    }));
}

// Removing every listener here ensures that no callback runs on a destroyed controller.
AgentSettings::~AgentSettings()
{
    for (auto &[holder, token] : m_listeners)
        holder->removeListener(token);
}

// `key` and `name` are kept as raw pointers inside the listener, so they must stay valid for as
// long as this object lives.
void AgentSettings::bindText(vpn::TextField &field, const char *key, const std::string &fallback,
                             const char *name, Check check)
{
    vpn::UserDefaults &defaults = *m_agent.services().defaults;
    field.setStringValue(defaults.stringForKey(key).value_or(fallback));
    if (check)
        m_checked.emplace(&field, CheckedField{key, name, fallback});
    m_listeners.emplace_back(&field, field.addListener([this, &field, &defaults, key, name, check] {
        const std::string value = field.stringValue();
        if (check) {
            if (const std::string problem = check(value); !problem.empty()) {
                // Each field keeps one reason, so a newer refusal replaces the older one, e.g.
                // "Mail server port not changed: <problem>.".
                m_problems[&field] = std::string(name) + " not changed: " + problem + ".";
                showEntryProblems();
                return;
            }
            // The display is redrawn only when a reason was actually removed.
            if (m_problems.erase(&field))
                showEntryProblems();
        }
        defaults.setString(key, value);
    }));
}

void AgentSettings::showLoginStatus()
{
    // When there is no login items service, no warning is ever shown.
    const vpn::LoginItems *items = m_agent.services().loginItems;
    const bool turnedOff =
        items && items->state(ServerAgent::kDesktopId) == vpn::LoginItems::State::TurnedOff;
    loginStatus.setStringValue(startAtLogin.isOn() && turnedOff
                                   ? "The desktop's session settings turned Brisken's login "
                                     "entry off: turn it on there."
                                   : "");
}

void AgentSettings::showEntryProblems()
{
    std::string text;
    // The lines follow the map's order, which is by field address, and are joined by newlines with
    // no trailing break.
    for (const auto &[field, problem] : m_problems)
        text += (text.empty() ? "" : "\n") + problem;
    entryProblem.setStringValue(text);
}

void AgentSettings::storeInterval()
{
    // The stored text is used rather than the field's text, so a refused interval never takes
    // effect; a missing key passes nullptr.
    const auto stored = m_agent.services().defaults->stringForKey(defaultkey::timeRefresh);
    m_agent.timeIntervalGlobal = intervalFromText(stored ? &*stored : nullptr);
}

bool AgentSettings::controlTextShouldEndEditing(vpn::Control *control)
{
    // The caller must pass a TextField.
    auto *field = static_cast<vpn::TextField *>(control);
    const auto checked = m_checked.find(field);
    if (checked != m_checked.end() && m_problems.contains(field)) {
        // The refused text gives way to what is stored; the reason stays.
        const std::string reason = m_problems[field];
        const CheckedField &stored = checked->second;
        field->setStringValue(
            m_agent.services().defaults->stringForKey(stored.key).value_or(stored.fallback));
        m_problems[field] = reason;
        showEntryProblems();
    }
    // The interval is applied whenever this field ends editing, whether the edit was stored or
    // refused.
    if (field == &timeIntervalTextField)
        storeInterval();
    return true;
}

void AgentSettings::windowClosed()
{
    for (auto &entry : m_checked)
        controlTextShouldEndEditing(entry.first);
    storeInterval();
}

void AgentSettings::sendEmailMessageTest(Sender)
{
    // A second press while a test mail runs is ignored; only the send's completion clears the
    // flag.
    if (m_testMailRunning)
        return;
    // What the field shows is what the user expects the mail to go to.
    if (const std::string problem = mailAddressProblem(inEmailAddress.stringValue());
        !problem.empty()) {
        mailStatus.setStringValue("Test mail not sent: " + problem + ".");
        return;
    }
    // The address the mail goes to is the stored one, which the field shows.
    const std::string recipient =
        m_agent.services().defaults->stringForKey(defaultkey::inEmailAddress).value_or("");
    // The flag is set before any background work starts, so the guard above covers the whole run.
    m_testMailRunning = true;
    mailStatus.setStringValue("Sending a test mail to " + escapedForDisplay(recipient) + "…");
    // The fetch result is shared between the background work and its completion, so it outlives
    // this call.
    auto fetched = std::make_shared<ServerAgent::AddressFetch>();
    m_agent.runInBackground(m_agent.fetchWork(fetched), [this, fetched, recipient] {
        // Even an address that could not be found is mailed: the mail shows
        // that the mail settings work.
        m_agent.sendEmailMessage(
            fetched->address, [this, recipient](const vpn::MailResult &result) {
                // The flag is cleared whatever the outcome, which allows the next test.
                m_testMailRunning = false;
                mailStatus.setStringValue(result.sent
                                              ? "Test mail sent to " + escapedForDisplay(recipient)
                                              : "Test mail not sent: " + result.error);
            });
    });
}

} // namespace brisken

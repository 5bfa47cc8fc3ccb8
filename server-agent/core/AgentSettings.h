#pragma once

#include "Control.h"
#include "StatusItem.h"

#include <vector>

namespace brisken {

class ServerAgent;
using Sender = const void *;

/// The settings window's controller: the check interval, the notice mail's
/// addresses and switch, the mail server, and the test mail. Each control is bound
/// to its user default (an edit is stored at once); the mail server's password goes
/// to its own private file instead.
class AgentSettings
{
public:
    explicit AgentSettings(ServerAgent &agent);
    ~AgentSettings();
    AgentSettings(const AgentSettings &) = delete;
    AgentSettings &operator=(const AgentSettings &) = delete;

    /// The test-mail action: fetches the address afresh and mails it at once,
    /// whatever "sendEmail" says; the outcome shows in `mailStatus`.
    void sendEmailMessageTest(Sender sender = nullptr);
    /// The interval field ends editing: the new interval takes effect at the next
    /// address tick. Always accepts the text.
    bool controlTextShouldEndEditing(vpn::Control *control);
    /// The window closes: as when the interval field ends editing.
    void windowClosed();

    vpn::WindowHolder window;
    vpn::TextField timeIntervalTextField;
    vpn::CheckBox sendEmail;
    vpn::TextField outEmailAddress;
    vpn::TextField inEmailAddress;
    vpn::TextField smtpServer;
    vpn::TextField smtpPort;
    /// "none", "starttls" (missing: this) or "tls"; any other value is refused with
    /// a message in `mailStatus` and not stored.
    vpn::TextField smtpSecurity;
    vpn::TextField smtpUser;
    vpn::TextField smtpPassword;
    /// What became of the last mail sent from this window, in words.
    vpn::Label mailStatus;

private:
    void storeInterval();
    void bindSecurity();
    static std::string securityMessage(const std::string &problem);
    void bindText(vpn::TextField &field, const char *key, const std::string &fallback = {});

    ServerAgent &m_agent;
    std::vector<std::pair<vpn::Observable *, int>> m_listeners;
};

} // namespace brisken

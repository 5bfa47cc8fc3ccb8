#pragma once

#include "Control.h"
#include "StatusItem.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace brisken {

class ServerAgent;
using Sender = const void *;

/// The settings window's controller: the check interval, the notice mail's
/// addresses and switch, the mail server, and the test mail. Each control is bound
/// to its user default: an edit is stored at once when it is good; one that is not
/// is refused with the reason in `entryProblem`, and the last good value stays
/// stored (and comes back into the field when editing ends). The mail server's
/// password goes to its own private file instead.
class AgentSettings
{
public:
    explicit AgentSettings(ServerAgent &agent);
    ~AgentSettings();
    AgentSettings(const AgentSettings &) = delete;
    AgentSettings &operator=(const AgentSettings &) = delete;

    /// The test-mail action: fetches the address afresh and mails it, beside the
    /// window, whatever "sendEmail" says; the outcome shows in `mailStatus`. Not
    /// sent while the recipient field holds no good address.
    void sendEmailMessageTest(Sender sender = nullptr);
    bool testMailRunning() const { return m_testMailRunning; }
    /// A field ends editing: a refused text gives way to the stored value (the
    /// reason stays shown); for the interval field the stored interval takes effect
    /// at the next address tick. Always lets editing end.
    bool controlTextShouldEndEditing(vpn::Control *control);
    /// The window closes: every field ends editing.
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
    /// Whether Brisken starts at login; a change takes effect at once.
    vpn::CheckBox startAtLogin;
    /// Why the login entry is not as the switch says ("" when it is).
    vpn::Label loginStatus;
    /// The web page asked for every ten minutes; empty: none.
    vpn::TextField siteUrl;
    /// What became of the last mail sent from this window, in words.
    vpn::Label mailStatus;
    /// Why what was typed was not stored, one line per field; "" when all is good.
    vpn::Label entryProblem;

private:
    void storeInterval();
    void bindSecurity();
    static std::string securityMessage(const std::string &problem);
    using Check = std::function<std::string(const std::string &)>;
    void bindText(vpn::TextField &field, const char *key, const std::string &fallback = {},
                  const char *name = nullptr, Check check = {});
    void showEntryProblems();
    void showLoginStatus();

    /// A checked field: its key, what the reason calls it, the stored fallback.
    struct CheckedField
    {
        const char *key;
        std::string name;
        std::string fallback;
    };

    ServerAgent &m_agent;
    std::vector<std::pair<vpn::Observable *, int>> m_listeners;
    std::map<vpn::TextField *, CheckedField> m_checked;
    std::map<vpn::TextField *, std::string> m_problems;
    bool m_testMailRunning = false;
};

} // namespace brisken

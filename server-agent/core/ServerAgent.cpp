// Start-up, the status item and its one-second tick, the menu actions, and the
// login item on quitting.
#include "ServerAgent.h"

#include "AgentDefaults.h"
#include "AgentSettings.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace brisken {

double intervalFromText(const std::string *text)
{
    // A missing setting reads as 0, which switches the address check off.
    if (!text)
        return 0;
    const std::string &s = *text;
    size_t at = 0;
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at])))
        ++at;
    const size_t start = at;
    // The sign stays part of the span from start, because from_chars takes a leading '-' itself.
    if (at < s.size() && (s[at] == '+' || s[at] == '-'))
        ++at;
    const size_t digitsStart = at;
    while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])))
        ++at;
    bool digits = at > digitsStart;
    if (at < s.size() && s[at] == '.') {
        const size_t fraction = ++at;
        while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])))
            ++at;
        // A fraction alone still counts as a number, so "-.5" gives -0.5, while a lone "." or "+"
        // gives 0.
        digits = digits || at > fraction;
    }
    if (!digits)
        return 0;
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
        size_t exponent = at + 1;
        if (exponent < s.size() && (s[exponent] == '+' || s[exponent] == '-'))
            ++exponent;
        // An 'e' without digits after it is left out, so "5e" reads as 5.
        if (exponent < s.size() && std::isdigit(static_cast<unsigned char>(s[exponent]))) {
            at = exponent;
            while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])))
                ++at;
        }
    }
    // from_chars rejects a leading '+', so it is skipped; for "  +2.5e3x" the parsed span is
    // "2.5e3", giving 2500.
    const char *first = s.data() + start + (s[start] == '+' ? 1 : 0);
    double value = 0;
    const auto [end, error] = std::from_chars(first, s.data() + at, value);
    (void)end;
    // An out-of-range result comes back as HUGE_VAL carrying the text's sign, instead of
    // from_chars's unspecified value.
    if (error == std::errc::result_out_of_range)
        return s[start] == '-' ? -HUGE_VAL : HUGE_VAL;
    return value;
}

ServerAgent::ServerAgent(AgentServices services) : m_services(std::move(services)) {}

ServerAgent::~ServerAgent() = default;

void ServerAgent::start()
{
    // The animation restarts at its first frame for each start.
    m_itemVpnActive = 1;
    statusItem.create();
    updateToolTip();
    // m_timersScheduled keeps a second start() from adding a second set of repeating timers.
    if (!m_timersScheduled && m_services.scheduler) {
        m_services.scheduler->scheduleRepeating(1.0, [this] { setControlVPN(); });
    }
    const auto stored = m_services.defaults->stringForKey(defaultkey::timeRefresh);
    // Both copies get the same value, so the first address tick sees no interval change and keeps
    // this due time.
    m_timeInterval = intervalFromText(stored ? &*stored : nullptr);
    timeIntervalGlobal = intervalFromText(stored ? &*stored : nullptr);
    m_timeRefresh = getNewTimeRefresh();
    if (!m_timersScheduled && m_services.scheduler) {
        m_services.scheduler->scheduleRepeating(3.0, [this] { controlIpAddress(); });
        m_services.scheduler->scheduleRepeating(600.0, [this] { goToSite(); });
    }
    m_timersScheduled = true;
}

bool ServerAgent::controlVPN() const
{
    return m_services.processes && m_services.processes->hasProcessNameContaining("vpnd");
}

void ServerAgent::setControlVPN()
{
    if (!controlVPN()) {
        // While the server is off the count is reset to 0, so stateInWords reports it as off.
        m_serverState = {false, 0};
        statusItem.setImageName(resourcePathFile("VPNServerOff.png"));
        statusItem.setTitle(" ");
        statusItem.setTitleFont({}, 0);
        updateToolTip();
        return;
    }
    const int32_t count = controlActiveUser();
    m_serverState = {true, count};
    // A running server with no connections shows the plain "on" icon; any connection switches to
    // the count in the title and the animated frames.
    if (count < 1) {
        statusItem.setImageName(resourcePathFile("VPNServerOn.png"));
        statusItem.setTitle(" ");
        statusItem.setTitleFont({}, 0);
    } else {
        statusItem.setTitleFont(kActiveTitleFont, kActiveTitleSize);
        statusItem.setTitle(std::to_string(count), kActiveTitleColor);
        // The frames cycle 1 to 4: after frame 4 is shown, the counter reaches 5 and is reset to
        // 1.
        statusItem.setImageName(
            resourcePathFile("VPNServerActive" + std::to_string(m_itemVpnActive) + ".png"));
        // The frame is kept when the connections end, so the next active period
        // goes on where this one stopped.
        if (++m_itemVpnActive > 4)
            m_itemVpnActive = 1;
    }
    updateToolTip();
}

std::string ServerAgent::stateInWords() const
{
    if (!m_serverState.running)
        return "VPN server is off";
    if (m_serverState.connections < 1)
        return "VPN server is on, no active connections";
    if (m_serverState.connections == 1)
        return "VPN server is on, 1 active connection";
    return "VPN server is on, " + std::to_string(m_serverState.connections) + " active connections";
}

void ServerAgent::updateToolTip()
{
    std::string text = stateInWords();
    // A running lookup hides the previous lookup's problem, since that result is about to be
    // replaced.
    if (m_lookupRunning)
        text += "\nLooking up the public address…";
    else if (!m_addressProblem.empty())
        text += "\nPublic address not found: " + m_addressProblem;
    if (!m_mailProblem.empty())
        text += "\nNotice mail not sent: " + m_mailProblem;
    statusItem.setToolTip(text);
}

std::string ServerAgent::resourcePathFile(const std::string &name) const
{
    return m_services.resourceDir + "/" + name;
}

void ServerAgent::viewLog(Sender)
{
    if (m_services.workspace)
        m_services.workspace->openFile(m_services.paths.map(kLogToView));
}

void ServerAgent::viewHelp(Sender)
{
    // The page ships with the agent, so help works without a network too.
    const std::string &page = m_services.helpPage;
    // Without an alert service a failure is silent.
    const auto fail = [this](const std::string &details) {
        if (m_services.alerts)
            m_services.alerts->alertError("The help page could not be opened.", details);
    };
    // An empty page path means the help file was not found at install time; a path that will not
    // open is shown to the user as the detail.
    if (page.empty())
        fail("It is not installed beside Brisken (share/vpn-suite/help/brisken.html).");
    else if (!m_services.workspace || !m_services.workspace->openFile(page))
        fail(page);
}

void ServerAgent::showWindowSettings(Sender)
{
    // The controller is built once and kept, so the creation callback fires only for the first
    // window.
    if (!m_agentSettings) {
        m_agentSettings = std::make_unique<AgentSettings>(*this);
        if (agentSettingsCreated)
            agentSettingsCreated(*m_agentSettings);
    }
    m_agentSettings->window.makeKeyAndOrderFront();
}

void ServerAgent::goToSite()
{
    // The suite has no web page of its own: no address, no request.
    const std::string url = m_services.defaults->stringForKey(defaultkey::siteURL).value_or("");
    // The reply is not used; the request only goes out when a URL is set and a web client exists.
    if (m_services.http && !url.empty())
        m_services.http->getInBackground(url);
}

bool ServerAgent::startsAtLogin() const
{
    // A missing key counts as on, so a fresh install starts at login until the setting is turned
    // off.
    return !m_services.defaults->stringForKey(defaultkey::startAtLogin) ||
           m_services.defaults->boolForKey(defaultkey::startAtLogin);
}

vpn::LoginEntry ServerAgent::loginEntry() const
{
    return {kDesktopId, "Brisken",
            "Watch the VPN server, its connected clients and the public address", kDesktopId,
            m_services.programPath};
}

void ServerAgent::addAppToLoginItems()
{
    // Without a program path the entry would have nothing to launch, so the login items stay
    // untouched.
    if (!m_services.loginItems || m_services.programPath.empty())
        return;
    if (startsAtLogin())
        m_services.loginItems->add(loginEntry());
    else
        m_services.loginItems->remove(kDesktopId);
}

void ServerAgent::quit()
{
    // Quitting syncs the login entry with the setting.
    addAppToLoginItems();
}

} // namespace brisken

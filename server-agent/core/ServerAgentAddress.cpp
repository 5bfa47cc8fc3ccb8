// The public-address watch and its notice mail.
#include "ServerAgent.h"

#include "AgentDefaults.h"
#include "AgentSettings.h"
#include "DisplayText.h"
#include "Ipv4Address.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace brisken {

using vpn::escapedForDisplay;
using vpn::isUtf8Text;

namespace {

// The reply's address follows this marker and one more character, and ends at the next '<'.
constexpr std::string_view kAddressMarker = "Address:";
// A due time further ahead than this is as good as never (and keeps the date sane).
constexpr double kLongestInterval = 10.0 * 365 * 24 * 3600;

std::string publicIpTitle(const std::string &address)
{
    return "Public IP: " + escapedForDisplay(address);
}

ServerAgent::AddressFetch fetchAddressFrom(vpn::HttpClient *http, const std::string &url,
                                           long timeoutSeconds)
{
    // Each failure returns an empty address with a problem worded for the tooltip, and the service
    // URL is escaped because it comes from the settings.
    if (!http)
        return {{}, "no web client is available"};
    const std::string service = "the public-address service " + escapedForDisplay(url);
    const vpn::HttpResponse response = http->get(url);
    if (response.timedOut)
        return {{},
                service + " did not answer within " + std::to_string(timeoutSeconds) + " seconds"};
    if (!response.completed)
        return {{}, service + " could not be reached: " + escapedForDisplay(response.error)};
    const std::string noAddress =
        service + " gave no address" +
        (response.status != 200 ? " (HTTP status " + std::to_string(response.status) + ")" : "");
    const std::string_view body = response.body;
    // A body that is not UTF-8 text gives no text at all.
    if (!isUtf8Text(body))
        return {{}, noAddress};
    const size_t marker = body.find(kAddressMarker);
    if (marker == std::string_view::npos)
        return {{}, noAddress};
    // One separating character, whatever it is, then the address up to the next tag.
    const size_t start = marker + kAddressMarker.size() + 1;
    // A marker right at the end of the body puts start one past the end; this check keeps substr
    // in range.
    if (start > body.size())
        return {{}, noAddress};
    const size_t end = body.find('<', start);
    if (end == std::string_view::npos)
        return {{}, noAddress};
    // The reply comes over plain HTTP from anyone on the way: only a dotted IPv4
    // address is stored, shown and mailed; anything else is no address at all.
    const std::string_view address = body.substr(start, end - start);
    if (!vpn::vpnd::Ipv4Address::parse(address))
        return {{}, noAddress};
    return {std::string(address), {}};
}

} // namespace

ServerAgent::TimePoint ServerAgent::getNewTimeRefresh() const
{
    const double interval = m_timeInterval;
    // Three seconds come off intervals over 4 seconds; with the three-second tick, an interval of
    // 60 makes the check due at 57 seconds and run before 60.
    double ahead = interval > 4 ? interval - 3 : interval;
    // Written negated so that NaN also lands on the lower bound; together with the min below, this
    // keeps infinities and huge values inside ten years.
    if (!(ahead > -kLongestInterval))
        ahead = -kLongestInterval;
    ahead = std::min(ahead, kLongestInterval);
    return m_services.clock->now() + std::chrono::duration_cast<vpn::Clock::TimePoint::duration>(
                                         std::chrono::duration<double>(ahead));
}

void ServerAgent::controlIpAddress()
{
    // A changed interval restarts the count from this tick. (NaN differs from all.)
    if (!(m_timeInterval == timeIntervalGlobal)) {
        m_timeInterval = timeIntervalGlobal;
        m_timeRefresh = getNewTimeRefresh();
    }
    // Zero, a negative value or NaN switches the periodic check off.
    if (!(m_timeInterval > 0))
        return;
    // The check runs only once its due time has passed; checkPublicAddress then sets the next one.
    if (!(m_timeRefresh < m_services.clock->now()))
        return;
    checkPublicAddress();
}

void ServerAgent::runInBackground(std::function<void()> work, std::function<void()> done)
{
    // The weak pointer expires with the agent's m_lifetime, so done, which may capture this, runs
    // only while the agent exists.
    auto ifAlive = [lifetime = std::weak_ptr<int>(m_lifetime), done = std::move(done)] {
        if (lifetime.lock())
            done();
    };
    if (m_services.background) {
        m_services.background->run(std::move(work), std::move(ifAlive));
    } else {
        work();
        ifAlive();
    }
}

void ServerAgent::checkPublicAddress(std::function<void(const AddressCheck &)> done)
{
    // m_checkRunning is cleared only in finishCheck, which every path through takeInCheck reaches,
    // including the mail callback.
    if (m_checkRunning)
        return;
    m_checkRunning = true;
    auto fetched = std::make_shared<AddressFetch>();
    runInBackground(fetchWork(fetched), [this, fetched, done = std::move(done)]() mutable {
        AddressCheck check;
        check.address = fetched->address;
        check.fetchProblem = fetched->problem;
        takeInCheck(std::move(check), std::move(done));
    });
}

void ServerAgent::takeInCheck(AddressCheck check, std::function<void(const AddressCheck &)> done)
{
    // A failed fetch clears the held address, while the menu title keeps the last address found.
    m_ipPublicAddress = check.address;
    m_addressProblem = check.fetchProblem;
    updateToolTip();
    if (check.address.empty()) {
        finishCheck(check, false, done);
        return;
    }
    ipPublic.setTitle(publicIpTitle(check.address));
    const auto stored = m_services.defaults->stringForKey(defaultkey::ipPublicAddress);
    // A missing stored address counts as changed, so the first address found is mailed when mail
    // is on.
    const bool changed = !stored || *stored != check.address;
    // With no change or mail off, the address is stored at once.
    if (!changed || !m_services.defaults->boolForKey(defaultkey::sendEmail)) {
        finishCheck(check, true, done);
        return;
    }
    check.mailed = true;
    // An unusable security setting is recorded here; sendEmailMessage then fails with the same
    // problem, so the address stays unstored.
    check.settingsProblem = mailSettingsProblem();
    const std::string address = check.address;
    sendEmailMessage(address, [this, check = std::move(check),
                               done = std::move(done)](const vpn::MailResult &mail) mutable {
        check.mail = mail;
        // The change stays unstored until its notice went out: the next check sees
        // it again and mails it then.
        finishCheck(check, mail.sent, done);
    });
}

void ServerAgent::finishCheck(const AddressCheck &check, bool store,
                              const std::function<void(const AddressCheck &)> &done)
{
    if (store)
        m_services.defaults->setString(defaultkey::ipPublicAddress, check.address);
    // The next due time is counted from when the check finished, not from when it started.
    m_timeRefresh = getNewTimeRefresh();
    m_checkRunning = false;
    if (done)
        done(check);
}

std::string ServerAgent::publicAddressUrl() const
{
    const auto url = m_services.defaults->stringForKey(defaultkey::publicAddressURL);
    // An empty setting falls back to the built-in service just as a missing one does.
    return url && !url->empty() ? *url : defaultkey::kDefaultPublicAddressUrl;
}

std::string ServerAgent::getPublicIpAddress() const
{
    return fetchPublicAddress(publicAddressUrl()).address;
}

ServerAgent::AddressFetch ServerAgent::fetchPublicAddress(const std::string &url) const
{
    auto fetched = std::make_shared<AddressFetch>();
    fetchWork(fetched)();
    return *fetched;
}

std::function<void()> ServerAgent::fetchWork(std::shared_ptr<AddressFetch> into) const
{
    // The pointer, URL and timeout are copied now, so the work reads nothing from the agent while
    // it runs.
    return [into, http = m_services.http, url = publicAddressUrl(),
            timeout = m_services.networkTimeoutSeconds] {
        *into = fetchAddressFrom(http, url, timeout);
    };
}

void ServerAgent::getPublicAddress(Sender)
{
    // A second request while one is under way adds nothing.
    if (m_lookupRunning)
        return;
    m_lookupRunning = true;
    updateToolTip();
    auto fetched = std::make_shared<AddressFetch>();
    runInBackground(fetchWork(fetched), [this, fetched] {
        m_lookupRunning = false;
        m_ipPublicAddress = fetched->address;
        m_addressProblem = fetched->problem;
        // The title is set even when the fetch failed, and then shows no address.
        ipPublic.setTitle(publicIpTitle(m_ipPublicAddress));
        updateToolTip();
    });
}

vpn::SmtpServer ServerAgent::smtpServer() const
{
    const vpn::UserDefaults &defaults = *m_services.defaults;
    vpn::SmtpServer server;
    server.host = defaults.stringForKey(defaultkey::smtpServer).value_or("");
    const auto port = defaults.stringForKey(defaultkey::smtpPort);
    const double portNumber = intervalFromText(port ? &*port : nullptr);
    // Out-of-range or non-numeric ports fall back to the default port; "587.9" gives 587, and "0"
    // or "70000" give the default.
    server.port = portNumber >= 1 && portNumber <= 65535 ? static_cast<int>(portNumber)
                                                         : defaultkey::kDefaultSmtpPort;
    // A security name that is not recognised becomes StartTls here; mailSettingsProblem reports
    // such a name separately.
    server.security = vpn::smtpSecurityFromName(defaults.stringForKey(defaultkey::smtpSecurity)
                                                    .value_or(defaultkey::kDefaultSmtpSecurity))
                          .value_or(vpn::SmtpSecurity::StartTls);
    server.user = defaults.stringForKey(defaultkey::smtpUser).value_or("");
    server.caFile = defaults.stringForKey(defaultkey::smtpCAFile).value_or("");
    if (m_services.smtpPassword)
        server.password = m_services.smtpPassword->read().value_or("");
    server.timeoutSeconds = m_services.networkTimeoutSeconds;
    return server;
}

std::string ServerAgent::mailSettingsProblem() const
{
    return vpn::smtpSecurityProblem(m_services.defaults->stringForKey(defaultkey::smtpSecurity)
                                        .value_or(defaultkey::kDefaultSmtpSecurity));
}

void ServerAgent::sendEmailMessage(const std::string &address,
                                   std::function<void(const vpn::MailResult &)> done)
{
    vpn::MailMessage message;
    message.subject = "VPN Server IP";
    message.content = "VPN Server IP: " + address;
    message.sender = m_services.defaults->stringForKey(defaultkey::outEmailAddress).value_or("");
    message.recipient = m_services.defaults->stringForKey(defaultkey::inEmailAddress).value_or("");
    auto result = std::make_shared<vpn::MailResult>();
    // The empty work still goes through runInBackground, so a settings failure reaches
    // m_mailProblem, the tooltip and done on the main loop the same way a send failure does.
    std::function<void()> work = [] {};
    if (const std::string problem = mailSettingsProblem(); !problem.empty())
        result->error = problem;
    else if (!m_services.mail)
        result->error = "no mail system is available";
    else
        // Everything the transfer needs is copied here, on the main loop.
        work = [mail = m_services.mail, message, server = smtpServer(), result] {
            *result = mail->send(message, server);
        };
    runInBackground(std::move(work), [this, result, done = std::move(done)] {
        // A mail that did not go out is shown until one does, in the tooltip and in
        // the settings window.
        m_mailProblem = result->sent ? std::string() : result->error;
        updateToolTip();
        // Only failures are written to an open settings window; a success leaves its status text
        // as it was.
        if (m_agentSettings && !result->sent)
            m_agentSettings->mailStatus.setStringValue("Notice mail not sent: " + result->error);
        if (done)
            done(*result);
    });
}

} // namespace brisken

// The public-address watch and its notice mail.
#include "ServerAgent.h"

#include "AgentDefaults.h"
#include "AgentSettings.h"
#include "DisplayText.h"
#include "Ipv4Address.h"

#include <algorithm>
#include <chrono>

namespace brisken {

using vpn::escapedForDisplay;
using vpn::isUtf8Text;

namespace {

constexpr std::string_view kAddressMarker = "Address:";
// A due time further ahead than this is as good as never (and keeps the date sane).
constexpr double kLongestInterval = 10.0 * 365 * 24 * 3600;

std::string publicIpTitle(const std::string &address)
{
    return "Public IP: " + escapedForDisplay(address);
}

} // namespace

ServerAgent::TimePoint ServerAgent::getNewTimeRefresh() const
{
    const double interval = m_timeInterval;
    double ahead = interval > 4 ? interval - 3 : interval;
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
    if (!(m_timeInterval > 0))
        return;
    if (!(m_timeRefresh < m_services.clock->now()))
        return;
    checkPublicAddress();
}

ServerAgent::AddressCheck ServerAgent::checkPublicAddress()
{
    AddressCheck check;
    m_ipPublicAddress = getPublicIpAddress();
    check.address = m_ipPublicAddress;
    const bool mailOn = m_services.defaults->boolForKey(defaultkey::sendEmail);
    if (mailOn)
        check.settingsProblem = mailSettingsProblem();
    if (!m_ipPublicAddress.empty()) {
        const auto stored = m_services.defaults->stringForKey(defaultkey::ipPublicAddress);
        const bool changed = !stored || *stored != m_ipPublicAddress;
        if (changed && mailOn) {
            check.mailed = true;
            check.mail = sendEmailMessage(m_ipPublicAddress);
        }
        // Settings the user must correct are no passing failure: the change stays
        // unstored so that it is mailed once they are right.
        if (!(check.mailed && !check.settingsProblem.empty()))
            m_services.defaults->setString(defaultkey::ipPublicAddress, m_ipPublicAddress);
        ipPublic.setTitle(publicIpTitle(m_ipPublicAddress));
    }
    m_timeRefresh = getNewTimeRefresh();
    return check;
}

std::string ServerAgent::getPublicIpAddress() const
{
    if (!m_services.http)
        return {};
    const auto url = m_services.defaults->stringForKey(defaultkey::publicAddressURL);
    const vpn::HttpResponse response =
        m_services.http->get(url && !url->empty() ? *url : defaultkey::kDefaultPublicAddressUrl);
    const std::string_view body = response.body;
    // A body that is not UTF-8 text gives no text at all.
    if (!isUtf8Text(body))
        return {};
    const size_t marker = body.find(kAddressMarker);
    if (marker == std::string_view::npos)
        return {};
    // One separating character, whatever it is, then the address up to the next tag.
    const size_t start = marker + kAddressMarker.size() + 1;
    if (start > body.size())
        return {};
    const size_t end = body.find('<', start);
    if (end == std::string_view::npos)
        return {};
    // The reply comes over plain HTTP from anyone on the way: only a dotted IPv4
    // address is stored, shown and mailed; anything else is no address at all.
    const std::string_view address = body.substr(start, end - start);
    if (!vpn::vpnd::Ipv4Address::parse(address))
        return {};
    return std::string(address);
}

void ServerAgent::getPublicAddress(Sender)
{
    m_ipPublicAddress = getPublicIpAddress();
    ipPublic.setTitle(publicIpTitle(m_ipPublicAddress));
}

vpn::SmtpServer ServerAgent::smtpServer() const
{
    const vpn::UserDefaults &defaults = *m_services.defaults;
    vpn::SmtpServer server;
    server.host = defaults.stringForKey(defaultkey::smtpServer).value_or("");
    const auto port = defaults.stringForKey(defaultkey::smtpPort);
    const double portNumber = intervalFromText(port ? &*port : nullptr);
    server.port = portNumber >= 1 && portNumber <= 65535 ? static_cast<int>(portNumber)
                                                         : defaultkey::kDefaultSmtpPort;
    server.security = vpn::smtpSecurityFromName(defaults.stringForKey(defaultkey::smtpSecurity)
                                                    .value_or(defaultkey::kDefaultSmtpSecurity))
                          .value_or(vpn::SmtpSecurity::StartTls);
    server.user = defaults.stringForKey(defaultkey::smtpUser).value_or("");
    server.caFile = defaults.stringForKey(defaultkey::smtpCAFile).value_or("");
    if (m_services.smtpPassword)
        server.password = m_services.smtpPassword->read().value_or("");
    return server;
}

std::string ServerAgent::mailSettingsProblem() const
{
    return vpn::smtpSecurityProblem(m_services.defaults->stringForKey(defaultkey::smtpSecurity)
                                        .value_or(defaultkey::kDefaultSmtpSecurity));
}

vpn::MailResult ServerAgent::sendEmailMessage(const std::string &address)
{
    vpn::MailMessage message;
    message.subject = "VPN Server IP";
    message.content = "VPN Server IP: " + address;
    message.sender = m_services.defaults->stringForKey(defaultkey::outEmailAddress).value_or("");
    message.recipient = m_services.defaults->stringForKey(defaultkey::inEmailAddress).value_or("");
    vpn::MailResult result;
    if (const std::string problem = mailSettingsProblem(); !problem.empty())
        result.error = problem;
    else if (m_services.mail)
        result = m_services.mail->send(message, smtpServer());
    else
        result.error = "no mail system is available";
    // A mail that did not go out is shown until one does, in the tooltip and in
    // the settings window.
    m_mailProblem = result.sent ? std::string() : result.error;
    updateToolTip();
    if (m_agentSettings && !result.sent)
        m_agentSettings->mailStatus.setStringValue("Notice mail not sent: " + result.error);
    return result;
}

} // namespace brisken

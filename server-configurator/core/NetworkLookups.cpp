/*
 * Answers the autoconfiguration's network questions by running the DNS look-up tool and fetching
 * the public-address page, both parsed by textAfter. getDns runs oneDns for three query classes
 * and merges the answers. findPublicIpAddress first asks checkConnectToHost whether the service's
 * host can be reached, then keeps only a valid IPv4 address from the reply. No state is kept
 * besides the settings handed in.
 */
#include "NetworkLookups.h"

#include "HttpClient.h"
#include "Ipv4Address.h"
#include "ProcessRunner.h"
#include "Reachability.h"

#include <algorithm>

namespace tarnwick {

std::optional<std::string> NetworkLookups::textAfter(std::string_view text, std::string_view marker,
                                                     char end)
{
    const auto found = text.find(marker);
    if (found == std::string_view::npos)
        return std::nullopt;
    const auto start = found + marker.size() + 1;
    // A marker at the very end of the text leaves no room for the skipped character.
    if (start > text.size())
        return std::nullopt;
    const auto stop = text.find(end, start);
    if (stop == std::string_view::npos)
        return std::nullopt;
    return std::string(text.substr(start, stop - start));
}

std::optional<std::string> NetworkLookups::oneDns(const std::string &className) const
{
    vpn::ChildProcess child = vpn::ProcessRunner::start(
        m_network.hostProgram, {"-v", "-c", className, m_network.referenceDomain});
    // A tool that cannot be started counts as a server that did not answer.
    if (!child.isValid())
        return std::nullopt;
    // The read stops at kMaxReplySize, and wait() reaps the child before the text is parsed.
    const std::string output = child.readAllOutput(kMaxReplySize);
    child.wait();
    return textAfter(output, "from", '#');
}

std::vector<std::string> NetworkLookups::getDns() const
{
    std::vector<std::string> servers;
    // CH and Hesiod are asked first; an answer already listed is not added twice.
    for (const char *dnsClass : {"CH", "Hesiod"}) {
        if (auto server = oneDns(dnsClass);
            server && std::find(servers.begin(), servers.end(), *server) == servers.end())
            servers.push_back(std::move(*server));
    }
    // The IN answer goes to the front and any earlier copy of it is removed. Example: CH gives A,
    // Hesiod gives B and IN gives B, so the list is [B, A].
    if (auto server = oneDns("IN")) {
        std::erase(servers, *server);
        servers.insert(servers.begin(), std::move(*server));
    }
    return servers;
}

std::string NetworkLookups::findPublicIpAddress() const
{
    // Only a result of 0, meaning the service's host itself is reachable, lets the request go out.
    if (checkConnectToHost(m_network.publicAddressHost) != 0 || !m_network.http)
        return {};
    const vpn::HttpResponse reply = m_network.http->get(m_network.publicAddressUrl);
    // The view is cut at kMaxReplySize, so a longer body is parsed only up to that point.
    const std::string_view body(reply.body.data(), std::min(reply.body.size(), kMaxReplySize));
    // The reply crosses the network in the clear: only a dotted IPv4 address is
    // taken, since it is shown and written into the clients' configurations.
    const std::string address = textAfter(body, "Address:", '<').value_or(std::string());
    return vpn::vpnd::Ipv4Address::parse(address) ? address : std::string();
}

std::int32_t NetworkLookups::checkConnectToHost(const std::string &host) const
{
    if (!m_network.reachability)
        return 2;
    if (m_network.reachability->isReachable(host))
        return 0;
    // 1 tells the caller that the network works but this host cannot be reached.
    return m_network.reachability->isReachable(m_network.referenceDomain) ? 1 : 2;
}

} // namespace tarnwick

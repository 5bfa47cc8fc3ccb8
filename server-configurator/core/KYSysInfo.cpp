#include "KYSysInfo.h"

#include "HttpClient.h"
#include "Ipv4Address.h"
#include "ProcessRunner.h"
#include "Reachability.h"

#include <algorithm>

#include <array>
#include <cerrno>
#include <stdexcept>

#include <sys/random.h>

namespace tarnwick {

namespace {

// Fills the buffer from the kernel's generator. Secrets must not repeat between
// runs, which an unseeded library generator would do.
void fillRandom(unsigned char *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::getrandom(buffer + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("no random source");
        }
        done += static_cast<size_t>(n);
    }
}

} // namespace

std::optional<std::string> KYSysInfo::textAfter(std::string_view text, std::string_view marker,
                                                char end)
{
    const auto found = text.find(marker);
    if (found == std::string_view::npos)
        return std::nullopt;
    const auto start = found + marker.size() + 1;
    if (start > text.size())
        return std::nullopt;
    const auto stop = text.find(end, start);
    if (stop == std::string_view::npos)
        return std::nullopt;
    return std::string(text.substr(start, stop - start));
}

std::optional<std::string> KYSysInfo::oneDns(const std::string &className) const
{
    vpn::ChildProcess child = vpn::ProcessRunner::start(
        m_network.hostProgram, {"-v", "-c", className, m_network.referenceDomain});
    // A tool that cannot be started counts as a server that did not answer.
    if (!child.isValid())
        return std::nullopt;
    const std::string output = child.readAllOutput(kMaxReplySize);
    child.wait();
    return textAfter(output, "from", '#');
}

std::vector<std::string> KYSysInfo::getDns() const
{
    std::vector<std::string> servers;
    for (const char *dnsClass : {"CH", "Hesiod"}) {
        if (auto server = oneDns(dnsClass);
            server && std::find(servers.begin(), servers.end(), *server) == servers.end())
            servers.push_back(std::move(*server));
    }
    if (auto server = oneDns("IN")) {
        std::erase(servers, *server);
        servers.insert(servers.begin(), std::move(*server));
    }
    return servers;
}

std::string KYSysInfo::findPublicIpAddress() const
{
    if (checkConnectToHost(m_network.publicAddressHost) != 0 || !m_network.http)
        return {};
    const vpn::HttpResponse reply = m_network.http->get(m_network.publicAddressUrl);
    const std::string_view body(reply.body.data(), std::min(reply.body.size(), kMaxReplySize));
    // The reply crosses the network in the clear: only a dotted IPv4 address is
    // taken, since it is shown and written into the clients' configurations.
    const std::string address = textAfter(body, "Address:", '<').value_or(std::string());
    return vpn::vpnd::Ipv4Address::parse(address) ? address : std::string();
}

std::int32_t KYSysInfo::checkConnectToHost(const std::string &host) const
{
    if (!m_network.reachability)
        return 2;
    if (m_network.reachability->isReachable(host))
        return 0;
    return m_network.reachability->isReachable(m_network.referenceDomain) ? 1 : 2;
}

std::string KYSysInfo::genPassword(std::int32_t length) const
{
    std::string result;
    if (length <= 0)
        return result;
    result.reserve(static_cast<size_t>(length));

    constexpr unsigned alphabetSize = kPasswordAlphabet.size();
    // Bytes at or above this limit would favour the first characters: skip them.
    constexpr unsigned limit = 256 - 256 % alphabetSize;
    std::array<unsigned char, 256> pool{};
    size_t used = pool.size();
    while (result.size() < static_cast<size_t>(length)) {
        if (used == pool.size()) {
            fillRandom(pool.data(), pool.size());
            used = 0;
        }
        const unsigned value = pool[used++];
        if (value < limit)
            result.push_back(kPasswordAlphabet[value % alphabetSize]);
    }
    return result;
}

} // namespace tarnwick

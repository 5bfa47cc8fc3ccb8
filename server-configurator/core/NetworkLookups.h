#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vpn {
class HttpClient;
class Reachability;
} // namespace vpn

namespace tarnwick {

/// Where the network look-ups go and what they use. The services are not owned;
/// tests hand in doubles and a stand-in for the DNS look-up tool.
struct NetworkSettings
{
    /// The DNS look-up tool; run as "host -v -c CLASS DOMAIN".
    std::string hostProgram = "/usr/bin/host";
    /// The well-known domain the DNS probes ask for and reachability falls back to.
    std::string referenceDomain = "www.debian.org";
    /// A plain-HTTP page that answers "... Address: A.B.C.D</...>" with the caller's address.
    std::string publicAddressHost = "checkip.dyndns.org";
    std::string publicAddressUrl = "http://checkip.dyndns.org/";
    vpn::Reachability *reachability = nullptr;
    vpn::HttpClient *http = nullptr;
};

/// The network look-ups of the autoconfiguration and the public-address watch: DNS
/// servers, the public address, reachability. Keeps no state besides its settings;
/// a caller makes a fresh one for each call.
class NetworkLookups
{
public:
    NetworkLookups() = default;
    explicit NetworkLookups(NetworkSettings network) : m_network(std::move(network)) {}

    /// Most bytes read of the look-up tool's output or of a web reply: both are a
    /// few hundred bytes, and a hostile answer must not be read whole.
    static constexpr std::size_t kMaxReplySize = 64 * 1024;

    /// The server that answered a DNS query of `className` ("CH", "Hesiod", "IN"):
    /// the text after "from " up to the next "#"; nothing without both.
    std::optional<std::string> oneDns(const std::string &className) const;
    /// The DNS servers this machine uses, the one answering IN queries first, each once.
    std::vector<std::string> getDns() const;
    /// This machine's address as the public-address service sees it; "" when unknown.
    std::string findPublicIpAddress() const;
    /// 0 when `host` is reachable, 1 when only the reference domain is, 2 when neither.
    std::int32_t checkConnectToHost(const std::string &host) const;

    /// The text after `marker` and one more character, up to `end`; nothing when
    /// either is missing.
    static std::optional<std::string> textAfter(std::string_view text, std::string_view marker,
                                                char end);

private:
    NetworkSettings m_network;
};

} // namespace tarnwick

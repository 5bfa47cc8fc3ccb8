#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vpn {

/// The kind of VPN connection a profile sets up, one per service a client can use.
enum class ConnectionKind {
    Ikev2, ///< IKEv2: the server's certificate of the suite's CA, the account by EAP-MSCHAPv2
    L2tp,  ///< L2TP over IPsec with the shared secret, the account by MS-CHAPv2 over PPP
    Xauth, ///< IKEv1 main mode with the shared secret plus the account (XAuth)
    Pptp,  ///< PPTP with MPPE
};

struct ConnectionKindInfo
{
    ConnectionKind kind;
    const char *word;       ///< as the command lines take it: "ikev2", ...
    const char *label;      ///< as people read it: "IKEv2", ...
    const char *serviceKey; ///< the service in a settings dictionary's "ActiveServers"
};

/// Every kind, best first: the order a connection is chosen in when none is asked for.
const std::vector<ConnectionKindInfo> &connectionKinds();
const ConnectionKindInfo &connectionKindInfo(ConnectionKind kind);
std::optional<ConnectionKind> connectionKindNamed(std::string_view word);
/// "ikev2, l2tp, xauth, pptp".
std::string connectionKindWords();

} // namespace vpn

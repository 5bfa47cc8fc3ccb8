#include "ConnectionKind.h"

#include "SettingsKeys.h"

namespace vpn {

const std::vector<ConnectionKindInfo> &connectionKinds()
{
    // IKEv2 first: it is what Android 12+ creates and Windows keeps; L2TP before
    // XAuth, since every client that has XAuth has L2TP too; PPTP's encryption is broken.
    static const std::vector<ConnectionKindInfo> kinds{
        {ConnectionKind::Ikev2, "ikev2", "IKEv2", keys::kIkev2Service},
        {ConnectionKind::L2tp, "l2tp", "L2TP", keys::kL2tpService},
        {ConnectionKind::Xauth, "xauth", "IPsec/XAuth", keys::kXauthService},
        {ConnectionKind::Pptp, "pptp", "PPTP", keys::kPptpService},
    };
    return kinds;
}

const ConnectionKindInfo &connectionKindInfo(ConnectionKind kind)
{
    for (const auto &info : connectionKinds()) {
        if (info.kind == kind)
            return info;
    }
    return connectionKinds().front();
}

std::optional<ConnectionKind> connectionKindNamed(std::string_view word)
{
    for (const auto &info : connectionKinds()) {
        if (word == info.word)
            return info.kind;
    }
    return std::nullopt;
}

std::string connectionKindWords()
{
    std::string words;
    for (const auto &info : connectionKinds())
        words += (words.empty() ? "" : ", ") + std::string(info.word);
    return words;
}

} // namespace vpn

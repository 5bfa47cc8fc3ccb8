#pragma once

#include "AddressPlan.h"
#include "ChapSecrets.h"
#include "Checked.h"
#include "ServerConfig.h"

#include <string>
#include <vector>

namespace vpn::vpnd {

/// One file the engines read, as vpnd writes it into its runtime folder.
struct RenderedFile
{
    std::string name; ///< file name inside the runtime folder
    std::string text;
    unsigned mode = 0600;
};

/// Where the rendered files point the engines, and how the PPP hooks call back.
struct RenderTarget
{
    /// The root-only folder the files are written to; every file names its
    /// neighbours by absolute path.
    std::string runtimeFolder;
    /// The vpnd program the PPP hooks run to report a link going up or down.
    std::string vpndProgram;
    /// The system root vpnd serves ("" for the real system), handed to the hooks.
    std::string systemRoot;
};

/// What the engines serve: the checked settings and accounts, and the IPsec key.
struct EngineInput
{
    const ServerConfig &server;
    const ChapSecrets &secrets;
    std::string presharedKey;
};

/// The configurations of the engines behind the active services:
///  - L2TP: strongSwan's charon settings ("strongswan.conf") and its connection and
///    key ("swanctl.conf": IKEv1 and IKEv2 with the pre-shared key, transport mode
///    for L2TP's UDP port 1701), xl2tpd ("xl2tpd.conf") and its pppd options
///    ("options.xl2tpd");
///  - PPTP: pptpd ("pptpd.conf") and its pppd options ("options.pptpd");
///  - always: the NAT table ("nftables.conf") and the PPP hooks ("ip-up", "ip-down").
/// Refuses, naming the reason, what the engines' formats cannot carry: an account
/// or password that breaks the account rules (ChapSecrets::refusedAccount), an
/// empty pre-shared key for L2TP, a runtime folder or program path with blanks,
/// quotes or control characters.
class EngineConfigRenderer
{
public:
    static Checked<std::vector<RenderedFile>> render(const EngineInput &input,
                                                     const RenderTarget &target);

    /// The name of the nftables table vpnd owns.
    static constexpr const char *kNatTable = "vpnd";
    /// The file names, for the daemon that starts the engines.
    static constexpr const char *kCharonSettings = "strongswan.conf";
    static constexpr const char *kSwanctlConf = "swanctl.conf";
    static constexpr const char *kViciSocket = "charon.vici";
    static constexpr const char *kXl2tpdConf = "xl2tpd.conf";
    static constexpr const char *kXl2tpdControl = "l2tp-control";
    static constexpr const char *kPptpdConf = "pptpd.conf";
    static constexpr const char *kNftables = "nftables.conf";
    static constexpr const char *kIpUpHook = "ip-up";
    static constexpr const char *kIpDownHook = "ip-down";

    /// IKE and ESP proposals that the built-in L2TP clients of Windows, macOS, iOS
    /// and Android offer, strongest first, then strongSwan's defaults.
    static constexpr const char *kIkeProposals =
        "aes256-sha256-modp2048,aes128-sha256-modp2048,aes256-sha1-modp2048,"
        "aes128-sha1-modp2048,aes256-sha1-modp1024,aes128-sha1-modp1024,3des-sha1-modp1024,"
        "default";
    static constexpr const char *kEspProposals =
        "aes256-sha256,aes128-sha256,aes256-sha1,aes128-sha1,3des-sha1,default";
};

} // namespace vpn::vpnd

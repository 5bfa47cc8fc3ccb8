#pragma once

#include "ProcessHelpers.h"
#include "TempDir.h"

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace systemtest {

/// What a client's IPsec layer offers: the IKE version and its proposals.
struct IpsecOffer
{
    int ikeVersion = 1;
    std::string ikeProposals = "aes256-sha256-modp2048,aes128-sha1-modp2048";
    std::string espProposals = "aes256-sha256,aes128-sha1";
};

/// A VPN client's machine: a network namespace joined to the test's own (the
/// server's) by a veth pair, 10.77.0.2 on the client's end and 10.77.0.1 on the
/// server's, seen by no one else. The client's engines (charon for the IPsec layer of
/// an L2TP client, xl2tpd for its L2TP layer, pptp for a PPTP client) run in it with a /run of
/// their own, so their pid files and sockets never meet the server's. Everything goes with it.
class ClientNamespace
{
public:
    static constexpr const char *kServerAddress = "10.77.0.1";
    static constexpr const char *kClientAddress = "10.77.0.2";

    ClientNamespace();
    ~ClientNamespace();
    ClientNamespace(const ClientNamespace &) = delete;
    ClientNamespace &operator=(const ClientNamespace &) = delete;

    /// "" when the namespace and its wire are up, else why not.
    const std::string &problem() const { return m_problem; }

    /// The IPsec layer of a built-in L2TP client: IKEv1 main mode (or IKEv2) with
    /// this pre-shared key, ESP transport mode for UDP port 1701. "" or why not.
    std::string startCharon(const std::string &presharedKey, const IpsecOffer &offer = {});
    /// Brings the IPsec connection up, waiting at most that long.
    simtest::RunResult initiateIpsec(int timeoutSeconds);
    /// An IKEv2 client as a phone is one: ESP in user space, a virtual address from
    /// the server, the account by EAP-MSCHAPv2, the server checked against the
    /// authority's certificate alone, a tunnel to `remoteNetwork`. "" or why not.
    std::string startIkev2Client(const std::string &caCertificate, const std::string &account,
                                 const std::string &password, const std::string &remoteNetwork);
    /// An IPsec/XAuth client as Apple's "Cisco IPSec" is one: IKEv1 main mode with
    /// the shared secret, then the account by XAuth, ESP in user space, a virtual
    /// address from the server, a tunnel to `remoteNetwork`. "" or why not.
    std::string startXauthClient(const std::string &presharedKey, const std::string &account,
                                 const std::string &password, const std::string &remoteNetwork);
    /// A client charon with these plugins and this swanctl.conf (empty: the one already
    /// written), logging at `logLevel`. "" or why not.
    std::string startClientWith(const std::string &plugins, const std::string &swanctlConf,
                                int logLevel = 0);
    /// Brings up that child of the loaded connection.
    simtest::RunResult initiateChild(const std::string &child, int timeoutSeconds);
    /// The client's own folder (root's alone), for files its commands read.
    const std::filesystem::path &directory() const { return m_dir.path(); }
    /// A command in the client's namespace.
    simtest::RunResult run(const std::vector<std::string> &command, int timeoutSeconds = 30);
    /// swanctl's list of the client's SAs, and the client charon's log.
    std::string ipsecSas();
    std::string charonLog() const;

    /// The L2TP layer: dials the server's xl2tpd as the account, with pppd beneath.
    /// "" or why not.
    std::string startXl2tpd(const std::string &account, const std::string &password);
    /// What the client's xl2tpd and its pppd printed.
    std::string xl2tpdOutput() const;

    /// A PPTP client (its control connection and a call) to the server's pptpd, with
    /// no PPP beneath it. "" or why not.
    std::string startPptp();

    /// Stops the client's engines (the namespace stays).
    void stopEngines();

private:
    pid_t spawn(std::vector<std::string> command, const std::filesystem::path &output,
                const std::string &environment);
    std::string charonUri() const;
    std::string startWrittenCharon();

    testsupport::TempDir m_dir;
    std::string m_name;
    std::string m_problem;
    pid_t m_charon = -1;
    pid_t m_xl2tpd = -1;
    pid_t m_pptp = -1;
};

} // namespace systemtest

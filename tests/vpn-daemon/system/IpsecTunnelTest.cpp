// The whole way of an IKEv2 or IPsec/XAuth client, as an administrator sets the
// server up with Tarnwick's commands: a client on another network signs in with an
// account (IKEv2: checking the server against the suite's own authority alone; XAuth:
// with the shared secret first), and reaches a host
// on the server's LAN through the tunnel. ESP runs in user space at both ends
// where the kernel has none, as it does on this kind of machine.
#include "ClientNamespace.h"
#include "RealRootTest.h"

#include <regex>

namespace {

using systemtest::ClientNamespace;
using systemtest::RealRootTest;

constexpr const char *kLanHost = "10.88.0.2";
constexpr const char *kLanNetwork = "10.88.0.0/24";
constexpr const char *kSharedSecret = "the server's shared secret";

/// A LAN behind the server: a namespace with one host, wired to the server's.
class LanBehindTheServer
{
public:
    LanBehindTheServer() : m_name("vpnlan-" + std::to_string(::getpid()))
    {
        const char *ip = "/usr/sbin/ip";
        const std::vector<std::vector<std::string>> steps{
            {ip, "netns", "add", m_name},
            {ip, "link", "add", "lan0", "type", "veth", "peer", "name", "lan0", "netns", m_name},
            {ip, "addr", "add", "10.88.0.1/24", "dev", "lan0"},
            {ip, "link", "set", "lan0", "up"},
            {ip, "-n", m_name, "addr", "add", std::string(kLanHost) + "/24", "dev", "lan0"},
            {ip, "-n", m_name, "link", "set", "lan0", "up"},
            {ip, "-n", m_name, "link", "set", "lo", "up"},
            {ip, "-n", m_name, "route", "add", "default", "via", "10.88.0.1"},
        };
        for (const auto &step : steps) {
            if (const auto done = simtest::runProgram(step); done.exitCode != 0) {
                problem = step[1] + " " + step[2] + ": " + done.err;
                return;
            }
        }
    }
    ~LanBehindTheServer() { simtest::runProgram({"/usr/sbin/ip", "netns", "del", m_name}); }

    std::string problem;

private:
    std::string m_name;
};

// Counts what leaves the client on its wire: ICMP in clear, and UDP to IKE's NAT
// port (where ESP travels when it is encapsulated, as user-space ESP always is).
constexpr const char *kWireCounters = R"(table inet wire {
  chain out {
    type filter hook output priority 0; policy accept;
    oifname "wire0" ip protocol icmp counter name clear_icmp
    oifname "wire0" udp dport 4500 counter name esp_in_udp
  }
  counter clear_icmp {}
  counter esp_in_udp {}
}
)";

std::uint64_t packets(const std::string &listing, const std::string &counter)
{
    std::smatch found;
    if (!std::regex_search(listing, found,
                           std::regex("counter " + counter + " \\{\\s*packets (\\d+)")))
        return 0;
    return std::stoull(found[1]);
}

class IpsecClientOfTheRealServer : public RealRootTest
{
protected:
    void SetUp() override
    {
        RealRootTest::SetUp();
        if (IsSkipped())
            return;
        if (::access("/dev/net/tun", R_OK | W_OK) != 0)
            GTEST_SKIP() << "no /dev/net/tun for ESP in user space";
        client = std::make_unique<ClientNamespace>();
        ASSERT_EQ(client->problem(), "");
        lan = std::make_unique<LanBehindTheServer>();
        ASSERT_EQ(lan->problem, "");

        // Both IPsec-only services in one charon.
        const auto set = tarnwick({"set", "--ikev2", "on", "--ikev2-range", "10.231.0.10",
                                   "10.231.0.20", "--xauth", "on", "--xauth-range", "10.232.0.10",
                                   "10.232.0.20", "--server-name", ClientNamespace::kServerAddress,
                                   "--dns", "10.88.0.53", "--secret-stdin"},
                                  std::string(kSharedSecret) + "\n");
        ASSERT_EQ(set.exitCode, 0) << set.err;
        ASSERT_EQ(tarnwick({"users", "add"}).exitCode, 0);
        const auto listed = tarnwick({"users", "list", "--secrets"});
        ASSERT_EQ(listed.exitCode, 0) << listed.err;
        const auto tab = listed.out.find('\t');
        account = listed.out.substr(0, tab);
        password = listed.out.substr(tab + 1, listed.out.find('\n') - tab - 1);
        const auto started = tarnwick({"start"});
        ASSERT_EQ(started.exitCode, 0) << started.err << systemtest::daemonLog();
        // What the client takes from the server: the authority's certificate in the
        // account's exported profile, nothing else.
        const auto profile = tarnwick(
            {"export", "--format", "text", "--service", "ikev2", "--user", account, "-o", "-"});
        ASSERT_EQ(profile.exitCode, 0) << profile.err;
        std::smatch pem;
        ASSERT_TRUE(std::regex_search(
            profile.out, pem,
            std::regex("-----BEGIN CERTIFICATE-----[^-]+-----END CERTIFICATE-----")))
            << profile.out;
        authority = pem.str() + "\n";
        EXPECT_TRUE(holds(profile.out, "IKEv2/IPSec MSCHAPv2")) << profile.out;
    }

    void TearDown() override
    {
        client.reset();
        lan.reset();
        RealRootTest::TearDown();
    }

    static std::string serverCharonLog() { return testsupport::readFile("/run/vpnd/charon.log"); }

    std::unique_ptr<ClientNamespace> client;
    std::unique_ptr<LanBehindTheServer> lan;
    std::string account;
    std::string password;
    std::string authority;
};

TEST_F(IpsecClientOfTheRealServer, AnAccountReachesTheLanThroughTheTunnelAndAWrongPasswordDoesNot)
{
    const std::string daemonLog = systemtest::daemonLog();
    EXPECT_TRUE(holds(daemonLog, "IPsec through kernel-")) << daemonLog;

    ASSERT_EQ(client->startIkev2Client(authority, account, password, kLanNetwork), "");
    testsupport::writeFile(client->directory() / "wire.nft", kWireCounters);
    ASSERT_EQ(
        client->run({"/usr/sbin/nft", "-f", (client->directory() / "wire.nft").string()}).exitCode,
        0);

    const auto initiated = client->initiateChild("tunnel", 20);
    const std::string sas = client->ipsecSas();
    ASSERT_TRUE(holds(sas, "ESTABLISHED"))
        << sas << initiated.out << client->charonLog() << serverCharonLog()
        << testsupport::readFile("/var/log/ppp/vpnd-engines.log");
    EXPECT_TRUE(std::regex_search(sas, std::regex("10\\.231\\.0\\.(1\\d|20)"))) << sas;

    // A host of the LAN answers through the tunnel; nothing of it is clear on the wire.
    const auto ping = client->run({"/usr/bin/ping", "-c", "5", "-W", "2", kLanHost});
    EXPECT_EQ(ping.exitCode, 0) << ping.out << ping.err << client->charonLog();
    EXPECT_TRUE(holds(ping.out, "5 received")) << ping.out;
    const auto wire = client->run({"/usr/sbin/nft", "list", "counters"});
    EXPECT_EQ(packets(wire.out, "clear_icmp"), 0u) << wire.out;
    EXPECT_GE(packets(wire.out, "esp_in_udp"), 5u) << wire.out;

    // The client's arrival is in vpnd's log and its route listing, and the agent
    // lists the account.
    EXPECT_TRUE(holds(systemtest::daemonLog(), "IKEv2 connection established"))
        << systemtest::daemonLog();
    const auto routes = simtest::runProgram({"/usr/sbin/vpnd", "--routes"});
    EXPECT_TRUE(
        std::regex_search(routes.out, std::regex(R"(default +10\.231\.0\.1\d +\S+ +ipsec0\n)")))
        << routes.out;
    const auto listed =
        simtest::runProgram({(simtest::binDir() / "brisken").string(), "connections"});
    EXPECT_TRUE(
        std::regex_match(listed.out, std::regex(account + R"( \| 10\.231\.0\.1\d \| IKEv2 \| )"
                                                          R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\n)")))
        << listed.out << listed.err << systemtest::daemonLog();

    // The same account with a wrong password gets nowhere.
    client->stopEngines();
    ASSERT_EQ(client->startIkev2Client(authority, account, password + "x", kLanNetwork), "");
    client->initiateChild("tunnel", 10);
    EXPECT_FALSE(holds(client->ipsecSas(), "ESTABLISHED")) << client->ipsecSas();
    EXPECT_TRUE(holds(serverCharonLog(), "EAP-MS-CHAPv2 verification failed")) << serverCharonLog();

    // Stopping leaves nothing running and no file of the engines.
    client->stopEngines();
    const auto stopped = tarnwick({"stop"});
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err;
    EXPECT_TRUE(systemtest::serverProcesses().empty());
    EXPECT_EQ(systemtest::serverLeftovers(), std::vector<std::string>{});
}

TEST_F(IpsecClientOfTheRealServer, AnXauthClientWithTheSecretAndAnAccountReachesTheLanToo)
{
    ASSERT_EQ(client->startXauthClient(kSharedSecret, account, password, kLanNetwork), "");
    const auto initiated = client->initiateChild("tunnel", 20);
    const std::string sas = client->ipsecSas();
    ASSERT_TRUE(holds(sas, "ESTABLISHED"))
        << sas << initiated.out << client->charonLog() << serverCharonLog();
    EXPECT_TRUE(holds(sas, "IKEv1")) << sas;
    EXPECT_TRUE(std::regex_search(sas, std::regex("10\\.232\\.0\\.(1\\d|20)"))) << sas;
    const auto ping = client->run({"/usr/bin/ping", "-c", "3", "-W", "2", kLanHost});
    EXPECT_TRUE(holds(ping.out, "3 received")) << ping.out << ping.err;
    const auto listed =
        simtest::runProgram({(simtest::binDir() / "brisken").string(), "connections"});
    EXPECT_TRUE(holds(listed.out, account + " | 10.232.0.1")) << listed.out;
    EXPECT_TRUE(holds(listed.out, " | IPsec | ")) << listed.out;

    // The right secret with a wrong password, and a wrong secret: no tunnel.
    for (const auto &[secret, accountPassword] :
         {std::pair<std::string, std::string>{kSharedSecret, password + "x"},
          {std::string(kSharedSecret) + "x", password}}) {
        client->stopEngines();
        ASSERT_EQ(client->startXauthClient(secret, account, accountPassword, kLanNetwork), "");
        client->initiateChild("tunnel", 8);
        EXPECT_FALSE(holds(client->ipsecSas(), "ESTABLISHED")) << client->ipsecSas();
    }
}

} // namespace

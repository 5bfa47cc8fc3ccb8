// A client's machine against the server as an administrator sets it up: Tarnwick
// saves and starts it, exports the client configuration, Pellory imports it with
// the configurator ID, and the client's engines dial with what Pellory gives.
// This machine's kernel may lack ESP and PPP: the tests go as far as the kernel
// lets them and say where it stopped them.
#include "ClientNamespace.h"
#include "ProcessTexts.h"
#include "RealRootTest.h"

#include <iostream>
#include <regex>

namespace {

using systemtest::ClientNamespace;
using systemtest::RealRootTest;

/// One value of Pellory's import listing ("Shared secret: ...").
std::string listed(const std::string &listing, const std::string &label)
{
    const auto start = listing.find(label + ": ");
    if (start == std::string::npos)
        return {};
    const auto from = start + label.size() + 2;
    return listing.substr(from, listing.find('\n', from) - from);
}

/// What Pellory imported, as the client's user sees it with --secrets.
struct Imported
{
    std::string sharedSecret;
    std::string account;
    std::string password;
};

class ClientOfTheRealServer : public RealRootTest
{
protected:
    void SetUp() override
    {
        RealRootTest::SetUp();
        if (IsSkipped())
            return;
        client = std::make_unique<ClientNamespace>();
        ASSERT_EQ(client->problem(), "");

        const auto set = tarnwick({"set", "--l2tp", "on", "--l2tp-range", "10.20.0.10",
                                   "10.20.0.50", "--pptp", "on", "--pptp-range", "10.21.0.10",
                                   "10.21.0.50", "--dns", "10.20.0.1", "--secret-stdin"},
                                  "the server's shared secret\n");
        ASSERT_EQ(set.exitCode, 0) << set.err;
        ASSERT_EQ(tarnwick({"users", "add"}).exitCode, 0);
        ASSERT_EQ(tarnwick({"id", "generate"}).exitCode, 0);
        const auto started = tarnwick({"start"});
        ASSERT_EQ(started.exitCode, 0) << started.err << systemtest::daemonLog();

        const std::string exported = (home.path() / "clients").string();
        const auto written = tarnwick(
            {"export", "--all", "-o", exported, "--server", ClientNamespace::kServerAddress});
        ASSERT_EQ(written.exitCode, 0) << written.err;
        const auto id = tarnwick({"id", "show"});
        ASSERT_EQ(id.exitCode, 0) << id.err;
        const auto listing =
            pellory({"import", exported + ".txt", "--id-stdin", "--secrets"}, id.out);
        ASSERT_EQ(listing.exitCode, 0) << listing.err;
        ASSERT_EQ(listed(listing.out, "Server address"), ClientNamespace::kServerAddress)
            << listing.out;
        imported.sharedSecret = listed(listing.out, "Shared secret");
        std::smatch account;
        ASSERT_TRUE(std::regex_search(listing.out, account,
                                      std::regex("Accounts:\n  (\\S+) (\\S+) \\(selected\\)")))
            << listing.out;
        imported.account = account[1];
        imported.password = account[2];
    }

    void TearDown() override
    {
        client.reset();
        RealRootTest::TearDown();
    }

    static std::string engineLog()
    {
        return testsupport::readFile("/var/log/ppp/vpnd-engines.log");
    }

    static std::string serverCharonLog() { return testsupport::readFile("/var/log/ppp/vpnd-engines.log"); }

    std::unique_ptr<ClientNamespace> client;
    Imported imported;
};

/// A client system's IPsec layer, as it offers itself to an L2TP server.
struct ClientSystem
{
    const char *name;
    systemtest::IpsecOffer offer;
    const char *ikeChosen; ///< the proposal the server must pick, as charon names it
    const char *espChosen;
};

TEST_F(ClientOfTheRealServer, TheImportedSharedSecretEstablishesTheIkeSaForTodaysClients)
{
    EXPECT_EQ(imported.sharedSecret, "the server's shared secret");
    // What the built-in clients offer first (Windows and Android in DH group 2 only).
    const ClientSystem clients[] = {
        {"Windows",
         {1, "aes256-sha1-modp1024,aes128-sha1-modp1024,3des-sha1-modp1024",
          "aes256-sha1,aes128-sha1,3des-sha1"},
         "IKE:AES_CBC_256/HMAC_SHA1_96/PRF_HMAC_SHA1/MODP_1024",
         "ESP:AES_CBC_256/HMAC_SHA1_96"},
        {"macOS and iOS",
         {1, "aes256-sha256-modp2048,aes256-sha1-modp2048,aes128-sha1-modp1024",
          "aes256-sha1,aes128-sha1,3des-sha1"},
         "IKE:AES_CBC_256/HMAC_SHA2_256_128/PRF_HMAC_SHA2_256/MODP_2048",
         "ESP:AES_CBC_256/HMAC_SHA1_96"},
        {"Android",
         {1, "aes128-sha1-modp1024,3des-sha1-modp1024", "aes128-sha1,3des-sha1"},
         "IKE:AES_CBC_128/HMAC_SHA1_96/PRF_HMAC_SHA1/MODP_1024",
         "ESP:AES_CBC_128/HMAC_SHA1_96"},
        {"an old client",
         {1, "3des-sha1-modp1024", "3des-sha1"},
         "IKE:3DES_CBC/HMAC_SHA1_96/PRF_HMAC_SHA1/MODP_1024",
         "ESP:3DES_CBC/HMAC_SHA1_96"},
        {"an IKEv2 client",
         {2, "aes256-sha256-modp2048", "aes256-sha256"},
         "IKE:AES_CBC_256/HMAC_SHA2_256_128/PRF_HMAC_SHA2_256/MODP_2048",
         "ESP:AES_CBC_256/HMAC_SHA2_256_128"},
    };
    for (const ClientSystem &system : clients) {
        SCOPED_TRACE(system.name);
        const std::size_t serverBefore = serverCharonLog().size();
        ASSERT_EQ(client->startCharon(imported.sharedSecret, system.offer), "");
        const auto initiated = client->initiateIpsec(20);
        const std::string sas = client->ipsecSas();
        const std::string log = client->charonLog();
        // What the server's charon said of this client.
        const std::string serverLog = serverCharonLog().substr(serverBefore);
        EXPECT_TRUE(holds(sas, "ESTABLISHED")) << sas << initiated.out << log;
        EXPECT_TRUE(holds(sas, system.offer.ikeVersion == 1 ? "IKEv1" : "IKEv2")) << sas;
        EXPECT_TRUE(holds(log, std::string("selected proposal: ") + system.ikeChosen)) << log;
        EXPECT_TRUE(holds(log, "IKE_SA server[1] established between 10.77.0.2")) << log;
        EXPECT_TRUE(std::regex_search(
            serverLog, std::regex(R"(IKE_SA l2tp-psk\[\d+\] established between 10\.77\.0\.1)")))
            << serverLog;

        // The ESP SAs are agreed too; only the kernel may refuse to install them, on
        // whichever side installs first (the IKEv1 initiator, the IKEv2 responder).
        const std::string both = log + serverLog;
        EXPECT_TRUE(holds(both, std::string("selected proposal: ") + system.espChosen)) << both;
        if (holds(sas, "INSTALLED")) {
            std::cout << "[   INFO   ] " << system.name << ": CHILD SA installed (ESP)\n";
        } else {
            // The kernel answers for ESP, or for the cipher it would take.
            const bool kernelLacksEsp =
                holds(both, "unable to install inbound and outbound IPsec SA") &&
                holds(both, "received netlink error");
            EXPECT_TRUE(kernelLacksEsp) << "CHILD SA failed for another reason\n" << both;
            std::cout << "[   INFO   ] " << system.name
                      << ": IKE SA established; CHILD SA agreed but not installed: this "
                         "kernel lacks ESP (xfrm)\n";
        }
        client->stopEngines();
    }
}

TEST_F(ClientOfTheRealServer, AWrongSharedSecretFailsAuthentication)
{
    ASSERT_EQ(client->startCharon(imported.sharedSecret + " but wrong"), "");

    const auto initiated = client->initiateIpsec(6);
    EXPECT_NE(initiated.exitCode, 0) << initiated.out;
    EXPECT_FALSE(holds(client->ipsecSas(), "ESTABLISHED"));
    EXPECT_FALSE(holds(client->charonLog(), "established between")) << client->charonLog();
    // The keys both sides derive differ, so the identity message does not decrypt.
    EXPECT_TRUE(holds(serverCharonLog(), "decryption failed")) << serverCharonLog();
    EXPECT_FALSE(holds(serverCharonLog(), "established between")) << serverCharonLog();
}

TEST_F(ClientOfTheRealServer, AnL2tpClientOpensTunnelAndSession)
{
    ASSERT_EQ(client->startXl2tpd(imported.account, imported.password), "");

    // The client's xl2tpd dials at once; each side starts its pppd once the session
    // is up. Without the kernel's PPP a pppd says so and ends, and the hang-up stops
    // the other side's, which may go before it had its say.
    const bool noPpp = !std::filesystem::exists("/dev/ppp");
    const auto settled = [&] {
        const std::string clientSide = client->xl2tpdOutput();
        const std::string serverSide = engineLog();
        return holds(clientSide, "start_pppd") && holds(serverSide, "start_pppd") &&
               (!noPpp || holds(clientSide + serverSide, "/dev/ppp"));
    };
    for (int i = 0; i < 200 && !settled(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string clientSide = client->xl2tpdOutput();
    const std::string serverSide = engineLog();
    EXPECT_TRUE(settled()) << clientSide << "\n---- server\n" << serverSide;
    EXPECT_TRUE(holds(clientSide, "Connection established to 10.77.0.1, 1701.")) << clientSide;
    EXPECT_TRUE(holds(clientSide, "Call established with 10.77.0.1")) << clientSide;
    EXPECT_TRUE(holds(serverSide, "Connection established to 10.77.0.2, 1701.")) << serverSide;
    EXPECT_TRUE(holds(serverSide, "Call established with 10.77.0.2")) << serverSide;
    // The server's pppd got vpnd's options.
    EXPECT_TRUE(holds(serverSide, "\"/var/run/vpnd/options.xl2tpd\"")) << serverSide;

    if (!noPpp) {
        std::cout << "[   INFO   ] L2TP tunnel and session established; this machine has "
                     "/dev/ppp, so pppd went on to negotiate\n";
    } else {
        EXPECT_TRUE(holds(clientSide + serverSide, "You need to create the /dev/ppp device node"))
            << clientSide << serverSide;
        std::cout << "[   INFO   ] L2TP tunnel and session established; pppd then stopped: "
                     "this kernel has no /dev/ppp\n";
    }
    // The secrets stay in vpnd's files: in no command line, environment or log.
    for (const std::string &secret : {imported.sharedSecret, imported.password}) {
        EXPECT_FALSE(holds(testsupport::processTexts(), secret)) << secret;
        EXPECT_FALSE(holds(systemtest::daemonLog() + serverSide + serverCharonLog(), secret))
            << secret;
    }

    // A link that fails takes nothing else down.
    client->stopEngines();
    EXPECT_EQ(tarnwick({"status"}).out, "VPN ON\n");
    EXPECT_EQ(systemtest::serverProcesses().count("xl2tpd"), 1u);
}

TEST_F(ClientOfTheRealServer, APptpClientOpensTheControlConnectionAndACall)
{
    if (::access("/usr/sbin/pptp", X_OK) != 0)
        GTEST_SKIP() << "/usr/sbin/pptp is missing: run scripts/setup-debian.sh";
    ASSERT_EQ(client->startPptp(), "");

    // pptpd starts a pppd for a call only once the control connection and the
    // client's outgoing call are accepted; that pppd then needs the kernel's PPP.
    const bool noPpp = !std::filesystem::exists("/dev/ppp");
    const auto called = [&] {
        return noPpp ? holds(engineLog(), "You need to create the /dev/ppp device node")
                     : holds(testsupport::processTexts(),
                             std::string("ipparam") + '\0' + ClientNamespace::kClientAddress);
    };
    for (int i = 0; i < 200 && !called(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(called()) << engineLog();
    std::cout << (noPpp ? "[   INFO   ] PPTP control connection and call accepted; pppd then "
                          "stopped: this kernel has no /dev/ppp\n"
                        : "[   INFO   ] PPTP control connection and call accepted; pppd runs\n");
    client->stopEngines();
    EXPECT_EQ(tarnwick({"status"}).out, "VPN ON\n");
    EXPECT_EQ(systemtest::serverProcesses().count("pptpd"), 1u);
}

} // namespace

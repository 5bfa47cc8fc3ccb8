// The network look-ups (DNS servers through the real tool's output, the public
// address over real HTTP on loopback, the interface listing) and the one-step
// autoconfiguration built on them, on a sandbox server with doubles for the network.
#include "ConfiguratorSandbox.h"
#include "CurlHttpClient.h"
#include "LoopbackServer.h"
#include "NetworkLookups.h"
#include "PortMapper.h"
#include "Reachability.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <set>

namespace fs = std::filesystem;
using tarnwick::NetworkLookups;
using tarnwick::NetworkSettings;
using tarnwick::PortMapper;
using tarnwick::ServerConfigurator;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Uses SUITE_SOURCE_DIR, or the current directory when it is unset; the host script and the
// address server are found under it.
fs::path sourceDir()
{
    const char *dir = std::getenv("SUITE_SOURCE_DIR");
    return dir ? dir : ".";
}

// Reads a recorded file from SUITE_FIXTURES, falling back to ../shared/fixtures relative to the
// working directory.
std::string fixture(const std::string &name)
{
    const char *dir = std::getenv("SUITE_FIXTURES");
    return readFile(fs::path(dir ? dir : "../shared/fixtures") / name);
}

/// Hosts that count as reachable, and every host asked about.
class FakeReachability : public vpn::Reachability
{
public:
    // Records every host asked about, in order, then answers from the reachable set, so tests can
    // check both the answer and which hosts were asked.
    bool isReachable(const std::string &host) override
    {
        asked.push_back(host);
        return reachable.count(host) > 0;
    }
    std::set<std::string> reachable;
    std::vector<std::string> asked;
};

/// Answers every request with one body.
class FakeHttp : public vpn::HttpClient
{
public:
    // Every GET is recorded and answered as completed, with status 200 and the same body;
    // getInBackground does nothing.
    vpn::HttpResponse get(const std::string &url) override
    {
        urls.push_back(url);
        vpn::HttpResponse response;
        response.completed = true;
        response.status = 200;
        response.body = body;
        return response;
    }
    void getInBackground(const std::string &) override {}
    std::string body;
    std::vector<std::string> urls;
};

/// The recorded `host -v` output with another answering server.
std::string hostOutput(const std::string &server)
{
    std::string text = fixture("network/forum2012_host_-v_google.com_IN.txt");
    for (size_t at; (at = text.find("8.8.8.8")) != std::string::npos;)
        text.replace(at, 7, server);
    return text;
}

/// The look-up tool's stand-in and its recorded answers, one file per class.
struct HostAnswers
{
    // HOST_ANSWERS points the host script at this temporary directory for the object's lifetime.
    // Answers go there as one file per DNS class, and the calls file there lists each call made.
    HostAnswers() { ::setenv("HOST_ANSWERS", dir.str().c_str(), 1); }
    ~HostAnswers() { ::unsetenv("HOST_ANSWERS"); }
    void answer(const char *dnsClass, const std::string &text)
    {
        writeFile(dir.path() / dnsClass, text);
    }
    std::string calls() const { return readFile(dir.path() / "calls"); }
    NetworkSettings settings() const
    {
        NetworkSettings s;
        // Points hostProgram at the script in the source tree and leaves the other network
        // settings as they are.
        s.hostProgram = (sourceDir() / "tests/server-configurator/network/host").string();
        return s;
    }
    testsupport::TempDir dir;
};

TEST(DnsServers, TheRealToolsOutputNamesTheServer)
{
    HostAnswers host;
    host.answer("IN", fixture("network/forum2012_host_-v_google.com_IN.txt"));
    // The recorded IN answer yields 8.8.8.8. No CH answer file is written, so oneDns gives nullopt
    // for CH.
    EXPECT_EQ(NetworkLookups(host.settings()).oneDns("IN"), "8.8.8.8");
    // A refused query prints no "from": no server.
    EXPECT_EQ(NetworkLookups(host.settings()).oneDns("CH"), std::nullopt);
    // Each lookup queries the same name, one call per class, in the order the calls were made.
    EXPECT_EQ(host.calls(), "IN www.debian.org\nCH www.debian.org\n");
}

TEST(DnsServers, InFirstEachServerOnce)
{
    struct Case
    {
        const char *name;
        const char *ch, *hesiod, *in;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"chAndHesiodSameInOther",
         "192.0.2.1",
         "192.0.2.1",
         "192.0.2.9",
         {"192.0.2.9", "192.0.2.1"}},
        {"allTheSame", "192.0.2.1", "192.0.2.1", "192.0.2.1", {"192.0.2.1"}},
        {"onlyIn", nullptr, nullptr, "192.0.2.9", {"192.0.2.9"}},
        {"inAlsoAnsweredCh", "192.0.2.9", "192.0.2.2", "192.0.2.9", {"192.0.2.9", "192.0.2.2"}},
        {"none", nullptr, nullptr, nullptr, {}},
    };
    // A fresh HostAnswers for each case keeps the answer files of one case from reaching the next.
    for (const auto &c : cases) {
        HostAnswers host;
        for (auto [dnsClass, server] : {std::pair{"CH", c.ch}, {"Hesiod", c.hesiod}, {"IN", c.in}})
            if (server)
                host.answer(dnsClass, hostOutput(server));
        EXPECT_EQ(NetworkLookups(host.settings()).getDns(), c.expected) << c.name;
        // getDns asks CH, then Hesiod, then IN in every case, even when answers repeat or are
        // missing.
        EXPECT_EQ(host.calls(), "CH www.debian.org\nHesiod www.debian.org\nIN www.debian.org\n");
    }
}

TEST(DnsServers, OutputWithoutAnEndOrAToolThatCannotStartGivesNothing)
{
    HostAnswers host;
    // A from with no # after the address, and a from at the very end of the text, both give
    // nullopt.
    host.answer("IN", "Received 56 bytes from 192.0.2.1");
    EXPECT_EQ(NetworkLookups(host.settings()).oneDns("IN"), std::nullopt);
    host.answer("IN", "... from");
    EXPECT_EQ(NetworkLookups(host.settings()).oneDns("IN"), std::nullopt);
    // A program that cannot be started gives an empty list.
    NetworkSettings missing;
    missing.hostProgram = "/nonexistent/host";
    EXPECT_EQ(NetworkLookups(missing).getDns(), std::vector<std::string>{});
}

TEST(DnsServers, TextAfterNeverReadsPastTheText)
{
    // textAfter returns the trimmed text between the marker and the end character. Nothing after
    // the marker, or the end character right after it, gives nullopt, while a blank before the end
    // character gives an empty string.
    EXPECT_EQ(NetworkLookups::textAfter("from 1.2.3.4#53", "from", '#'), "1.2.3.4");
    EXPECT_EQ(NetworkLookups::textAfter("from", "from", '#'), std::nullopt);
    EXPECT_EQ(NetworkLookups::textAfter("from#", "from", '#'), std::nullopt);
    EXPECT_EQ(NetworkLookups::textAfter("Address: <", "Address:", '<'), "");
    EXPECT_EQ(NetworkLookups::textAfter("", "Address:", '<'), std::nullopt);
}

class PublicAddress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running());
        reachability.reachable = {"127.0.0.1"};
        settings.publicAddressHost = "127.0.0.1";
        settings.reachability = &reachability;
        settings.http = &http;
    }
    std::string fetch(const std::string &path)
    {
        // Each call points publicAddressUrl at one path on the server's port and looks the address
        // up anew.
        settings.publicAddressUrl = "http://127.0.0.1:" + std::to_string(server.port()) + path;
        return NetworkLookups(settings).findPublicIpAddress();
    }

    // Starts the python3 address server with a recorded reply page as its argument, located the
    // same way fixture does.
    testsupport::LoopbackServer server{
        {"/usr/bin/python3", "-u",
         (sourceDir() / "tests/server-configurator/network/address_server.py").string(),
         (fs::path(std::getenv("SUITE_FIXTURES") ? std::getenv("SUITE_FIXTURES")
                                                 : "../shared/fixtures") /
          "network/azure-docs_aks_egress_checkip_dyndns_reply.html")
             .string()},
        "PORT "};
    FakeReachability reachability;
    vpn::CurlHttpClient http{10};
    NetworkSettings settings;
};

TEST_F(PublicAddress, RepliesOfARealServerOnLoopback)
{
    // Each path gives a different reply; a reply without its marker or without an end gives an
    // empty string.
    EXPECT_EQ(fetch("/fixture"), "40.121.183.52");
    EXPECT_EQ(fetch("/marker"), "192.0.2.7");
    EXPECT_EQ(fetch("/twice"), "192.0.2.7");
    EXPECT_EQ(fetch("/nomarker"), "");
    EXPECT_EQ(fetch("/noend"), "");
    // A reply that never ends is cut off, and holds no address.
    EXPECT_EQ(fetch("/endless"), "");
}

TEST_F(PublicAddress, UnreachableServiceIsNotAskedAndADownServerGivesNothing)
{
    // With the host unreachable the lookup gives an empty string; after stop, a request to the
    // closed port also gives an empty string.
    reachability.reachable.clear();
    EXPECT_EQ(fetch("/marker"), "");
    reachability.reachable = {"127.0.0.1"};
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/marker";
    server.stop();
    settings.publicAddressUrl = url;
    EXPECT_EQ(NetworkLookups(settings).findPublicIpAddress(), "");
}

TEST(PublicAddressReply, OnlyADottedIpv4AddressIsTaken)
{
    // The reply crosses the network in the clear; whatever else it holds is no address.
    FakeReachability reachability;
    reachability.reachable = {"checkip.example.org"};
    FakeHttp http;
    NetworkSettings settings;
    settings.publicAddressHost = "checkip.example.org";
    settings.reachability = &reachability;
    settings.http = &http;
    // Only a plain dotted IPv4 address is taken. Each of these gives an empty string: appended
    // header text, an escape sequence, other bytes before the digits, 60 KiB of digits, an octet
    // over 255, three octets, and a leading blank.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"203.0.113.5", "203.0.113.5"},
        {"203.0.113.5\r\nX-Injected: yes", ""},
        {"203.0.113.5\x1b[2J", ""},
        {"\xe2\x80\xae"
         "5.311.0.302",
         ""},
        {std::string(60 * 1024, '9'), ""},
        {"203.0.113.256", ""},
        {"203.0.113", ""},
        {" 203.0.113.5", ""},
    };
    for (const auto &[piece, expected] : cases) {
        http.body = "<body>Current IP Address: " + piece + "</body>";
        // The failure message shows at most 40 characters of the piece, so the 60 KiB case stays
        // readable.
        EXPECT_EQ(NetworkLookups(settings).findPublicIpAddress(), expected) << piece.substr(0, 40);
    }
}

TEST(Reachability, CodesFollowTheHostThenTheReferenceDomain)
{
    FakeReachability reachability;
    NetworkSettings settings;
    settings.reachability = &reachability;
    const NetworkLookups info(settings);
    reachability.reachable = {"vpn.example.org", "www.debian.org"};
    // The code is 0 when the host is reachable, 1 when only the reference domain is, and 2 when
    // neither is.
    EXPECT_EQ(info.checkConnectToHost("vpn.example.org"), 0);
    reachability.reachable = {"www.debian.org"};
    EXPECT_EQ(info.checkConnectToHost("vpn.example.org"), 1);
    reachability.reachable = {};
    EXPECT_EQ(info.checkConnectToHost("vpn.example.org"), 2);
    // The real check: loopback resolves and has a route; a name that cannot resolve does not.
    vpn::RouteReachability real;
    EXPECT_TRUE(real.isReachable("127.0.0.1"));
    EXPECT_FALSE(real.isReachable("no-such-host.invalid"));
}

vpn::NetworkInterface entry(const char *name, unsigned flags, int family,
                            const char *address = nullptr)
{
    // Builds one interface entry; the IPv4 field is filled only when an address is given.
    vpn::NetworkInterface item;
    item.name = name;
    item.flags = flags;
    item.family = family;
    if (address)
        ::inet_pton(AF_INET, address, &item.ipv4);
    return item;
}

TEST(LocalAddress, FirstInterfaceThatIsUpNotLoopbackWithIPv4Wins)
{
    // listing wraps a fixed list in the callable form localAddress takes, returning it as a
    // present optional.
    const auto listing = [](std::vector<vpn::NetworkInterface> list) {
        return [list] { return std::optional(list); };
    };
    EXPECT_EQ(PortMapper::localAddress(listing({
                  entry("lo", IFF_UP | IFF_LOOPBACK, AF_INET, "127.0.0.1"),
                  entry("eth0", 0, AF_INET, "192.168.1.9"),      // down
                  entry("wlan0", IFF_UP, AF_INET6),              // IPv6 only
                  entry("eth1", IFF_UP, AF_INET, "192.168.1.2"), // the first that qualifies
                  entry("eth2", IFF_UP, AF_INET, "10.0.0.3"),
              })),
              "192.168.1.2");
    EXPECT_EQ(PortMapper::localAddress(
                  listing({entry("lo", IFF_UP | IFF_LOOPBACK, AF_INET, "127.0.0.1")})),
              std::nullopt);
    // A listing that returns no optional gives the raw address 0, and 0 converts to no string.
    EXPECT_EQ(PortMapper::rawLocalAddress(
                  [] { return std::optional<std::vector<vpn::NetworkInterface>>(); }),
              0u);
    EXPECT_EQ(tarnwick::StringFromIPv4Addr(0), std::nullopt);

    // The machine's own listing: whatever it finds is a dotted address of an
    // interface that is up and no loopback.
    if (const auto mine = PortMapper::localAddress()) {
        in_addr parsed{};
        EXPECT_EQ(::inet_pton(AF_INET, mine->c_str(), &parsed), 1) << *mine;
        EXPECT_NE(*mine, "127.0.0.1");
    }
}

/// A sandbox server whose network is doubles: a LAN address, a resolver's answers,
/// a public-address service.
class AutoConfig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        reachability.reachable = {"www.debian.org", "checkip.dyndns.org"};
        http.body = "<html><body>Current IP Address: 203.0.113.5</body></html>";
        host.answer("IN", hostOutput("192.168.1.1"));
        host.answer("CH", hostOutput("192.168.1.1"));
        start("192.168.1.10");
    }

    // Builds a fresh window from the sandbox services with the network parts replaced. interfaces
    // reads local each time it is called, so changing local later changes the address the next
    // autoConfig sees. Errors from start are cleared so tests count only their own.
    void start(const std::string &localAddress)
    {
        local = localAddress;
        auto services = sandbox.services();
        services.network = host.settings();
        services.network.reachability = &reachability;
        services.network.http = &http;
        services.interfaces = [this] {
            return std::optional(std::vector{entry("eth0", IFF_UP, AF_INET, local.c_str())});
        };
        sandbox.main = std::make_unique<ServerConfigurator>(services);
        main = sandbox.main.get();
        main->start();
        sandbox.alerts.errors.clear();
    }

    std::string installed(const char *path) const { return readFile(sandbox.system(path)); }

    /// python3's plistlib on the installed settings: pools, services, DNS.
    std::string pythonView()
    {
        // Reads the installed file with python3's plistlib and prints the active services, the
        // L2TP pool and the offered DNS servers. A failed command returns a sentence that no
        // expectation matches.
        const fs::path out = sandbox.root.path() / "view.txt";
        const std::string command =
            "/usr/bin/python3 -c 'import plistlib,sys; d=plistlib.load(open(sys.argv[1],\"rb\"));"
            "l=d[\"Servers\"][\"com.apple.ppp.l2tp\"]; print(d[\"ActiveServers\"], "
            "l[\"IPv4\"][\"DestAddressRanges\"], l[\"DNS\"][\"OfferedServerAddresses\"])' " +
            sandbox.system(ServerConfigurator::kRemoteAccessFile).string() + " > " + out.string();
        if (std::system(command.c_str()) != 0)
            return "python3 could not read it";
        return readFile(out);
    }

    ConfiguratorSandbox sandbox;
    HostAnswers host;
    FakeReachability reachability;
    FakeHttp http;
    std::string local;
    ServerConfigurator *main = nullptr;
};

TEST_F(AutoConfig, SetsUpAndInstallsAnL2tpServerAndNamesThePortsToForward)
{
    main->controls.countUsersAutoConfig.setStringValue("20");
    main->autoConfig();
    ASSERT_TRUE(sandbox.alerts.errors.empty()) << sandbox.alerts.errors[0];
    ASSERT_EQ(sandbox.alerts.successes.size(), 1u);
    EXPECT_EQ(
        sandbox.alerts.successes[0],
        "\n\n\nAutoconfiguration was successful!\nYou can use the VPN Server.\n\nPlease check "
        "that your router forwards ports 500, 1701, 1723, 4500 from Public IP 203.0.113.5 to "
        "Local IP 192.168.1.10");
    // IKEv2 beside L2TP, under the public address as the server name, in a network
    // of its own.
    EXPECT_EQ(pythonView(), "['com.apple.ppp.l2tp', 'org.vpnsuite.ikev2'] ['192.168.1.234', "
                            "'192.168.1.254'] ['192.168.1.1']\n");
    // The public address becomes the server name.
    EXPECT_EQ(main->controls.serverName.stringValue(), "203.0.113.5");
    EXPECT_EQ(main->controls.service(vpn::keys::kIkev2Service).firstAddress.stringValue(),
              "10.231.0.10");
    EXPECT_EQ(main->controls.service(vpn::keys::kIkev2Service).lastAddress.stringValue(),
              "10.231.0.29");
    EXPECT_EQ(main->controls.usersTableController.count(), 20u);
    EXPECT_NE(installed(ServerConfigurator::kChapSecretsFile).find("User20"), std::string::npos);
    EXPECT_NE(installed(ServerConfigurator::kHostconfigFile).find("VPNSERVER=-YES-"),
              std::string::npos);
    // The keychain secret and the generated ID each come out 20 characters long.
    EXPECT_EQ(main->getPasswordKeychain().size(), 20u);
    EXPECT_EQ(main->stringValueID().size(), 20u);
    EXPECT_EQ(main->controls.showIpPublicAddress.stringValue(), "Public IP Address: 203.0.113.5");
    EXPECT_EQ(main->controls.showIpLocalAddress.stringValue(), "Local IP Address: 192.168.1.10");
    // After a finished run the notice is hidden and the button usable again.
    EXPECT_FALSE(main->autoConfigRunning());
    EXPECT_TRUE(main->controls.autoConfigNotice.isHidden());
    EXPECT_TRUE(main->controls.btAutoConfig.isEnabled());
}

TEST_F(AutoConfig, AMachineDirectlyOnTheInternetGetsThePlainMessageAndNoAccountsForZero)
{
    // The SetUp window is dropped and a new one starts with a local address equal to the public
    // one, so the message leaves out the port-forwarding advice.
    sandbox.main.reset();
    http.body = "Address: 10.0.0.7<";
    start("10.0.0.7");
    main->setStringValueID("twelve-chars");
    main->controls.countUsersAutoConfig.setStringValue("0");
    main->autoConfig();
    ASSERT_EQ(sandbox.alerts.successes.size(), 1u);
    EXPECT_EQ(sandbox.alerts.successes[0],
              "\n\n\nAutoconfiguration was successful!\nYou can use the VPN Server.");
    EXPECT_EQ(pythonView(), "['com.apple.ppp.l2tp', 'org.vpnsuite.ikev2'] ['10.0.0.254', "
                            "'10.0.0.254'] ['192.168.1.1']\n");
    EXPECT_EQ(main->controls.usersTableController.count(), 0u);
    EXPECT_EQ(main->stringValueID(), "twelve-chars");
}

TEST_F(AutoConfig, RefusalsChangeNothingOnTheServer)
{
    // The working server is saved first so each refusal can be compared with its installed
    // settings.
    sandbox.saveWorkingServer();
    const std::string before = installed(ServerConfigurator::kRemoteAccessFile);
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        const char *message;
    };
    // The cases run in order on one window and build on each other: noConnection restores local,
    // and noDnsServers restores only the reference host and removes both answer files.
    const std::vector<Case> cases = {
        {"tooManyAccounts", [&] { main->controls.countUsersAutoConfig.setStringValue("300"); },
         "between 0 and 254"},
        {"negative", [&] { main->controls.countUsersAutoConfig.setStringValue("-5"); },
         "between 0 and 254"},
        {"rangeHoldsTheServer", [&] { main->controls.countUsersAutoConfig.setStringValue("254"); },
         "own address 192.168.1.10"},
        {"noLocalAddress",
         [&] {
             local = "0.0.0.0";
             main->controls.countUsersAutoConfig.setStringValue("5");
         },
         "no local IPv4 address"},
        {"noConnection",
         [&] {
             reachability.reachable.clear();
             local = "192.168.1.10";
         },
         "problems with Internet connection"},
        {"noDnsServers",
         [&] {
             reachability.reachable = {"www.debian.org"};
             fs::remove(host.dir.path() / "IN");
             fs::remove(host.dir.path() / "CH");
         },
         "problems with Internet connection"},
    };
    for (const auto &c : cases) {
        sandbox.alerts.errors.clear();
        sandbox.alerts.successes.clear();
        // Each case rearranges the shared state before the same autoConfig call, which must give
        // one error, no success and an untouched server.
        c.arrange();
        main->autoConfig();
        ASSERT_EQ(sandbox.alerts.errors.size(), 1u) << c.name;
        EXPECT_NE((sandbox.alerts.errors[0]).find(c.message), std::string::npos)
            << c.name << ": " << sandbox.alerts.errors[0];
        EXPECT_TRUE(sandbox.alerts.successes.empty()) << c.name;
        EXPECT_EQ(installed(ServerConfigurator::kRemoteAccessFile), before) << c.name;
        EXPECT_EQ(main->getPasswordKeychain(), "installed secret") << c.name;
        EXPECT_FALSE(main->autoConfigRunning()) << c.name;
    }
}

/// Look-ups that finish only when the test says so, as a slow network would.
class HeldRunner : public vpn::BackgroundRunner
{
public:
    // run does the work at once but keeps done for later, so the window stays in its running state
    // until finish calls it.
    void run(std::function<void()> work, std::function<void()> done) override
    {
        ++started;
        work();
        pending = std::move(done);
    }
    // finish clears pending before calling the old callback, so a stored done runs at most once.
    void finish() { std::exchange(pending, nullptr)(); }
    int started = 0;
    std::function<void()> pending;
};

TEST_F(AutoConfig, WhileTheNetworkIsLookedAtTheWindowWaitsAndASecondClickStartsNothing)
{
    HeldRunner runner;
    auto services = sandbox.services();
    services.network = host.settings();
    services.network.reachability = &reachability;
    services.network.http = &http;
    services.interfaces = [this] {
        return std::optional(std::vector{entry("eth0", IFF_UP, AF_INET, local.c_str())});
    };
    services.background = &runner;
    ServerConfigurator waiting(services);
    waiting.start();
    waiting.autoConfig();
    EXPECT_TRUE(waiting.autoConfigRunning());
    EXPECT_FALSE(waiting.controls.autoConfigNotice.isHidden());
    EXPECT_EQ(waiting.controls.autoConfigNotice.stringValue(),
              "Please wait a few minutes.\nProgram analyzes your LAN.");
    EXPECT_FALSE(waiting.controls.btAutoConfig.isEnabled());
    // A second click while running starts no second run, so started stays 1.
    waiting.autoConfig();
    EXPECT_EQ(runner.started, 1);
    // Only after done runs is the window idle again, with the single success shown.
    runner.finish();
    EXPECT_FALSE(waiting.autoConfigRunning());
    EXPECT_TRUE(waiting.controls.autoConfigNotice.isHidden());
    EXPECT_EQ(sandbox.alerts.successes.size(), 1u);
}

} // namespace

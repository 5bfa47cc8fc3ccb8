// The engines' configurations as vpnd renders them from the installed files.
#include "EngineConfigRenderer.h"
#include "ActiveRoutes.h"
#include "DaemonLog.h"
#include "LinkReport.h"
#include "SimulatorSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace vpn::vpnd;

namespace {

// Renders the engines' files through EngineConfigRenderer from fixture settings, CHAP secrets and
// a shared secret, then checks each file's text by substring and its mode. The helpers below turn
// a parse or render failure into a test failure but still return empty values, so a case goes on
// and reports more. render indexes the result by file name, so a lookup with operator[] for a file
// that was not rendered yields an empty RenderedFile. Refusals are checked through the error text.
// charon's plugins are checked through the load line of strongswan.conf, and the choice of ESP
// back end through chooseIpsecBackend and charonPlugins fed with a minimal service class. kTarget
// holds the runtime folder, daemon program and engine log that the rendered files point at.
const RenderTarget kTarget{"/run/vpnd", "/usr/sbin/vpnd", "", "/var/log/ppp/vpnd-engines.log"};

// Fails the running test through EXPECT_TRUE when the plist does not validate, yet returns a
// default ServerConfig so the caller can carry on.
ServerConfig config(const vpn::PlistValue &settings)
{
    auto checked = ServerConfig::fromPlist(settings);
    EXPECT_TRUE(checked.ok()) << checked.error();
    return checked.ok() ? checked.value() : ServerConfig{};
}

// Same pattern for CHAP secrets text; the PPTP case passes an empty text and expects it to parse.
ChapSecrets secrets(const std::string &text)
{
    auto checked = ChapSecrets::parse(text);
    EXPECT_TRUE(checked.ok()) << checked.error();
    return checked.ok() ? checked.value() : ChapSecrets{};
}

// Keys the files by RenderedFile::name, so a duplicate name would keep only the last file. On a
// failed render the map stays empty and every later lookup finds nothing.
std::map<std::string, RenderedFile> render(const ServerConfig &server, const ChapSecrets &chap,
                                           const std::string &psk)
{
    auto files = EngineConfigRenderer::render({server, chap, psk}, kTarget);
    EXPECT_TRUE(files.ok()) << files.error();
    std::map<std::string, RenderedFile> byName;
    if (files.ok()) {
        for (const auto &file : files.value())
            byName[file.name] = file;
    }
    return byName;
}

bool holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(EngineConfigRenderer, L2tpFixtureGivesIpsecTransportModeXl2tpdAndMsChapV2)
{
    const ServerConfig server = config(simtest::fixtureSettings());
    const ChapSecrets chap = secrets(simtest::chapSecrets({{"alice", "pw-alice"}}));
    auto files = render(server, chap, "s3cret \"psk\"");

    // ASSERT, not EXPECT: without swanctl.conf the checks below would only read an empty entry
    // that operator[] creates.
    ASSERT_TRUE(files.count("swanctl.conf"));
    const std::string &swanctl = files["swanctl.conf"].text;
    EXPECT_TRUE(holds(swanctl, "version = 0")) << "IKEv1 and IKEv2 both";
    EXPECT_TRUE(holds(swanctl, "mode = transport"));
    EXPECT_TRUE(holds(swanctl, "local_ts = dynamic[udp/1701]"));
    EXPECT_TRUE(holds(swanctl, "3des-sha1-modp1024")) << "older Windows clients";
    EXPECT_TRUE(holds(swanctl, "aes256-sha1-modp1024")) << "Android and Windows clients";
    EXPECT_TRUE(holds(swanctl, "aes256-sha256-modp2048")) << "macOS and iOS clients";
    // The key in hex: blanks and quotes cannot end the value early.
    EXPECT_TRUE(holds(swanctl, "secret = 0x733363726574202270736b22\n"));
    // The plain key must appear nowhere in the file, not even outside the secret line.
    EXPECT_FALSE(holds(swanctl, "s3cret"));
    // 0600 because the file holds the key, so only its owner may read it.
    EXPECT_EQ(files["swanctl.conf"].mode, 0600u);

    const std::string &xl2tpd = files["xl2tpd.conf"].text;
    // The pool and the server's own address come from the fixture settings, and xl2tpd's PPP
    // options file lies in kTarget's runtime folder.
    EXPECT_TRUE(holds(xl2tpd, "ip range = 192.168.1.150-192.168.1.200\n"));
    EXPECT_TRUE(holds(xl2tpd, "local ip = 192.168.1.149\n"));
    EXPECT_TRUE(holds(xl2tpd, "pppoptfile = /run/vpnd/options.xl2tpd\n"));
    const std::string &options = files["options.xl2tpd"].text;
    for (const char *line : {"require-mschap-v2\n", "refuse-pap\n", "refuse-mschap\n",
                             "ms-dns 8.8.8.8\nms-dns 8.8.4.4\n", "lcp-echo-interval 60\n"})
        EXPECT_TRUE(holds(options, line)) << line;
    EXPECT_TRUE(holds(files["strongswan.conf"].text, "socket = unix:///run/vpnd/charon.vici"));

    EXPECT_FALSE(files.count("pptpd.conf")) << "PPTP is not active";
    // The firewall rules pick out client traffic by the pool's source addresses.
    EXPECT_TRUE(holds(files["nftables.conf"].text, "ip saddr { 192.168.1.150-192.168.1.200 }"));
    // The ip-up hook picks the service label from the link's local address and hands it to the
    // daemon program. The program path is single-quoted and the label double-quoted.
    EXPECT_TRUE(holds(files["ip-up"].text, "192.168.1.149) label=L2TP ;;"));
    EXPECT_TRUE(holds(files["ip-up"].text, "exec '/usr/sbin/vpnd' --link-up \"$label\""));
    // 0755 because pppd runs the hook as a program, while the files holding secrets stay 0600.
    EXPECT_EQ(files["ip-up"].mode, 0755u);
}

TEST(EngineConfigRenderer, PptpTakesMppeKeySizeAndMaximumSessions)
{
    struct Case
    {
        int mppe128;
        const char *wanted;
        const char *unwanted;
    };
    // MPPEKeySize128 at 1 must give only require-mppe-128, and at 0 only require-mppe-40.
    for (const Case &c : {Case{1, "require-mppe-128\n", "require-mppe-40"},
                          Case{0, "require-mppe-40\n", "require-mppe-128"}}) {
        vpn::PlistValue settings =
            simtest::fixtureSettingsWithPptp({"com.apple.ppp.l2tp", "com.apple.ppp.pptp"});
        settings.setAt({"Servers", "com.apple.ppp.pptp", "PPP", "MPPEKeySize128"},
                       std::int64_t(c.mppe128));
        settings.setAt({"Servers", "com.apple.ppp.pptp", "Server", "MaximumSessions"},
                       std::int64_t(5));
        settings.setAt({"Servers", "com.apple.ppp.l2tp", "Server", "MaximumSessions"},
                       std::int64_t(3));
        // "psk" satisfies the shared secret that the active L2TP service requires.
        auto files = render(config(settings), secrets(""), "psk");
        const std::string &options = files["options.pptpd"].text;
        EXPECT_TRUE(holds(options, c.wanted)) << options;
        EXPECT_FALSE(holds(options, c.unwanted));
        EXPECT_TRUE(holds(options, "require-mschap-v2\n"));
        const std::string &pptpd = files["pptpd.conf"].text;
        EXPECT_TRUE(holds(pptpd, "localip 10.0.0.1\n")) << pptpd;
        EXPECT_TRUE(holds(pptpd, "remoteip 10.0.0.2-6\n")) << "five sessions, five addresses";
        EXPECT_TRUE(holds(pptpd, "connections 5\n"));
        EXPECT_TRUE(holds(pptpd, "option /run/vpnd/options.pptpd\n"));
        EXPECT_TRUE(holds(files["xl2tpd.conf"].text, "ip range = 192.168.1.150-192.168.1.152\n"));
        EXPECT_FALSE(holds(files["options.xl2tpd"].text, "mppe")) << "IPsec encrypts L2TP";
        EXPECT_TRUE(holds(files["ip-up"].text, "10.0.0.1) label=PPTP ;;"));
    }
}

// Every case must make render fail, with an error containing the case's reason. The settings start
// with both services active.
TEST(EngineConfigRenderer, RefusesWhatTheEnginesFilesCannotCarry)
{
    const vpn::PlistValue both =
        simtest::fixtureSettingsWithPptp({"com.apple.ppp.l2tp", "com.apple.ppp.pptp"});
    vpn::PlistValue overlapping = both;
    overlapping.setAt({"Servers", "com.apple.ppp.pptp", "IPv4", "DestAddressRanges"},
                      vpn::PlistValue::Array{"192.168.1.190", "192.168.1.210"});
    vpn::PlistValue crowded = both;
    crowded.setAt({"ActiveServers"}, vpn::PlistValue::Array{"com.apple.ppp.pptp"});
    crowded.setAt({"Servers", "com.apple.ppp.pptp", "IPv4", "DestAddressRanges"},
                  vpn::PlistValue::Array{"10.0.0.1", "10.0.0.254"});
    struct Case
    {
        const char *name;
        vpn::PlistValue settings;
        std::string chap;
        std::string psk;
        RenderTarget target;
        const char *reason;
    };
    const std::string good = simtest::chapSecrets({{"alice", "pw"}});
    // The CHAP lines follow pppd's layout: client, server, secret, addresses. A backslash, a
    // control character, a leading @ or a name of * is refused, and so is a runtime folder
    // containing a blank. The expected error names the line number and the account.
    const Case cases[] = {
        {"no shared secret", both, good, "", kTarget, "no IPsec shared secret"},
        {"backslash in a password", both, "alice * pw\\x *\n", "k", kTarget,
         "the CHAP secrets, line 1: the password of the account \"alice\" contains a "
         "backslash"},
        {"control character in a name", both, "bob * pw *\nal\x01ice * pw *\n", "k", kTarget,
         "the CHAP secrets, line 2: the account name contains a control character"},
        {"password pppd reads from a file", both, "alice * @/etc/shadow *\n", "k", kTarget,
         "line 1: the password of the account \"alice\" starts with \"@\""},
        {"name matching every client", both, "* * pw *\n", "k", kTarget,
         "line 1: the account name is \"*\""},
        {"blank in the runtime folder",
         both,
         good,
         "k",
         {"/run/vpn d", "/usr/sbin/vpnd", ""},
         "not a plain absolute path"},
        {"overlapping pools", overlapping, good, "k", kTarget, "overlap"},
        {"no address left for the server", crowded, good, "k", kTarget, "no address beside"},
    };
    for (const Case &c : cases) {
        const ServerConfig server = config(c.settings);
        const ChapSecrets chap = secrets(c.chap);
        // Calls render directly, because the render helper would EXPECT success.
        auto files = EngineConfigRenderer::render({server, chap, c.psk}, c.target);
        ASSERT_FALSE(files.ok()) << c.name;
        EXPECT_TRUE(holds(files.error(), c.reason)) << c.name << ": " << files.error();
    }
}

namespace {

// A service of another kind than those the table holds today, to show how the
// back end follows what the services need.
class FakeService final : public ServiceEngines
{
public:
    FakeService(IpsecUse use, std::vector<std::string> plugins)
        : m_use(use), m_plugins(std::move(plugins))
    {
    }
    std::string_view label() const override { return "FAKE"; }
    IpsecUse ipsecUse() const override { return m_use; }
    std::vector<std::string> charonPlugins() const override { return m_plugins; }
    // Renders, launches and opens nothing; only ipsecUse and charonPlugins feed chooseIpsecBackend
    // and charonPlugins below.
    std::vector<RenderedFile> files(const ServicePlan &, const RenderTarget &) const override
    {
        return {};
    }
    std::vector<EngineLaunch> launches(const std::string &) const override { return {}; }
    std::vector<const char *> programs() const override { return {}; }
    std::vector<ServicePort> ports() const override { return {}; }

private:
    IpsecUse m_use;
    std::vector<std::string> m_plugins;
};

// Returns the text after the first "  load = ", a prefix of 9 characters, up to the end of that
// line. It is empty when strongswan.conf has no load line.
std::string loadLine(const std::string &charonSettings)
{
    const auto start = charonSettings.find("  load = ");
    if (start == std::string::npos)
        return {};
    return charonSettings.substr(start + 9, charonSettings.find('\n', start) - start - 9);
}

} // namespace

TEST(EngineConfigRenderer, CharonLoadsOnlyThePluginsOfTheActiveServices)
{
    // Through the renderer: the services of the table, with and without the
    // kernel's ESP; PPTP alone runs no charon at all.
    const ServerConfig l2tp = config(simtest::fixtureSettings());
    const ServerConfig pptp = config(simtest::fixtureSettingsWithPptp({"com.apple.ppp.pptp"}));
    const ChapSecrets chap = secrets(simtest::chapSecrets({{"alice", "pw"}}));
    // Only the first KernelAbilities flag toggles. L2TP uses transport mode, and per the table
    // below transport alone keeps kernel-netlink with or without the kernel's ESP, so the load
    // line starts the same both times.
    for (const bool esp : {true, false}) {
        auto files = EngineConfigRenderer::render({l2tp, chap, "psk", {esp, true}}, kTarget);
        ASSERT_TRUE(files.ok()) << files.error();
        const auto settings =
            std::ranges::find(files.value(), std::string("strongswan.conf"), &RenderedFile::name);
        ASSERT_NE(settings, files.value().end());
        EXPECT_TRUE(holds(settings->text, "load_modular = no\n"));
        const std::string load = loadLine(settings->text);
        EXPECT_TRUE(load.starts_with("kernel-netlink socket-default vici ")) << load;
        for (const char *unwanted : {"kernel-libipsec", "stroke", "eap-", "xauth", "dhcp", "farp",
                                     "bypass-lan", "updown", "attr"})
            EXPECT_FALSE(holds(load, unwanted)) << unwanted << " in: " << load;
        // Padding the line with blanks lets a plugin at either end match the blank-bounded name.
        for (const char *wanted : {" openssl ", " random ", " nonce ", " kdf "})
            EXPECT_TRUE(holds(" " + load + " ", wanted)) << wanted;
    }
    // Uses plan rather than render: PPTP alone uses no IPsec, so an empty shared secret is
    // accepted, ipsec is false and no strongswan.conf is planned.
    auto alone = EngineConfigRenderer::plan({pptp, chap, "", {false, false}}, kTarget);
    ASSERT_TRUE(alone.ok()) << alone.error();
    EXPECT_FALSE(alone->ipsec);
    EXPECT_EQ(std::ranges::count(alone->files, std::string("strongswan.conf"), &RenderedFile::name),
              0);

    // The back end for each mix of services and kernel abilities.
    const FakeService transport(IpsecUse::Transport, {});
    const FakeService tunnel(IpsecUse::Tunnel, {"eap-mschapv2", "eap-identity"});
    struct Case
    {
        std::vector<const ServiceEngines *> services;
        KernelAbilities kernel;
        const char *backend;
        const char *because;
    };
    // The first flag is the kernel's ESP and the second a TUN device, as the reasons show. With
    // ESP, netlink always wins. Transport alone keeps netlink without ESP. Any tunnel user with a
    // TUN device moves to kernel-libipsec, even beside transport. Without TUN, netlink stays.
    const Case cases[] = {
        {{&transport}, {true, true}, "kernel-netlink", "the kernel has ESP"},
        {{&transport, &tunnel}, {true, false}, "kernel-netlink", "the kernel has ESP"},
        {{&transport}, {false, true}, "kernel-netlink", "cannot do transport mode"},
        {{&tunnel}, {false, true}, "kernel-libipsec", "over a TUN device"},
        {{&tunnel}, {false, false}, "kernel-netlink", "no /dev/net/tun"},
        {{&transport, &tunnel}, {false, true}, "kernel-libipsec", "transport mode cannot work"},
    };
    for (const Case &c : cases) {
        const IpsecBackend backend = chooseIpsecBackend(c.services, c.kernel);
        EXPECT_EQ(backend.plugin, c.backend) << c.because;
        EXPECT_TRUE(holds(backend.reason, c.because)) << backend.reason;
        const auto plugins = charonPlugins(backend, c.services);
        // At least the back end plus netlink, and kernel-netlink is listed once even when it is
        // the back end itself.
        ASSERT_GE(plugins.size(), 2u);
        EXPECT_EQ(plugins.front(), c.backend) << "the ESP back end comes first";
        EXPECT_EQ(std::ranges::count(plugins, std::string("kernel-netlink")), 1)
            << "routes and addresses still go through netlink, once";
        // Only the tunnel service asks for eap-mschapv2, so the plugin is listed once exactly when
        // that service is among the inputs.
        const bool eap = std::ranges::find(c.services, &tunnel) != c.services.end();
        EXPECT_EQ(std::ranges::count(plugins, std::string("eap-mschapv2")), eap ? 1 : 0);
    }
}

TEST(EngineConfigRenderer, PptpRangesSplitAtTheThirdOctet)
{
    const AddressRun run{*Ipv4Address::parse("10.0.0.250"), *Ipv4Address::parse("10.0.2.3")};
    EXPECT_EQ(octetRanges(run),
              (std::vector<std::string>{"10.0.0.250-255", "10.0.1.0-255", "10.0.2.0-3"}));
    const AddressRun single{*Ipv4Address::parse("10.0.0.7"), *Ipv4Address::parse("10.0.0.7")};
    // A one-address run is the bare address, with no dash.
    EXPECT_EQ(octetRanges(single), std::vector<std::string>{"10.0.0.7"});
}

TEST(LinkReport, TheAgentReadsTheRoutesAndTheLogLinesVpndWrites)
{
    // Two ppp links, each with a local and a peer address. activeAddresses yields the peers, the
    // clients' addresses, in listing order.
    const std::string listing = routeListing(
        {{"ppp0", "192.168.1.149", "192.168.1.150"}, {"ppp1", "10.0.0.1", "10.0.0.2"}});
    EXPECT_EQ(brisken::activeAddresses(brisken::activeRoutesText(listing)),
              (std::vector<std::string>{"192.168.1.150", "10.0.0.2"}));

    testsupport::TempDir dir;
    {
        // The clock callback pins the timestamp so the log text is reproducible. The inner block
        // closes the log before the file is read.
        auto log = DaemonLog::open(dir.path() / "vpnd.log", [] { return std::time_t(1700000000); });
        ASSERT_TRUE(log.ok());
        ASSERT_TRUE(reportLinkUp(log.value(), "L2TP", "192.168.1.150", "alice"));
        ASSERT_TRUE(reportLinkDown(log.value(), "192.168.1.150"));
    }
    const std::string text = testsupport::readFile(dir.path() / "vpnd.log");
    // Besides their presence, the positions check the order of the lines: address, user, label,
    // then hangup.
    const auto address = text.find("Incoming call... Address given to client = 192.168.1.150\n");
    const auto user = text.find(" : CHAP peer authentication succeeded for alice\n");
    const auto label = text.find(" : L2TP connection established.\n");
    const auto down = text.find("   --> Client with address = 192.168.1.150 has hungup\n");
    ASSERT_NE(address, std::string::npos) << text;
    EXPECT_LT(address, user);
    EXPECT_LT(user, label);
    EXPECT_LT(label, down);
}

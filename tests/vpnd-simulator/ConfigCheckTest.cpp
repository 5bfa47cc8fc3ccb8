// What the simulated daemon accepts as configuration, and what it refuses at start.
#include "AccountText.h"
#include "AccountsFile.h"
#include "ChapSecrets.h"
#include "InstalledConfiguration.h"
#include "Ipv4Address.h"
#include "ServerConfig.h"
#include "SimulatorSandbox.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vpn;
using namespace vpn::simulator;
using namespace vpn::vpnd;

namespace {

// Each accepted text must print back unchanged, so a parser that changed the text would fail the
// round trip.
TEST(Ipv4AddressTest, ParsesOnlyPlainDottedQuads)
{
    struct Case
    {
        const char *text;
        bool valid;
    };
    const Case cases[] = {
        {"192.168.1.150", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"192.168.1", false},
        {"192.168.1.256", false},
        {"1.2.3.4.5", false},
        {"01.2.3.4", false},
        {" 1.2.3.4", false},
        {"1.2.3.4 ", false},
        {"1..3.4", false},
        {"", false},
        {"1.2.3.-4", false},
        {"1.2.3.1000", false},
        {"a.b.c.d", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = Ipv4Address::parse(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(parsed->toString(), c.text);
        }
    }
    // Addresses compare in order, which range checks such as "range backwards" need.
    EXPECT_LT(*Ipv4Address::parse("192.168.1.200"), *Ipv4Address::parse("192.168.2.0"));
}

TEST(ServerConfigTest, ReadsThePublishedConfiguration)
{
    // The fixture activates a single L2TP service with one range.
    const auto config = ServerConfig::fromPlist(simtest::fixtureSettings());
    ASSERT_TRUE(config) << config.error();
    ASSERT_EQ(config->services.size(), 1u);
    const ServiceConfig &l2tp = config->services[0];
    EXPECT_EQ(l2tp.id, "com.apple.ppp.l2tp");
    EXPECT_EQ(l2tp.label, "L2TP");
    ASSERT_EQ(l2tp.ranges.size(), 1u);
    EXPECT_EQ(l2tp.ranges[0].first.toString(), "192.168.1.150");
    EXPECT_EQ(l2tp.ranges[0].second.toString(), "192.168.1.200");
    EXPECT_EQ(l2tp.maximumSessions, 128);
    // Label lookup ignores case: "l2tp" finds the service labelled "L2TP", and an inactive label
    // finds nothing.
    EXPECT_EQ(config->findByLabel("l2tp"), &l2tp);
    EXPECT_EQ(config->findByLabel("pptp"), nullptr);
}

TEST(ServerConfigTest, BothServicesFollowActiveServersOrder)
{
    // ActiveServers lists PPTP first here.
    const PlistValue settings =
        simtest::fixtureSettingsWithPptp({"com.apple.ppp.pptp", "com.apple.ppp.l2tp"});

    const auto config = ServerConfig::fromPlist(settings);
    ASSERT_TRUE(config) << config.error();
    ASSERT_EQ(config->services.size(), 2u);
    // Services come in ActiveServers order, not in the order of the Servers dictionary.
    EXPECT_EQ(config->services[0].label, "PPTP");
    EXPECT_EQ(config->services[1].label, "L2TP");
    EXPECT_EQ(config->findByLabel("PPTP")->ranges[0].first.toString(), "10.0.0.2");
}

TEST(ServerConfigTest, RefusesWhatTheDaemonCouldNotServe)
{
    using Edit = std::function<void(PlistValue &)>;
    // Builds an edit that replaces L2TP's DestAddressRanges with the given array. The array is
    // captured by copy, so each edit can run again.
    const auto ranges = [](PlistValue::Array value) {
        return Edit([value](PlistValue &s) {
            s.setAt({"Servers", "com.apple.ppp.l2tp", "IPv4", "DestAddressRanges"}, value);
        });
    };
    struct Case
    {
        const char *name;
        Edit edit;
        const char *reason;
    };
    // Each reason is a fragment that must appear in the error text, not the whole message.
    const Case cases[] = {
        {"root is an array", [](PlistValue &s) { s = PlistValue::Array{}; }, "not a dictionary"},
        {"no Servers", [](PlistValue &s) { s.asDictionary()->erase("Servers"); }, "\"Servers\""},
        {"Servers is a text", [](PlistValue &s) { s.setAt({"Servers"}, "x"); }, "\"Servers\""},
        {"no ActiveServers", [](PlistValue &s) { s.asDictionary()->erase("ActiveServers"); },
         "\"ActiveServers\""},
        {"ActiveServers empty",
         [](PlistValue &s) { s.setAt({"ActiveServers"}, PlistValue::Array{}); },
         "no service is active"},
        {"ActiveServers names a missing service",
         [](PlistValue &s) { s.setAt({"ActiveServers"}, PlistValue::Array{"com.apple.ppp.pptp"}); },
         "'com.apple.ppp.pptp', which \"Servers\" does not hold"},
        {"no address range",
         [](PlistValue &s) {
             // This removes only the key. The IPv4 dictionary is still there.
             s.at({"Servers", "com.apple.ppp.l2tp", "IPv4"})
                 ->asDictionary()
                 ->erase("DestAddressRanges");
         },
         "no address range"},
        {"one address", ranges({"192.168.1.150"}), "no address range"},
        {"empty texts as the configurator may write them", ranges({"", ""}), "not two dotted IPv4"},
        {"three parts", ranges({"192.168.1", "192.168.1.200"}), "not two dotted IPv4"},
        {"part above 255", ranges({"192.168.1.150", "192.168.1.256"}), "not two dotted IPv4"},
        {"integers", ranges({PlistValue(1), PlistValue(2)}), "not two dotted IPv4"},
        {"range backwards", ranges({"192.168.1.200", "192.168.1.150"}), "ends (192.168.1.150)"},
        {"unknown kind",
         [](PlistValue &s) {
             s.setAt({"Servers", "com.apple.ppp.l2tp", "Interface", "SubType"}, "SSTP");
         },
         "none of L2TP, PPTP, IKEv2, IPsec"},
        {"zero sessions",
         [](PlistValue &s) {
             s.setAt({"Servers", "com.apple.ppp.l2tp", "Server", "MaximumSessions"}, 0);
         },
         "MaximumSessions"},
    };
    // Every case starts from a fresh fixture, so the edits never add up.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PlistValue settings = simtest::fixtureSettings();
        c.edit(settings);
        const auto config = ServerConfig::fromPlist(settings);
        ASSERT_FALSE(config);
        EXPECT_NE(config.error().find(c.reason), std::string::npos) << config.error();
    }
}

TEST(ServerConfigTest, AnInactiveServiceIsNotChecked)
{
    // Only what ActiveServers names is served; a half-filled PPTP entry that the
    // configurator writes with the box clear must not stop the L2TP server.
    PlistValue settings = simtest::fixtureSettings();
    // The same empty pair makes "empty texts" fail when the service is active.
    settings.setAt({"Servers", "com.apple.ppp.pptp", "IPv4", "DestAddressRanges"},
                   PlistValue::Array{"", ""});
    const auto config = ServerConfig::fromPlist(settings);
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->services.size(), 1u);
}

TEST(AccountsFileTest, AcceptsTheConfiguratorsArrayAndRefusesOtherShapes)
{
    // The pairs become an array of dictionaries, and the users keep the order of the file.
    const auto good = AccountsFile::fromPlist(simtest::accounts({{"a", "p"}, {"b", "q"}}));
    ASSERT_TRUE(good) << good.error();
    EXPECT_EQ(good->users, (std::vector<std::string>{"a", "b"}));
    // An empty array is a valid file with no accounts.
    EXPECT_TRUE(AccountsFile::fromPlist(PlistValue::Array{}));

    EXPECT_FALSE(AccountsFile::fromPlist(PlistValue::Dictionary{{"User", "a"}}));
    // Accounts are counted from 1 in the message, so the first entry is "account 1".
    const auto noPassword =
        AccountsFile::fromPlist(PlistValue::Array{PlistValue::Dictionary{{"User", "a"}}});
    ASSERT_FALSE(noPassword);
    EXPECT_NE(noPassword.error().find("account 1"), std::string::npos);
}

TEST(ChapSecretsTest, ReadsThePppLayout)
{
    struct Case
    {
        const char *name;
        std::string text;
        // Each row holds client, server and secret, then any addresses, so one comparison checks a
        // whole entry.
        std::vector<std::vector<std::string>> entries; // client, server, secret, addresses...
    };
    // Quotes group words and may join plain text into one word. "#" outside quotes starts a
    // comment. CR, tabs and a missing final line feed are accepted.
    const Case cases[] = {
        {"the configurator's lines",
         "\"alice\" * \"pw 1\" * \n\"bob\" * \"x\" * \n",
         {{"alice", "*", "pw 1", "*"}, {"bob", "*", "x", "*"}}},
        {"empty file", "", {}},
        {"comments and blank lines",
         "# client server secret\n\n   \t\n\"a\" * \"b\" # trailing\n",
         {{"a", "*", "b"}}},
        {"tabs, CRLF and several addresses",
         "u\tsrv\tsecret\t10.0.0.1 10.0.0.2\r\n",
         {{"u", "srv", "secret", "10.0.0.1", "10.0.0.2"}}},
        {"quoted and plain pieces form one word",
         "ab\"c d\"e * \"\" *\n",
         {{"abc de", "*", "", "*"}}},
        {"a hash inside quotes is text", "\"#x\" * \"p#q\"\n", {{"#x", "*", "p#q"}}},
        {"no final line feed", "a * b", {{"a", "*", "b"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto secrets = ChapSecrets::parse(c.text);
        ASSERT_TRUE(secrets) << secrets.error();
        std::vector<std::vector<std::string>> got;
        // Flattening each entry into a row lets EXPECT_EQ print the whole difference at once.
        for (const auto &e : secrets->entries()) {
            std::vector<std::string> row{e.client, e.server, e.secret};
            row.insert(row.end(), e.addresses.begin(), e.addresses.end());
            got.push_back(row);
        }
        EXPECT_EQ(got, c.entries);
    }
}

TEST(ChapSecretsTest, ReadsThePublishedExample)
{
    const std::string text =
        testsupport::readFile(simtest::fixturesDir() / "vpnd/peel_blog_2012_chap-secrets.txt");
    // An empty text would parse to zero entries, so this guards against a missing fixture.
    ASSERT_FALSE(text.empty());
    const auto secrets = ChapSecrets::parse(text);
    ASSERT_TRUE(secrets) << secrets.error();
    ASSERT_EQ(secrets->entries().size(), 1u);
    const ChapSecret *entry = secrets->find("username2");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->secret, "secret2");
    // The lookup does not match a prefix: the entry is "username2" and "username" finds nothing.
    EXPECT_EQ(secrets->find("username"), nullptr) << "only whole names match";
}

TEST(ChapSecretsTest, RefusesABrokenLineNamingIt)
{
    // Line numbers count from 1 and include comment lines, as the second case shows.
    const struct
    {
        const char *text;
        const char *reason;
    } cases[] = {
        {"\"a\" * \"b\" *\n\"c\" * \"unclosed *\n", "line 2 has a quote that is not closed"},
        {"# fine\nalice *\n", "line 2 does not hold client, server and secret"},
        {"alice\n", "line 1 does not hold"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto secrets = ChapSecrets::parse(c.text);
        ASSERT_FALSE(secrets);
        EXPECT_NE(secrets.error().find(c.reason), std::string::npos) << secrets.error();
    }
}

// The one rule of what an account may hold, which the configurator's window, its
// command line, its import and the daemons all apply.
TEST(AccountTextTest, RefusesWhatTheChapSecretsOrPppdWouldMisread)
{
    // An empty reason means the text is accepted as a name, or as a password.
    struct Case
    {
        const char *text;
        const char *asName;     ///< start of the reason for a name, "" when accepted
        const char *asPassword; ///< the same for a password
    };
    const Case cases[] = {
        {"User1", "", ""},
        {"Pz8cVn1QyR5tGb6Jw2Ke", "", ""},
        {"anna maria #2 'x' é", "", ""},
        // pppd: a password that starts with '@' names a file to read it from.
        {"@/etc/shadow", "", "starts with \"@\""},
        {"@", "", "starts with \"@\""},
        {"user@example.org", "", ""},
        {"pass@word", "", ""},
        // pppd: the name "*" matches every client; only the whole word does.
        {"*", "is \"*\"", ""},
        {"**", "", ""},
        {"a*", "", ""},
        {"say \"hi\"", "contains a double quote", "contains a double quote"},
        {"a\\b", "contains a backslash", "contains a backslash"},
        {"a\nb", "contains a line break", "contains a line break"},
        {"a\x1b[2J", "contains a control character", "contains a control character"},
        {"a\xff", "contains bytes that are not UTF-8", "contains bytes that are not UTF-8"},
        {"a\xef\xbf\xbe", "contains a character that the server's files cannot hold",
         "contains a character that the server's files cannot hold"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::string name = accountNameProblem(c.text);
        const std::string password = accountPasswordProblem(c.text);
        // starts_with("") is always true, so the second half is what makes an empty reason require
        // no problem and a non-empty one require some problem.
        EXPECT_TRUE(name.starts_with(c.asName) && name.empty() == !*c.asName) << name;
        EXPECT_TRUE(password.starts_with(c.asPassword) && password.empty() == !*c.asPassword)
            << password;
    }
    // The limit is inclusive: exactly kMaxAccountText bytes pass, and one more is refused.
    const std::string longest(kMaxAccountText, 'a');
    EXPECT_EQ(accountNameProblem(longest), "");
    EXPECT_EQ(accountPasswordProblem(longest + "a"), "is longer than 128 bytes");
}

TEST(ChapSecretsTest, AHandEditPppdWouldMisreadRefusesTheInstalledFiles)
{
    // installDefault writes files that load, so each refusal below is caused only by the edit that
    // follows.
    simtest::Sandbox sandbox;
    sandbox.installDefault();
    const auto load = [&] {
        return InstalledConfiguration::load(sandbox.paths.remoteAccessSettings,
                                            sandbox.paths.accounts, sandbox.paths.chapSecrets);
    };
    ASSERT_TRUE(load()) << load().error();
    sandbox.writeChapSecrets("\"alice\" * \"pw\" *\n\n\"bob\" * \"@/etc/shadow\" *\n");
    auto refused = load();
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("chap-secrets, line 3: the password of the account \"bob\" "
                                   "starts with \"@\""),
              std::string::npos)
        << refused.error();
    // The message names the account and the rule, but never repeats the password.
    EXPECT_EQ(refused.error().find("shadow"), std::string::npos) << "the password is not told";

    // An unquoted * as client name is the wildcard that the account rule refuses.
    sandbox.writeChapSecrets("\"alice\" * \"pw\" *\n* * \"pw\" *\n");
    refused = load();
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("line 2: the account name is \"*\""), std::string::npos)
        << refused.error();
}

TEST(ChapSecretsTest, FirstEntryOfANameWins)
{
    // When a name appears twice, find returns the first entry.
    const auto secrets = ChapSecrets::parse("a * first\na * second\n");
    ASSERT_TRUE(secrets);
    EXPECT_EQ(secrets->find("a")->secret, "first");
}

} // namespace

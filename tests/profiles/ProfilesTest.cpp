// The connection profiles, each read back by an independent reader: python3's
// plistlib, NetworkManager's own keyfile parser, PowerShell's quoting rules.
#include "ManualSettingsText.h"
#include "NameBasedUuid.h"
#include "NetworkManagerProfile.h"
#include "PowerShellProfile.h"
#include "ProfileCheck.h"
#include "ProfileFormat.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

vpn::ConnectionSettings sample()
{
    vpn::ConnectionSettings s;
    s.server = "203.0.113.7";
    s.user = "anna";
    s.password = "pw-a";
    s.sharedSecret = "the shared secret";
    s.dnsServers = {"10.8.0.1", "9.9.9.9"};
    s.searchDomains = {"corp.example", "lab.example"};
    return s;
}

class Profiles : public ::testing::Test
{
protected:
    /// The profile written to a file and read back by the checker of its kind.
    ProfileCheck written(vpn::ProfileFormat format, const vpn::ConnectionSettings &settings)
    {
        std::string problem;
        const auto text = vpn::profileText(format, settings, problem);
        EXPECT_TRUE(text) << problem;
        const std::string path = (dir.path() / ("p" + std::to_string(count++) + "." +
                                                vpn::profileFormatInfo(format).extension))
                                     .string();
        EXPECT_TRUE(vpn::writeProfileFile(path, text.value_or("")));
        return checkProfile(vpn::profileFormatInfo(format).name, path);
    }

    testsupport::TempDir dir;
    int count = 0;
};

/// Values that break naive quoting in one format or another.
const std::vector<std::string> kHostile{
    "O'Brien",
    "a''b",
    "say \"hi\"",
    "$(Remove-Item -Recurse C:\\)",
    "`$env:USERNAME`n",
    "'; Write-Host pwned; '",
    "\u2018curly\u2019 \u201bquotes\u201a and \u201cdouble\u201d",
    " leading space",
    "back\\slash\\",
    "semi;colon;",
    "tab\there",
    "0sNotBase64",
    "ünïcödé ✓",
};

TEST_F(Profiles, ConfigurationProfileCarriesTheVpnPayloadKeysAndTypes)
{
    const auto read = written(vpn::ProfileFormat::MobileConfig, sample());
    ASSERT_TRUE(read.ok) << read.json;
    for (const auto &entry :
         {jsonEntry("user", "anna"), jsonEntry("password", "pw-a"),
          jsonEntry("server", "203.0.113.7"), jsonEntry("secret", "the shared secret"),
          jsonEntry("name", "VPN 203.0.113.7 (anna)"),
          jsonEntry("dns", std::vector<std::string>{"10.8.0.1", "9.9.9.9"}),
          jsonEntry("domains", std::vector<std::string>{"corp.example", "lab.example"})})
        EXPECT_NE(read.json.find(entry), std::string::npos) << entry << "\n" << read.json;

    // Without DNS servers there is no DNS dictionary (it needs its server list).
    auto noDns = sample();
    noDns.dnsServers.clear();
    const auto plain = written(vpn::ProfileFormat::MobileConfig, noDns);
    ASSERT_TRUE(plain.ok) << plain.json;
    EXPECT_NE(plain.json.find(jsonEntry("dns", std::vector<std::string>{})), std::string::npos);
}

TEST_F(Profiles, IdentifiersStayTheSameForTheSameServerAndAccount)
{
    auto uuidsOf = [this](const vpn::ConnectionSettings &s) {
        const auto read = written(vpn::ProfileFormat::MobileConfig, s);
        EXPECT_TRUE(read.ok) << read.json;
        const auto at = read.json.find("\"uuids\": [");
        return read.json.substr(at, read.json.find(']', at) - at);
    };
    const std::string first = uuidsOf(sample());
    auto changedPassword = sample();
    changedPassword.password = "a new password";
    changedPassword.dnsServers = {"1.1.1.1"};
    EXPECT_EQ(uuidsOf(changedPassword), first) << "a re-import must replace, not duplicate";

    auto otherUser = sample();
    otherUser.user = "marek";
    auto otherServer = sample();
    otherServer.server = "198.51.100.9";
    // Server and user joined without a boundary must not collide: "ab"+"c" vs "a"+"bc".
    auto shifted = sample();
    shifted.server = "203.0.113.7a";
    shifted.user = "nna";
    for (const auto &other : {otherUser, otherServer, shifted})
        EXPECT_NE(uuidsOf(other), first);
    EXPECT_NE(sample().stableUuid("nmconnection"), sample().stableUuid("mobileconfig profile"));
}

TEST(NameBasedUuid, IsTheVersion5UuidPythonComputes)
{
    for (const std::string name : {"", "anna@203.0.113.7", "ünï\ncode"}) {
        const auto python = vpn::ProcessRunner::run(
            "/usr/bin/python3", {"-c",
                                 "import sys, uuid\n"
                                 "ns = uuid.UUID('5e1b7c42-9d03-4f6a-b218-c47e902d31a5')\n"
                                 "print(uuid.uuid5(ns, sys.argv[1]))",
                                 name});
        ASSERT_EQ(python.exitStatus, 0);
        EXPECT_EQ(vpn::nameBasedUuid(name) + "\n", python.output) << name;
    }
}

TEST_F(Profiles, NetworkManagerReadsTheKeyfileWithEveryValueIntact)
{
    ASSERT_FALSE(vpn::ProcessRunner::findInPath("nmcli").empty())
        << "nmcli is missing: scripts/setup-debian.sh installs network-manager";
    std::vector<std::string> values = kHostile;
    values.push_back("plain");
    for (const auto &value : values) {
        auto s = sample();
        s.user = value;
        s.password = value + "-password";
        s.sharedSecret = value + "-secret";
        s.searchDomains = {value, "corp.example"};
        const auto read = written(vpn::ProfileFormat::NetworkManager, s);
        ASSERT_TRUE(read.ok) << value << "\n" << read.json;
        for (const auto &entry :
             {jsonEntry("user", s.user), jsonEntry("password", s.password),
              jsonEntry("secret", s.sharedSecret), jsonEntry("gateway", s.server),
              jsonEntry("id", s.connectionName()), jsonEntry("uuid", s.stableUuid("nmconnection")),
              jsonEntry("domains", s.searchDomains), jsonEntry("dns", s.dnsServers),
              jsonEntry("type", "vpn"),
              jsonEntry("service-type", "org.freedesktop.NetworkManager.l2tp"),
              jsonEntry("ipsec-enabled", "yes"), jsonEntry("password-flags", "0")})
            EXPECT_NE(read.json.find(entry), std::string::npos) << entry << "\n" << read.json;
    }
}

TEST(NetworkManagerProfile, EscapesWhatAKeyfileLineCannotHold)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plain", "plain"}, {" lead", "\\slead"},          {"mid dle", "mid dle"},
        {"a\\b", "a\\\\b"}, {"two\nlines", "two\\nlines"}, {"cr\rtab\t", "cr\\rtab\\t"},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(vpn::NetworkManagerProfile::escaped(value), expected) << value;
}

TEST_F(Profiles, PowerShellScriptKeepsHostileValuesInsideTheirQuotes)
{
    const auto benign = written(vpn::ProfileFormat::PowerShell, sample());
    ASSERT_TRUE(benign.ok) << benign.json;
    const auto skeletonAt = benign.json.find("\"skeleton\": ");
    const std::string skeleton =
        benign.json.substr(skeletonAt, benign.json.find(", \"variables\"") - skeletonAt);
    // Nothing the script prints names a secret.
    const std::regex shown(R"(Write-Host[^\\]*\$(password|sharedSecret))");
    EXPECT_FALSE(std::regex_search(skeleton, shown));
    EXPECT_NE(skeleton.find("TunnelType = '<"), std::string::npos) << skeleton;

    std::vector<std::string> values = kHostile;
    values.push_back("multi\nline");
    for (const auto &value : values) {
        auto s = sample();
        s.server = value + ".example";
        s.user = value;
        s.password = value;
        s.sharedSecret = "x" + value;
        s.searchDomains = {value};
        const auto read = written(vpn::ProfileFormat::PowerShell, s);
        ASSERT_TRUE(read.ok) << value << "\n" << read.json;
        // The code around the values is the same as for harmless ones: no value ends
        // its string early or adds code.
        EXPECT_NE(read.json.find(skeleton), std::string::npos) << value << "\n" << read.json;
        for (const auto &entry :
             {jsonEntry("name", s.connectionName()), jsonEntry("server", s.server),
              jsonEntry("user", s.user), jsonEntry("password", s.password),
              jsonEntry("sharedSecret", s.sharedSecret)})
            EXPECT_NE(read.json.find(entry), std::string::npos) << entry << "\n" << read.json;
        EXPECT_NE(read.json.find(jsonText(value)), std::string::npos) << "the DNS suffix";
    }
}

TEST(PowerShellProfile, QuotesDoubleEveryQuoteCharacterPowerShellKnows)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "''"},
        {"it's", "'it''s'"},
        {"\u2019", "'\u2019\u2019'"},
        {"$x \"y\" `z", "'$x \"y\" `z'"},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(vpn::PowerShellProfile::quoted(value), expected) << value;
}

TEST_F(Profiles, PptpOnlyServersGetAPptpScriptAndSettingsText)
{
    auto s = sample();
    s.l2tp = false;
    s.mppe128 = true;
    const auto script = written(vpn::ProfileFormat::PowerShell, s);
    ASSERT_TRUE(script.ok) << script.json;
    EXPECT_EQ(script.json.find("sharedSecret"), std::string::npos) << script.json;
    EXPECT_NE(script.json.find("\"Pptp\""), std::string::npos) << script.json;
    EXPECT_NE(script.json.find("\"Maximum\""), std::string::npos) << script.json;

    const auto text = written(vpn::ProfileFormat::ManualSettings, s);
    ASSERT_TRUE(text.ok) << text.json;
    EXPECT_NE(text.json.find(R"x(["Type", "PPTP"], ["Server address", "203.0.113.7"], )x"
                             R"x(["PPP encryption (MPPE)", "on, 128-bit"])x"),
              std::string::npos)
        << text.json;

    // Today's Apple clients and the NetworkManager profile carry L2TP only.
    for (const auto format :
         {vpn::ProfileFormat::MobileConfig, vpn::ProfileFormat::NetworkManager}) {
        std::string problem;
        EXPECT_FALSE(vpn::profileText(format, s, problem));
        EXPECT_NE(problem.find("PPTP"), std::string::npos) << problem;
    }
}

TEST_F(Profiles, SettingsTextFollowsAndroidsFormAndSaysHowItTravels)
{
    const auto read = written(vpn::ProfileFormat::ManualSettings, sample());
    ASSERT_TRUE(read.ok) << read.json;
    EXPECT_NE(read.json.find(jsonText(vpn::kProfileTravelNote)), std::string::npos);
    EXPECT_NE(
        read.json.find(R"x("fields": [["Name", "VPN 203.0.113.7 (anna)"], )x"
                       R"x(["Type", "L2TP/IPSec PSK"], ["Server address", "203.0.113.7"], )x"
                       R"x(["L2TP secret", "(not used)"], ["IPSec identifier", "(not used)"], )x"
                       R"x(["IPSec pre-shared key", "the shared secret"], )x"
                       R"x(["DNS search domains", "corp.example lab.example"], )x"
                       R"x(["DNS servers", "10.8.0.1 9.9.9.9"], ["Username", "anna"], )x"
                       R"x(["Password", "pw-a"]])x"),
        std::string::npos)
        << read.json;
}

TEST(ConnectionSettings, ComesFromTheDecodedConfigurationOrSaysWhyNot)
{
    vpn::ClientConfiguration c;
    c.ipPublicAddress = "203.0.113.7";
    c.sharedSecret = "s";
    c.activeServers = {"com.apple.ppp.pptp", "com.apple.ppp.l2tp"};
    c.mppeKeySize128 = true;
    c.dnsServers = {"10.0.0.1"};
    c.searchDomains = {"corp.example"};
    c.accounts = {{"anna", "pw-a"}, {"marek", "pw-m"}};
    std::string problem;
    const auto marek = vpn::ConnectionSettings::forUser(c, "marek", problem);
    ASSERT_TRUE(marek) << problem;
    EXPECT_EQ(marek->password, "pw-m");
    EXPECT_TRUE(marek->l2tp) << "L2TP wins when both run";
    EXPECT_EQ(marek->dnsServers, c.dnsServers);

    struct Case
    {
        const char *what;
        void (*change)(vpn::ClientConfiguration &);
        const char *user;
        const char *problem;
    };
    const Case cases[]{
        {"no such account", [](vpn::ClientConfiguration &) {}, "nobody", "no account named"},
        {"no server", [](vpn::ClientConfiguration &x) { x.ipPublicAddress.clear(); }, "anna",
         "no server address"},
        {"no service", [](vpn::ClientConfiguration &x) { x.activeServers.clear(); }, "anna",
         "neither L2TP nor PPTP"},
        {"nameless account",
         [](vpn::ClientConfiguration &x) {
             x.accounts = {{"", "pw"}};
         },
         "", "no name"},
    };
    for (const auto &test : cases) {
        auto changed = c;
        test.change(changed);
        problem.clear();
        EXPECT_FALSE(vpn::ConnectionSettings::forUser(changed, test.user, problem)) << test.what;
        EXPECT_NE(problem.find(test.problem), std::string::npos) << test.what << ": " << problem;
    }
}

TEST_F(Profiles, FilesAreTheOwnersOnlyAndNamedSafely)
{
    const mode_t before = ::umask(0);
    const fs::path path = dir.path() / "profile.mobileconfig";
    {
        std::ofstream(path) << "old";
    }
    fs::permissions(path, fs::perms::all);
    EXPECT_TRUE(vpn::writeProfileFile(path.string(), "secret bytes"));
    ::umask(before);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(testsupport::readFile(path), "secret bytes");

    auto s = sample();
    s.user = "../../etc/passwd";
    s.server = "host name";
    const auto name = vpn::profileFileName(vpn::ProfileFormat::PowerShell, s);
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_NE(name[0], '.') << name;
    EXPECT_EQ(vpn::profileFileName(vpn::ProfileFormat::ManualSettings, sample()),
              "anna-203.0.113.7.txt");
}

} // namespace

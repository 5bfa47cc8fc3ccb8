// The connection profiles, each read back by an independent reader: python3's
// plistlib, NetworkManager's own keyfile parser, PowerShell's quoting rules.
#include "CaCertificate.h"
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

// The base connection used by most tests; it sets no kind, and the profiles written from it come
// out as L2TP ones.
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

/// A CA certificate as the server hands it out (PEM, lines of 64 characters).
const std::string kCaPem = "-----BEGIN CERTIFICATE-----\n"
                           "MIIBgzCCASmgAwIBAgIUO+5KUz73geL0A19OTG2egEWmWMwwCgYIKoZIzj0EAwIw\n"
                           "FjEUMBIGA1UEAwwLVGVzdCBWUE4gQ0EwIBcNMjYxMjEzMTAwNzU1WhgPMjEyNjEx\n"
                           "MTkxMDA3NTVaMBYxFDASBgNVBAMMC1Rlc3QgVlBOIENBMFkwEwYHKoZIzj0CAQYI\n"
                           "KoZIzj0DAQcDQgAEffhQWt7y9i9Vc1qu6Cg4v3sScn2OjomBJtnHvTtG/kmr8oy0\n"
                           "LCWMF15zcovtzsJUPMNhZkkPtDSP8e1RN6gh76NTMFEwHQYDVR0OBBYEFN8Pfpul\n"
                           "hVXNPr2BWk3+h9LfW4a3MB8GA1UdIwQYMBaAFN8PfpulhVXNPr2BWk3+h9LfW4a3\n"
                           "MA8GA1UdEwEB/wQFMAMBAf8wCgYIKoZIzj0EAwIDSAAwRQIgS/8CJ5bSfgN7IjlV\n"
                           "Yb7bv99rjKQFeNlZlyaZmFTy7ngCIQCBZSCIiDFhN4jPeuSsyMKCcQ8GpFEYU188\n"
                           "imIsBjYB1A==\n"
                           "-----END CERTIFICATE-----\n";

// The shared secret is cleared because IKEv2 here authenticates with the account and the CA; the
// later checks that no "sharedSecret" appears rely on it.
vpn::ConnectionSettings ikev2Sample()
{
    auto s = sample();
    s.kind = vpn::ConnectionKind::Ikev2;
    s.server = "203.0.113.7";
    s.serverName = "vpn.example.org";
    s.caCertificate = kCaPem;
    s.sharedSecret.clear();
    return s;
}

// Each test gets its own temporary folder, and every profile written in a test gets a fresh file
// name inside it.
class Profiles : public ::testing::Test
{
protected:
    /// The profile written to a file and read back by the checker of its kind.
    ProfileCheck written(vpn::ProfileFormat format, const vpn::ConnectionSettings &settings)
    {
        std::string problem;
        // `count++` numbers the files p0, p1, and so on in the order of writing; the IKEv2 test
        // relies on its keyfile being the second one written, p1, when it looks for p1-ca.pem
        // beside it.
        const std::string path = (dir.path() / ("p" + std::to_string(count++) + "." +
                                                vpn::profileFormatInfo(format).extension))
                                     .string();
        // A failed write is only recorded, so the checker still runs on the path and its fault
        // shows in the output.
        EXPECT_TRUE(vpn::writeProfile(format, settings, path, problem)) << problem;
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
    // The checker prints JSON with sorted keys, so each expectation is one `"key": value` fragment
    // that may appear anywhere in the output, rather than a comparison with the whole document.
    for (const auto &entry :
         {jsonEntry("user", "anna"), jsonEntry("password", "pw-a"),
          jsonEntry("server", "203.0.113.7"), jsonEntry("secret", "the shared secret"),
          jsonEntry("name", "VPN 203.0.113.7 (anna)"),
          jsonEntry("dns", std::vector<std::string>{"10.8.0.1", "9.9.9.9"}),
          jsonEntry("domains", std::vector<std::string>{"corp.example", "lab.example"}),
          jsonEntry("type", "L2TP"), std::string(R"("override_primary": 1)")})
        EXPECT_NE(read.json.find(entry), std::string::npos) << entry << "\n" << read.json;

    // Without DNS servers there is no DNS dictionary (it needs its server list).
    auto noDns = sample();
    noDns.dnsServers.clear();
    const auto plain = written(vpn::ProfileFormat::MobileConfig, noDns);
    ASSERT_TRUE(plain.ok) << plain.json;
    // The checker reports a missing DNS dictionary as an empty server list, so this fragment is
    // what shows the dictionary was left out.
    EXPECT_NE(plain.json.find(jsonEntry("dns", std::vector<std::string>{})), std::string::npos);
}

TEST_F(Profiles, IdentifiersStayTheSameForTheSameServerAndAccount)
{
    // Cuts the output from `"uuids": [` up to the closing bracket, so that two profiles can be
    // compared by their identifiers alone.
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
    // The password and DNS servers do not enter the identifiers; only the server and the account
    // do.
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
    // The label passed to stableUuid enters the identifier too, so each format gets its own
    // identifier for the same server and account.
    EXPECT_NE(sample().stableUuid("nmconnection"), sample().stableUuid("mobileconfig profile"));
}

TEST(NameBasedUuid, IsTheVersion5UuidPythonComputes)
{
    // An empty name, a plain one, and one with non-ASCII letters and a newline must each give the
    // same text as Python's uuid5 with the same namespace.
    for (const std::string name : {"", "anna@203.0.113.7", "ünï\ncode"}) {
        const auto python = vpn::ProcessRunner::run(
            "/usr/bin/python3", {"-c",
                                 "import sys, uuid\n"
                                 "ns = uuid.UUID('5e1b7c42-9d03-4f6a-b218-c47e902d31a5')\n"
                                 "print(uuid.uuid5(ns, sys.argv[1]))",
                                 name});
        ASSERT_EQ(python.exitStatus, 0);
        // Python's print adds a newline, hence the "\n" appended to the C++ result.
        EXPECT_EQ(vpn::nameBasedUuid(name) + "\n", python.output) << name;
    }
}

TEST_F(Profiles, NetworkManagerReadsTheKeyfileWithEveryValueIntact)
{
    // Without nmcli this test fails rather than being skipped, and the message says what provides
    // it.
    ASSERT_FALSE(vpn::ProcessRunner::findInPath("nmcli").empty())
        << "nmcli is missing: scripts/setup-debian.sh installs network-manager";
    // Each hostile value, and one plain value, goes into the user, the password, the secret and a
    // search domain at the same time.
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
        // The expected fragments are built from the same settings, so each one has passed through
        // jsonText exactly as the checker's json.dumps writes it.
        for (const auto &entry :
             {jsonEntry("user", s.user), jsonEntry("password", s.password),
              jsonEntry("secret", s.sharedSecret), jsonEntry("gateway", s.server),
              jsonEntry("id", s.connectionName()), jsonEntry("uuid", s.stableUuid("nmconnection")),
              jsonEntry("domains", s.searchDomains), jsonEntry("dns", s.dnsServers),
              jsonEntry("type", "vpn"),
              jsonEntry("service-type", "org.freedesktop.NetworkManager.l2tp"),
              jsonEntry("ipsec-enabled", "yes"), jsonEntry("password-flags", "0"),
              jsonEntry("ipsec-psk-flags", "0")})
            EXPECT_NE(read.json.find(entry), std::string::npos) << entry << "\n" << read.json;
    }
}

TEST(NetworkManagerProfile, EscapesWhatAKeyfileLineCannotHold)
{
    // Keyfile escaping turns a leading space into \s, doubles each backslash, and turns newline,
    // carriage return and tab into \n, \r and \t; a space in the middle stays as it is.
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
    // The skeleton is the script's code without its values; it is cut from its key up to the
    // "variables" entry that follows it in the sorted output.
    const auto skeletonAt = benign.json.find("\"skeleton\": ");
    const std::string skeleton =
        benign.json.substr(skeletonAt, benign.json.find(", \"variables\"") - skeletonAt);
    // Nothing the script prints names a secret.
    const std::regex shown(R"(Write-Host[^\\]*\$(password|sharedSecret))");
    EXPECT_FALSE(std::regex_search(skeleton, shown));
    // The tunnel type is passed as a single-quoted value, which appears in the skeleton as a quote
    // followed by '<'.
    EXPECT_NE(skeleton.find("TunnelType = '<"), std::string::npos) << skeleton;

    std::vector<std::string> values = kHostile;
    // A newline must stay inside its quoted string as well.
    values.push_back("multi\nline");
    for (const auto &value : values) {
        auto s = sample();
        // The suffix keeps the server a host name even when the value is empty-looking or starts
        // with a space.
        s.server = value + ".example";
        s.user = value;
        s.password = value;
        // The "x" prefix makes the shared secret differ from the password, so the checker cannot
        // match one in place of the other.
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
        // The search domain is the bare value, so its JSON form must appear somewhere in the
        // checker's output.
        EXPECT_NE(read.json.find(jsonText(value)), std::string::npos) << "the DNS suffix";
    }
}

TEST(PowerShellProfile, QuotesDoubleEveryQuoteCharacterPowerShellKnows)
{
    // Quoting wraps the value in single quotes and doubles every single-quote character, the
    // typographic right quote included; in a single-quoted PowerShell string, $, double quotes and
    // backticks are literal and stay as they are.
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
    s.kind = vpn::ConnectionKind::Pptp;
    // With 128-bit MPPE, the script must ask for the "Maximum" encryption level, as checked below.
    s.mppe128 = true;
    const auto script = written(vpn::ProfileFormat::PowerShell, s);
    ASSERT_TRUE(script.ok) << script.json;
    // A PPTP connection has no pre-shared key, so the script must not name one.
    EXPECT_EQ(script.json.find("sharedSecret"), std::string::npos) << script.json;
    EXPECT_NE(script.json.find("\"Pptp\""), std::string::npos) << script.json;
    EXPECT_NE(script.json.find("\"Maximum\""), std::string::npos) << script.json;

    const auto text = written(vpn::ProfileFormat::ManualSettings, s);
    ASSERT_TRUE(text.ok) << text.json;
    // The fields appear in this exact order and next to each other, and the PPTP text carries the
    // same note as the L2TP one.
    EXPECT_NE(text.json.find(R"x(["Protocol", "PPTP"], )x"
                             R"x(["Note", "Android 12 and later no longer create this kind of )x"
                             R"x(connection: use an IKEv2 profile where the server offers )x"
                             R"x(IKEv2"], ["Server address", "203.0.113.7"], )x"
                             R"x(["PPP encryption (MPPE)", "on, 128-bit"])x"),
              std::string::npos)
        << text.json;

    // Today's Apple clients, NetworkManager and the strongSwan app have no PPTP.
    for (const auto format : {vpn::ProfileFormat::MobileConfig, vpn::ProfileFormat::NetworkManager,
                              vpn::ProfileFormat::Sswan}) {
        std::string problem;
        // profileText returns nothing for these formats and leaves a reason in `problem` that
        // names PPTP.
        EXPECT_FALSE(vpn::profileText(format, s, problem));
        EXPECT_NE(problem.find("PPTP"), std::string::npos) << problem;
    }
}

TEST_F(Profiles, L2tpSettingsTextNamesNoTypeAndroidNoLongerCreates)
{
    const auto read = written(vpn::ProfileFormat::ManualSettings, sample());
    ASSERT_TRUE(read.ok) << read.json;
    // The L2TP settings text carries the travel note in addition to its fields.
    EXPECT_NE(read.json.find(jsonText(vpn::kProfileTravelNote)), std::string::npos);
    // The fields must appear in exactly this order; the L2TP secret and the IPSec identifier are
    // shown as "(not used)" so that the user leaves them empty.
    EXPECT_NE(
        read.json.find(R"x("fields": [["Name", "VPN 203.0.113.7 (anna)"], )x"
                       R"x(["Protocol", "L2TP over IPsec with a pre-shared key"], )x"
                       R"x(["Note", "Android 12 and later no longer create this kind of )x"
                       R"x(connection: use an IKEv2 profile where the server offers IKEv2"], )x"
                       R"x(["Server address", "203.0.113.7"], )x"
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
    // The configuration offers both PPTP and L2TP and has two accounts; the request for the second
    // account must pick that account's own password.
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
    EXPECT_EQ(marek->kind, vpn::ConnectionKind::L2tp) << "L2TP wins over PPTP";
    EXPECT_EQ(marek->serverName, "203.0.113.7") << "without an IKE name, the address";
    EXPECT_EQ(marek->dnsServers, c.dnsServers);

    struct Case
    {
        const char *what;
        void (*change)(vpn::ClientConfiguration &);
        const char *user;
        const char *problem;
    };
    // Each case changes one thing in the working configuration and names the account to ask for;
    // forUser must refuse it with a message containing the given fragment.
    const Case cases[]{
        {"no such account", [](vpn::ClientConfiguration &) {}, "nobody", "no account named"},
        {"no server", [](vpn::ClientConfiguration &x) { x.ipPublicAddress.clear(); }, "anna",
         "no server address"},
        {"no service", [](vpn::ClientConfiguration &x) { x.activeServers.clear(); }, "anna",
         "runs none of IKEv2, L2TP, IPsec/XAuth and PPTP"},
        {"nameless account",
         [](vpn::ClientConfiguration &x) {
             x.accounts = {{"", "pw"}};
         },
         "", "no name"},
    };
    for (const auto &test : cases) {
        // Each case works on a copy of the configuration, so one case's change cannot carry over
        // into the next.
        auto changed = c;
        test.change(changed);
        // Clearing `problem` keeps a message left by an earlier case from satisfying this case's
        // check.
        problem.clear();
        EXPECT_FALSE(vpn::ConnectionSettings::forUser(changed, test.user, problem)) << test.what;
        EXPECT_NE(problem.find(test.problem), std::string::npos) << test.what << ": " << problem;
    }
}

TEST_F(Profiles, FilesAreTheOwnersOnlyAndNamedSafely)
{
    // With the umask at 0 and an existing file open to everyone, a mode of 0600 afterwards can
    // only come from writeProfileFile tightening the file itself.
    const mode_t before = ::umask(0);
    const fs::path path = dir.path() / "profile.mobileconfig";
    {
        // The file exists with content and all permissions before the write, so the test also
        // shows that an existing file is replaced with new content and a new mode.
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
    // A user that looks like a path and a server with a space in it: the file name must contain no
    // slash and must not start with a dot.
    s.user = "../../etc/passwd";
    s.server = "host name";
    const auto name = vpn::profileFileName(vpn::ProfileFormat::PowerShell, s);
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_NE(name[0], '.') << name;
    // In the plain case the name is the user and the server joined by a hyphen, with the format's
    // extension.
    EXPECT_EQ(vpn::profileFileName(vpn::ProfileFormat::ManualSettings, sample()),
              "anna-203.0.113.7.txt");
}

TEST_F(Profiles, Ikev2ProfilesCarryServerNameAccountAndTheCaInEveryFormat)
{
    const auto s = ikev2Sample();
    const std::string ca = jsonEntry("ca", kCaPem);
    // The PowerShell script carries the CA as base64 of its DER form, not as PEM.
    const std::string caBase64 = vpn::CaCertificate::base64(*vpn::CaCertificate::der(kCaPem));

    const auto apple = written(vpn::ProfileFormat::MobileConfig, s);
    ASSERT_TRUE(apple.ok) << apple.json;
    for (const auto &entry :
         {jsonEntry("type", "IKEv2"), jsonEntry("server", s.server),
          jsonEntry("identifier", s.serverName), jsonEntry("user", s.user),
          jsonEntry("password", s.password), ca, std::string(R"("override_primary": 1)")})
        EXPECT_NE(apple.json.find(entry), std::string::npos) << entry << "\n" << apple.json;

    const auto keyfile = written(vpn::ProfileFormat::NetworkManager, s);
    ASSERT_TRUE(keyfile.ok) << keyfile.json;
    // The keyfile is the second profile written in this test, so its CA file is p1-ca.pem beside
    // it, named by its absolute path.
    const std::string caFile = (dir.path() / "p1-ca.pem").string();
    for (const auto &entry :
         {jsonEntry("service-type", "org.freedesktop.NetworkManager.strongswan"),
          jsonEntry("address", s.server), jsonEntry("remote-identity", s.serverName),
          jsonEntry("method", "eap"), jsonEntry("virtual", "yes"), jsonEntry("user", s.user),
          jsonEntry("password", s.password), jsonEntry("certificate", caFile), ca})
        EXPECT_NE(keyfile.json.find(entry), std::string::npos) << entry << "\n" << keyfile.json;
    struct stat info
    {
    };
    ASSERT_EQ(::stat(caFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u) << "a certificate is public, the keyfile is not";

    const auto app = written(vpn::ProfileFormat::Sswan, s);
    ASSERT_TRUE(app.ok) << app.json;
    for (const auto &entry :
         {jsonEntry("server", s.server), jsonEntry("identifier", s.serverName),
          jsonEntry("user", s.user), jsonEntry("uuid", s.stableUuid("sswan")), ca})
        EXPECT_NE(app.json.find(entry), std::string::npos) << entry << "\n" << app.json;
    // The strongSwan app's format stores no password, so the password must not appear anywhere in
    // its output.
    EXPECT_EQ(app.json.find(s.password), std::string::npos) << "the format has no password";

    const auto script = written(vpn::ProfileFormat::PowerShell, s);
    ASSERT_TRUE(script.ok) << script.json;
    // Windows dials the name the certificate carries.
    for (const auto &entry :
         {jsonEntry("server", s.serverName), jsonEntry("user", s.user),
          jsonEntry("password", s.password), jsonEntry("caCertificate", caBase64)})
        EXPECT_NE(script.json.find(entry), std::string::npos) << entry << "\n" << script.json;
    // Each value appears as a single-quoted placeholder, and the script checks whether it runs
    // with administrator rights.
    for (const char *code : {"TunnelType = '<", "AuthenticationMethod = '<", "X509Store('<",
                             "IsInRole([Security.Principal.WindowsBuiltInRole]::Administrator)"})
        EXPECT_NE(script.json.find(code), std::string::npos) << code << "\n" << script.json;
    for (const char *literal : {"\"Ikev2\"", "\"Eap\"", "\"Root\"", "\"LocalMachine\""})
        EXPECT_NE(script.json.find(literal), std::string::npos) << literal << "\n" << script.json;
    // ikev2Sample cleared the shared secret, so the script must not mention one.
    EXPECT_EQ(script.json.find("sharedSecret"), std::string::npos) << script.json;

    const auto text = written(vpn::ProfileFormat::ManualSettings, s);
    ASSERT_TRUE(text.ok) << text.json;
    EXPECT_NE(text.json.find(R"x(["Type", "IKEv2/IPSec MSCHAPv2"], )x"
                             R"x(["Server address", "203.0.113.7"], )x"
                             R"x(["IPSec identifier", "vpn.example.org"], )x"),
              std::string::npos)
        << text.json;
    EXPECT_NE(text.json.find(R"(["Username", "anna"], ["Password", "pw-a"]])"), std::string::npos);
    // The certificate comes after the fields, in the checker's "after" part, so the search for it
    // starts there.
    const auto after = text.json.find("\"after\": ");
    ASSERT_NE(after, std::string::npos);
    // substr(1, 60) drops the opening quote of the JSON string, so the first 60 characters of the
    // escaped PEM can match inside the longer text.
    EXPECT_NE(text.json.find(jsonText(kCaPem).substr(1, 60), after), std::string::npos)
        << "the CA to install follows the fields\n"
        << text.json;
}

TEST_F(Profiles, XauthGoesToAppleAsCiscoIpsecAndIsRefusedWhereNoClientHasIt)
{
    auto s = sample();
    s.kind = vpn::ConnectionKind::Xauth;
    // XAuth goes into the configuration profile with type "IPSec", carrying the shared secret
    // together with the account.
    const auto apple = written(vpn::ProfileFormat::MobileConfig, s);
    ASSERT_TRUE(apple.ok) << apple.json;
    for (const auto &entry : {jsonEntry("type", "IPSec"), jsonEntry("server", s.server),
                              jsonEntry("secret", s.sharedSecret), jsonEntry("user", s.user),
                              jsonEntry("password", s.password)})
        EXPECT_NE(apple.json.find(entry), std::string::npos) << entry << "\n" << apple.json;

    const auto text = written(vpn::ProfileFormat::ManualSettings, s);
    ASSERT_TRUE(text.ok) << text.json;
    EXPECT_NE(text.json.find(R"(["IPSec pre-shared key", "the shared secret"])"), std::string::npos)
        << text.json;

    // The formats that have no XAuth client refuse it, each with its own reason.
    const std::pair<vpn::ProfileFormat, const char *> refused[]{
        {vpn::ProfileFormat::NetworkManager, "NetworkManager has no client for IPsec/XAuth"},
        {vpn::ProfileFormat::PowerShell, "Windows has no client for IPsec/XAuth"},
        {vpn::ProfileFormat::Sswan, "IKEv2 only"},
    };
    for (const auto &[format, expected] : refused) {
        std::string problem;
        EXPECT_FALSE(vpn::profileText(format, s, problem));
        EXPECT_NE(problem.find(expected), std::string::npos) << problem;
    }
}

TEST_F(Profiles, L2tpScriptSetsWhatWindowsNeedsForAServerBehindNat)
{
    const auto script = written(vpn::ProfileFormat::PowerShell, sample());
    ASSERT_TRUE(script.ok) << script.json;
    // The expected text is escaped twice, once by JSON and once by C++, so each backslash of the
    // registry path appears four times here.
    for (const char *literal :
         {"\"HKLM:\\\\SYSTEM\\\\CurrentControlSet\\\\Services\\\\PolicyAgent\"",
          "\"AssumeUDPEncapsulationContextOnSendRule\""})
        EXPECT_NE(script.json.find(literal), std::string::npos) << literal << "\n" << script.json;
    // The script sets the value to 2 as a DWord, but only when it is not 2 already, and tells the
    // user to restart before connecting.
    for (const char *code :
         {"-PropertyType DWord -Value 2 -Force", "if ($current -ne 2) {", "Write-Host '<"})
        EXPECT_NE(script.json.find(code), std::string::npos) << code << "\n" << script.json;
    EXPECT_NE(script.json.find("Restart this computer before you connect"), std::string::npos);
}

TEST_F(Profiles, Ikev2WithAnUnreadableCaIsRefusedInEveryFormat)
{
    auto s = ikev2Sample();
    // The PEM frame is correct, but its body cannot be read as a certificate.
    s.caCertificate = "-----BEGIN CERTIFICATE-----\nnot a certificate\n-----END CERTIFICATE-----\n";
    // Every format refuses the profile, and the folder must stay empty after each attempt: neither
    // the profile nor a CA file beside it is left behind.
    for (const auto &info : vpn::profileFormats()) {
        std::string problem;
        const std::string path = (dir.path() / (std::string("bad.") + info.extension)).string();
        EXPECT_FALSE(vpn::writeProfile(info.format, s, path, problem)) << info.name;
        EXPECT_NE(problem.find("CA certificate cannot be read"), std::string::npos)
            << info.name << ": " << problem;
        EXPECT_TRUE(fs::is_empty(dir.path())) << info.name << ": nothing is left behind";
    }
    // A keyfile names its CA by an absolute path: on standard output there is none.
    std::string problem;
    // On standard output a keyfile has no place beside it for the CA file, so a NetworkManager
    // IKEv2 profile is refused there.
    EXPECT_FALSE(vpn::profileText(vpn::ProfileFormat::NetworkManager, ikev2Sample(), problem));
    EXPECT_NE(problem.find("write the profile to a file"), std::string::npos) << problem;
}

TEST(ConnectionSettings, ChoosesTheServiceAskedForOrTheBestTheServerRuns)
{
    using vpn::ConnectionKind;
    // The service identifiers as they appear in a configuration's ActiveServers list.
    const char *ikev2 = "org.vpnsuite.ikev2";
    const char *l2tp = "com.apple.ppp.l2tp";
    const char *xauth = "org.vpnsuite.xauth";
    const char *pptp = "com.apple.ppp.pptp";
    struct Case
    {
        std::vector<std::string> active;
        std::optional<ConnectionKind> asked;
        std::optional<ConnectionKind> chosen; ///< nothing: refused
        const char *problem = "";
    };
    // Without a request, the best service wins whatever the list's order: IKEv2, then L2TP, then
    // XAuth, then PPTP, and unknown identifiers are ignored. A requested kind must be among those
    // running, or the message lists what is offered in that same order.
    const Case cases[]{
        {{pptp, xauth, l2tp, ikev2}, {}, ConnectionKind::Ikev2},
        {{pptp, xauth, l2tp}, {}, ConnectionKind::L2tp},
        {{pptp, xauth}, {}, ConnectionKind::Xauth},
        {{pptp}, {}, ConnectionKind::Pptp},
        {{"org.example.other", xauth}, {}, ConnectionKind::Xauth},
        {{ikev2, l2tp}, ConnectionKind::L2tp, ConnectionKind::L2tp},
        {{ikev2, pptp}, ConnectionKind::Pptp, ConnectionKind::Pptp},
        {{ikev2, xauth}, ConnectionKind::Xauth, ConnectionKind::Xauth},
        {{l2tp, pptp}, ConnectionKind::Ikev2, {}, "does not run IKEv2; it offers L2TP, PPTP."},
        {{ikev2}, ConnectionKind::Xauth, {}, "does not run IPsec/XAuth; it offers IKEv2."},
        {{}, ConnectionKind::L2tp, {}, "runs none of"},
    };
    vpn::ClientConfiguration c;
    c.ipPublicAddress = "203.0.113.7";
    c.serverName = "vpn.example.org";
    c.caCertificate = kCaPem;
    c.accounts = {{"anna", "pw-a"}};
    for (const auto &test : cases) {
        c.activeServers = test.active;
        std::string problem;
        const auto settings = vpn::ConnectionSettings::forUser(c, "anna", problem, test.asked);
        // Failures in this loop are labelled with the case's list of running services.
        SCOPED_TRACE(::testing::PrintToString(test.active));
        if (!test.chosen) {
            EXPECT_FALSE(settings);
            EXPECT_NE(problem.find(test.problem), std::string::npos) << problem;
            continue;
        }
        ASSERT_TRUE(settings) << problem;
        EXPECT_EQ(settings->kind, *test.chosen);
        // The server name and the CA are carried over whichever kind is chosen.
        EXPECT_EQ(settings->serverName, "vpn.example.org");
        EXPECT_EQ(settings->caCertificate, kCaPem);
    }

    // IKEv2 without the CA the client checks the server with: refused, naming the others.
    c.caCertificate.clear();
    c.activeServers = {ikev2, l2tp};
    std::string problem;
    EXPECT_FALSE(vpn::ConnectionSettings::forUser(c, "anna", problem));
    EXPECT_NE(problem.find("no CA certificate"), std::string::npos) << problem;
    EXPECT_NE(problem.find("it offers IKEv2, L2TP"), std::string::npos) << problem;
    EXPECT_TRUE(vpn::ConnectionSettings::forUser(c, "anna", problem, ConnectionKind::L2tp));
}

TEST(ConnectionKind, WordsReadBackAndUnknownOnesAreRefused)
{
    // The words are listed in order of preference.
    EXPECT_EQ(vpn::connectionKindWords(), "ikev2, l2tp, xauth, pptp");
    for (const auto &info : vpn::connectionKinds())
        EXPECT_EQ(vpn::connectionKindNamed(info.word), info.kind) << info.word;
    // Only exact words match: an empty word, different letter case, another name and a trailing
    // space are all refused.
    for (const char *word : {"", "IKEv2", "ipsec", "l2tp "})
        EXPECT_FALSE(vpn::connectionKindNamed(word)) << word;
}

TEST(ClientConfiguration, ReadsTheCaTheServerNameAndTheOfferOfTheIpsecServices)
{
    using vpn::PlistValue;
    // Builds one service's dictionary with its IKE local identifier and the DNS servers it offers.
    const auto service = [](const char *name, std::vector<std::string> dns) {
        return PlistValue::Dictionary{
            {"IPSec", PlistValue::Dictionary{{"LocalIdentifier", name}}},
            {"DNS", PlistValue::Dictionary{
                        {"OfferedServerAddresses", PlistValue::Array(dns.begin(), dns.end())}}}};
    };
    PlistValue root = PlistValue::Dictionary{
        {"ipPublicAddress", "203.0.113.7"},
        {"caCertificate", kCaPem},
        {"settingDic",
         PlistValue::Dictionary{
             {"ActiveServers", PlistValue::Array{"org.vpnsuite.xauth", "org.vpnsuite.ikev2"}},
             {"Servers",
              PlistValue::Dictionary{
                  {"org.vpnsuite.xauth", service("xauth.example.org", {"10.9.0.1"})},
                  {"org.vpnsuite.ikev2", service("vpn.example.org", {"10.8.0.1"})},
              }}}},
        {"usersArray", PlistValue::Array{PlistValue::Dictionary{{"User", "anna"}}}},
    };
    // The IKEv2 service's name and DNS servers are taken even though XAuth comes first in
    // ActiveServers.
    auto c = vpn::ClientConfiguration::fromRoot(root);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->caCertificate, kCaPem);
    EXPECT_EQ(c->serverName, "vpn.example.org") << "IKEv2's name before XAuth's";
    EXPECT_EQ(c->dnsServers, std::vector<std::string>{"10.8.0.1"})
        << "IKEv2's offer before XAuth's";

    // An older configuration has neither: the address stands for the name.
    root.asDictionary()->erase("caCertificate");
    // Emptying the server dictionaries removes every service's identifier and DNS offer.
    root.setAt({"settingDic", "Servers"}, PlistValue::Dictionary{});
    c = vpn::ClientConfiguration::fromRoot(root);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->caCertificate, "");
    EXPECT_EQ(c->serverName, "");

    // A CA of the wrong kind makes the configuration unreadable, as any entry does.
    root.asDictionary()->insert_or_assign("caCertificate", PlistValue(42));
    // A number where the CA text should be makes fromRoot return nothing, rather than a
    // configuration without a CA.
    EXPECT_FALSE(vpn::ClientConfiguration::fromRoot(root));
}

} // namespace

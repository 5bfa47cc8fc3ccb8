// The `tarnwick` program's commands on a sandbox root: what they print, what they
// install, how they refuse, and their exit statuses.
#include "CommandLineSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

using testsupport::readFile;

// The exact show output for the seeded root, with every secret masked as eight asterisks. The
// IKEv2 and IPsec range lines end in two spaces: after "range:" each empty end is preceded by one
// space.
constexpr const char *kSeededShow = "L2TP: on\n"
                                    "L2TP range: 10.8.0.10 10.8.0.60\n"
                                    "PPTP: off\n"
                                    "PPTP range: 10.8.1.10 10.8.1.60\n"
                                    "IKEv2: off\n"
                                    "IKEv2 range:  \n"
                                    "IPsec: off\n"
                                    "IPsec range:  \n"
                                    "Server name: \n"
                                    "MPPE 128-bit: on\n"
                                    "DNS servers: 192.0.2.53 198.51.100.53\n"
                                    "Search domains: office.example.org\n"
                                    "Start at boot: on\n"
                                    "Shared secret: ********\n"
                                    "Accounts:\n"
                                    "  anna ********\n"
                                    "  marek ********\n"
                                    "  office-laptop ********\n";

class TarnwickCommand : public ::testing::Test
{
protected:
    /// The files a save writes, to see that a refusal changed none of them.
    std::string installed() const
    {
        return readFile(sandbox.file("etc/vpnd/com.apple.RemoteAccessServers.plist")) +
               readFile(sandbox.file("etc/ppp/users.plist")) +
               readFile(sandbox.file("etc/ppp/chap-secrets")) +
               readFile(sandbox.file("etc/vpnd/hostconfig"));
    }

    CommandLineSandbox sandbox;
};

TEST_F(TarnwickCommand, ShowPrintsTheInstalledConfigurationWithSecretsMasked)
{
    // On the seeded root, show without secrets must match kSeededShow exactly and print nothing to
    // standard error.
    const auto shown = sandbox.tarnwick({"show"});
    ASSERT_EQ(shown.exitStatus, 0) << shown.err;
    EXPECT_EQ(shown.out, kSeededShow);
    EXPECT_EQ(shown.err, "");

    // The root as an option works as the environment does.
    const auto byOption = runProgram(builtProgram("tarnwick"),
                                     {"--system-root", sandbox.root.str(), "show", "--secrets"}, {},
                                     {"VPN_SYSTEM_ROOT=", "VPN_PRIVILEGES=sandbox",
                                      "XDG_CONFIG_HOME=" + sandbox.home.str(), "DISPLAY="});
    // VPN_SYSTEM_ROOT is set empty, so only --system-root can point the program at the sandbox.
    // With --secrets, the seeded shared secret and passwords appear in clear.
    ASSERT_EQ(byOption.exitStatus, 0) << byOption.err;
    EXPECT_NE(byOption.out.find("Shared secret: seeded shared secret\n"), std::string::npos);
    EXPECT_NE(byOption.out.find("  marek Pz8cVn1QyR5tGb6Jw2Ke\n"), std::string::npos);

    // The JSON form holds the same, and is JSON.
    const auto json = sandbox.tarnwick({"show", "--json"});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    // Python parses the JSON to prove that it is valid. Ranges come out as lists and enabled flags
    // as booleans, and secrets stay masked without --secrets.
    const auto parsed = runProgram(
        "/usr/bin/python3",
        {"-c", "import json, sys; d = json.load(sys.stdin); "
               "print(d['l2tp']['range'], d['pptp']['enabled'], d['sharedSecret'], "
               "[a['user'] + ':' + a['password'] for a in d['accounts']][0], d['startAtBoot'])"},
        json.out);
    EXPECT_EQ(parsed.out, "['10.8.0.10', '10.8.0.60'] False ******** anna:******** True\n")
        << parsed.err;
}

TEST_F(TarnwickCommand, SetSavesTheSettingsAsTheSaveButtonDoes)
{
    // One set call changes many settings at once and reads the new shared secret from standard
    // input. The doubled comma in the DNS list gives no empty entry, since the check expects two
    // servers.
    const auto set = sandbox.tarnwick({"set", "--l2tp", "off", "--pptp", "on", "--pptp-range",
                                       "10.9.0.10", "10.9.0.20", "--dns", "9.9.9.9,,1.1.1.1",
                                       "--domains", "corp.example,lab.example", "--mppe128", "off",
                                       "--start-at-boot", "off", "--secret-stdin"},
                                      "a new secret\n");
    ASSERT_EQ(set.exitStatus, 0) << set.err;
    EXPECT_EQ(set.err, "");

    // A Python script checks the written remote-access file against the expected JSON. The L2TP
    // pool is unchanged, the PPTP pool is the new one, only the PPTP service is active, and
    // 128-bit MPPE is off.
    const auto check =
        runProgram("/usr/bin/python3",
                   {std::string(std::getenv("SUITE_SOURCE_DIR")) +
                        "/tests/server-configurator/check_remote_access.py",
                    sandbox.file("etc/vpnd/com.apple.RemoteAccessServers.plist").string(),
                    R"({"l2tp": ["10.8.0.10", "10.8.0.60"], "pptp": ["10.9.0.10", "10.9.0.20"],
             "active": ["com.apple.ppp.pptp"], "mppe128": false,
             "dns": ["9.9.9.9", "1.1.1.1"], "domains": ["corp.example", "lab.example"]})"});
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
    // With start at boot off, hostconfig no longer holds VPNSERVER=-YES-.
    EXPECT_EQ(readFile(sandbox.file("etc/vpnd/hostconfig")).find("VPNSERVER=-YES-"),
              std::string::npos);
    // The accounts stay as they were.
    EXPECT_EQ(sandbox.plist("etc/ppp/users.plist", "[a['User'] for a in d]"),
              R"(["anna", "marek", "office-laptop"])");

    const auto shown = sandbox.tarnwick({"show", "--secrets"});
    EXPECT_NE(shown.out.find("Shared secret: a new secret\n"), std::string::npos) << shown.out;

    // A generated secret of the asked length replaces it.
    ASSERT_EQ(sandbox.tarnwick({"set", "--generate-secret", "32"}).exitStatus, 0);
    const auto json = sandbox.tarnwick({"show", "--json", "--secrets"});
    // Python checks that the generated secret has length 32 and holds only letters and digits.
    const auto secret =
        runProgram("/usr/bin/python3",
                   {"-c", "import json, sys; s = json.load(sys.stdin)['sharedSecret'];"
                          "print(len(s), s.isalnum())"},
                   json.out);
    EXPECT_EQ(secret.out, "32 True\n") << json.out;
}

// IKEv2 and IPsec each need a server name, and a name with a space is neither a DNS name nor an
// IPv4 address. Each refusal exits 1, prints its message and leaves the installed files alone. A
// valid name is then saved and carried both into the identifier setting and into the certificate
// subject.
TEST_F(TarnwickCommand, IpsecServicesNeedAServerNameWhichTheCertificateThenCarries)
{
    const std::string before = installed();
    struct Refusal
    {
        std::vector<std::string> words;
        const char *said;
    };
    const Refusal refusals[] = {
        {{"set", "--ikev2", "on", "--ikev2-range", "10.231.0.10", "10.231.0.20"},
         "IKEv2 is on but the server name clients dial is empty. Give it with tarnwick set "
         "--server-name NAME."},
        {{"set", "--xauth", "on", "--xauth-range", "10.232.0.10", "10.232.0.20"},
         "IPsec is on but the server name clients dial is empty."},
        {{"set", "--ikev2", "on", "--server-name", "two words"},
         "The server name \"two words\" is not a DNS name or an IPv4 address"},
    };
    for (const Refusal &refusal : refusals) {
        const auto refused = sandbox.tarnwick(refusal.words);
        EXPECT_EQ(refused.exitStatus, 1);
        EXPECT_NE(refused.err.find(refusal.said), std::string::npos) << refused.err;
        EXPECT_EQ(installed(), before) << "a refusal changes nothing";
    }

    const auto set = sandbox.tarnwick({"set", "--ikev2", "on", "--ikev2-range", "10.231.0.10",
                                       "10.231.0.20", "--server-name", "vpn.example.org"});
    ASSERT_EQ(set.exitStatus, 0) << set.err;
    const auto json = sandbox.tarnwick({"show", "--json"});
    const auto read = runProgram(
        "/usr/bin/python3",
        {"-c", "import json, sys; s = json.load(sys.stdin);"
               "print(s['ikev2'], s['xauth']['enabled'], s['serverName'], s['l2tp']['enabled'])"},
        json.out);
    // The ikev2 entry prints as a Python dict. xauth stays off, and L2TP keeps its seeded on
    // state.
    EXPECT_EQ(read.out, "{'enabled': True, 'range': ['10.231.0.10', '10.231.0.20']} False "
                        "vpn.example.org True\n")
        << json.out;
    // The server's identity in its settings, and a certificate that names it, made
    // with the save: client configurations can carry its authority at once.
    EXPECT_EQ(sandbox.plist("etc/vpnd/com.apple.RemoteAccessServers.plist",
                            "d['Servers']['org.vpnsuite.ikev2']['IPSec']['LocalIdentifier']"),
              "\"vpn.example.org\"");
    // openssl prints the subject of the certificate made by the save, and its CN must be the
    // server name.
    const auto subject =
        runProgram("/usr/bin/openssl", {"x509", "-noout", "-subject", "-in",
                                        sandbox.file("etc/vpnd/ipsec/server.pem").string()});
    EXPECT_NE(subject.out.find("CN = vpn.example.org"), std::string::npos) << subject.out;
}

// Every refused case exits 1, prints nothing on standard output and leaves all four files
// unchanged. The message is matched as a substring of standard error.
TEST_F(TarnwickCommand, UnsafeSettingsAreRefusedWithTheWindowsMessage)
{
    const std::string before = installed();
    struct Case
    {
        std::vector<std::string> arguments;
        std::string input;
        std::string message;
    };
    // Cases in order: a reversed pool, a pool end that is not an address, a password with a double
    // quote, a control character in a domain, and a removal naming one unknown account. The
    // removal case shows that the existing account is not removed either. The last two are an
    // empty secret line and no password input at all.
    const Case cases[] = {
        {{"set", "--l2tp-range", "10.8.0.60", "10.8.0.10"},
         "",
         "A client address pool is not a range of two IPv4 addresses.\nL2TP: \"10.8.0.60\" to "
         "\"10.8.0.10\"\n"},
        {{"set", "--pptp", "on", "--pptp-range", "10.9.0.1", "ten"},
         "",
         "PPTP: \"10.9.0.1\" to \"ten\"\n"},
        {{"users", "set-password", "anna", "--stdin"},
         "pass\"word\n",
         "The settings were not saved.\nThe account \"anna\" cannot be saved: its password "
         "contains a double quote.\n"},
        {{"set", "--domains", std::string("corp\x01.example")},
         "",
         "A search domain holds a character that the server's files cannot hold"},
        {{"users", "remove", "anna", "nobody"},
         "",
         "The server has no account named \"nobody\".\n"},
        {{"set", "--secret-stdin"}, "\n", "The shared secret on standard input is empty.\n"},
        {{"users", "set-password", "anna", "--stdin"}, "", "No password on standard input.\n"},
    };
    for (const auto &c : cases) {
        const auto result = sandbox.tarnwick(c.arguments, c.input);
        // Failure messages print c.arguments[1], so every case has at least two arguments.
        EXPECT_EQ(result.exitStatus, 1) << c.arguments[1] << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(installed(), before) << result.err;
    }

    // --force answers "Save Anyway": the pool is saved as given.
    const auto forced =
        sandbox.tarnwick({"set", "--l2tp-range", "10.8.0.60", "10.8.0.10", "--force"});
    // With --force, the reversed pool is saved in the order given.
    EXPECT_EQ(forced.exitStatus, 0) << forced.err;
    EXPECT_EQ(sandbox.plist("etc/vpnd/com.apple.RemoteAccessServers.plist",
                            "d['Servers']['com.apple.ppp.l2tp']['IPv4']['DestAddressRanges']"),
              R"(["10.8.0.60", "10.8.0.10"])");
}

// After the dravik run with -delkey 1, the shared secret is empty, and turning L2TP on is refused
// with a message built for the command line.
TEST_F(TarnwickCommand, AnEmptySecretIsAnsweredWithTheCommandsOwnOptions)
{
    const auto deleted =
        runProgram(builtProgram("dravik"), {"-delkey", "1"}, {}, sandbox.environment());
    ASSERT_EQ(deleted.exitStatus, 0) << deleted.err;
    const std::string before = installed();
    const auto result = sandbox.tarnwick({"set", "--l2tp", "on"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("L2TP is on but the shared secret is empty. Give one on standard "
                              "input with --secret-stdin, or make one with --generate-secret "
                              "LENGTH.\n"),
              std::string::npos)
        << result.err;
    // The message must not refer to the window's Generate button.
    EXPECT_EQ(result.err.find("press Generate"), std::string::npos) << result.err;
    EXPECT_EQ(installed(), before);
}

TEST_F(TarnwickCommand, RefusedRightsChangeNothingAndSayWhy)
{
    const std::string before = installed();
    const std::string cancelled = "The request for administrator rights was cancelled.";

    // In sandbox-refuse mode every request for rights is refused. show exits 1, prints nothing on
    // standard output and gives the reason on standard error.
    const auto shown = sandbox.tarnwick({"show"}, {}, "sandbox-refuse");
    EXPECT_EQ(shown.exitStatus, 1);
    EXPECT_EQ(shown.out, "");
    EXPECT_NE(shown.err.find("The VPN server's settings could not be read: " + cancelled),
              std::string::npos)
        << shown.err;

    // A save over a configuration never read is refused, with the reason.
    const auto added = sandbox.tarnwick({"users", "add"}, {}, "sandbox-refuse");
    // Without --force, a save is refused because the installed settings were never read, and the
    // message points to --force.
    EXPECT_EQ(added.exitStatus, 1);
    EXPECT_NE(added.err.find("The VPN server's installed settings were never read: " + cancelled),
              std::string::npos)
        << added.err;
    EXPECT_NE(added.err.find("--force"), std::string::npos);

    // --force goes on to the save, whose own request is refused as well.
    const auto forced = sandbox.tarnwick({"set", "--l2tp", "off", "--force"}, {}, "sandbox-refuse");
    // With --force the save asks for rights itself, is refused, and reports that nothing was
    // changed.
    EXPECT_EQ(forced.exitStatus, 1);
    EXPECT_NE(
        forced.err.find("The settings were not saved.\n" + cancelled + " Nothing was changed."),
        std::string::npos)
        << forced.err;

    // id show, export to standard output and start each exit 1 with some error text.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"id", "show"}, {"export", "--all", "-o", "-"}, {"start"}}) {
        const auto result = sandbox.tarnwick(arguments, {}, "sandbox-refuse");
        EXPECT_EQ(result.exitStatus, 1) << arguments[0] << result.out;
        EXPECT_NE(result.err, "") << arguments[0];
    }
    EXPECT_EQ(installed(), before);
    // Reading the status needs no rights.
    EXPECT_EQ(sandbox.tarnwick({"status"}, {}, "sandbox-refuse").out, "VPN OFF\n");
}

// Each users command saves at once, so later runs see earlier changes. The seed holds three
// accounts, so the first add gives User4 and the batch gives User5 and User6.
TEST_F(TarnwickCommand, UsersAreAddedRemovedAndChangedThenSaved)
{
    const auto one = sandbox.tarnwick({"users", "add"});
    ASSERT_EQ(one.exitStatus, 0) << one.err;
    EXPECT_EQ(one.out, "User4\n");

    const auto batch = sandbox.tarnwick({"users", "add", "--count", "2", "--password-length", "8"});
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;
    EXPECT_EQ(batch.out, "User5\nUser6\n");
    // d[4:] skips the three seeded accounts and User4. Both batch passwords are 8 characters of
    // letters and digits.
    EXPECT_EQ(
        sandbox.plist("etc/ppp/users.plist",
                      "[(a['User'], len(a['Password']), a['Password'].isalnum()) for a in d[4:]]"),
        R"([["User5", 8, true], ["User6", 8, true]])");

    // One remove run can take several names.
    ASSERT_EQ(sandbox.tarnwick({"users", "remove", "marek", "User5"}).exitStatus, 0);
    const auto changed = sandbox.tarnwick({"users", "set-password", "anna", "--stdin"}, "new-pw\n");
    ASSERT_EQ(changed.exitStatus, 0) << changed.err;

    const auto listed = sandbox.tarnwick({"users", "list", "--secrets"});
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    // The list keeps the installed order with the removed accounts gone. With --secrets each line
    // is the name, a tab and the password.
    EXPECT_TRUE(
        listed.out.starts_with("anna\tnew-pw\noffice-laptop\tHx3Lf7Ds9Wq2Mb5Nc8Tr\nUser4\t"))
        << listed.out;
    // Without --secrets, the first line is the name, a tab, eight asterisks and a newline, 14
    // characters for a four-letter name.
    EXPECT_EQ(sandbox.tarnwick({"users", "list"}).out.substr(0, 14), "anna\t********\n");
    const std::string chap = readFile(sandbox.file("etc/ppp/chap-secrets"));
    // Each chap-secrets line is the quoted name, an asterisk, the quoted password and an asterisk.
    // The removed account does not appear.
    EXPECT_TRUE(chap.starts_with("\"anna\" * \"new-pw\" * \n\"office-laptop\" * ")) << chap;
    EXPECT_EQ(chap.find("marek"), std::string::npos);

    const auto json = sandbox.tarnwick({"users", "list", "--json"});
    EXPECT_TRUE(json.out.starts_with(R"([{"user":"anna","password":"********"},)")) << json.out;

    // delete-all leaves an empty array in the accounts file and an empty chap-secrets file.
    ASSERT_EQ(sandbox.tarnwick({"users", "delete-all"}).exitStatus, 0);
    EXPECT_EQ(sandbox.plist("etc/ppp/users.plist", "d"), "[]");
    EXPECT_EQ(readFile(sandbox.file("etc/ppp/chap-secrets")), "");
}

TEST_F(TarnwickCommand, TheIDIsGeneratedSetAndShown)
{
    // The seeded root has no ID yet, so the first id show fails.
    EXPECT_EQ(sandbox.tarnwick({"id", "show"}).exitStatus, 1);

    ASSERT_EQ(sandbox.tarnwick({"id", "generate", "--length", "12"}).exitStatus, 0);
    const auto generated = sandbox.tarnwick({"id", "show"});
    ASSERT_EQ(generated.exitStatus, 0) << generated.err;
    // 12 ID characters plus the newline make 13.
    ASSERT_EQ(generated.out.size(), 13u) << generated.out;
    for (char c : generated.out.substr(0, 12))
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
    // The file holds the ID encrypted, never in clear.
    const std::string stored = readFile(sandbox.file("var/lib/vpn-suite/.vpn/.idvpn"));
    // The size must be a whole number of 16-byte blocks, and the clear ID must not appear in the
    // bytes.
    EXPECT_EQ(stored.size() % 16, 0u);
    EXPECT_EQ(stored.find(generated.out.substr(0, 12)), std::string::npos);

    // A trailing CR LF on the input is dropped, so the shown ID ends with a single newline.
    ASSERT_EQ(sandbox.tarnwick({"id", "set", "--stdin"}, "Pz8cVn1QyR5tGb6Jw2Ke\r\n").exitStatus, 0);
    EXPECT_EQ(sandbox.tarnwick({"id", "show"}).out, "Pz8cVn1QyR5tGb6Jw2Ke\n");
}

TEST_F(TarnwickCommand, ExportsAreReadByTheImportWithTheSameIDOnly)
{
    ASSERT_EQ(sandbox.tarnwick({"id", "set", "--stdin"}, "first-id\n").exitStatus, 0);
    const std::string chosen = (sandbox.home.path() / "all").string();
    // A command finds no public address: without one given, nothing is written, and
    // the refusal names the ways to give it.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"export", "--all", "-o", chosen},
          {"export", "--each", sandbox.home.str()},
          {"export", "--format", "text", "--user", "anna", "-o", "-"}}) {
        // All three export forms refuse without a server address, write nothing to standard
        // output, and name both the serverName setting and the --server option.
        const auto refused = sandbox.tarnwick(arguments);
        EXPECT_EQ(refused.exitStatus, 1) << arguments[1];
        EXPECT_NE(refused.err.find("no address at which the clients reach this server"),
                  std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find("serverName"), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("tarnwick export --server ADDRESS"), std::string::npos);
        EXPECT_EQ(refused.out, "") << arguments[1];
    }
    EXPECT_FALSE(std::filesystem::exists(chosen + ".txt"));
    // The setting names the server from then on; --server wins over it.
    testsupport::writeFile(sandbox.home.path() / "defaults/tarnwick.ini",
                           "[General]\nserverName=vpn.example.org\n");
    // With the serverName default set, --all writes chosen + ".txt" and prints that path.
    const auto all = sandbox.tarnwick({"export", "--all", "-o", chosen});
    ASSERT_EQ(all.exitStatus, 0) << all.err;
    EXPECT_EQ(all.out, chosen + ".txt\n");

    const auto one = sandbox.tarnwick({"export", "--user", "marek", "-o", "-"});
    ASSERT_EQ(one.exitStatus, 0) << one.err;
    // The client import reads the ID from the first line of standard input and the exported text
    // from the rest.
    const auto imported = sandbox.pellory({"import", "-", "--id-stdin"}, "first-id\n" + one.out);
    EXPECT_EQ(imported.exitStatus, 0) << imported.err;
    EXPECT_NE(imported.out.find("Accounts:\n  marek ******** (selected)\n"), std::string::npos)
        << imported.out;
    EXPECT_TRUE(imported.out.starts_with("Server address: vpn.example.org\n")) << imported.out;
    // --server overrides the serverName default.
    const auto given = sandbox.tarnwick({"export", "--all", "-o", "-", "--server", "192.0.2.9"});
    const auto withGiven = sandbox.pellory({"import", "-", "--id-stdin"}, "first-id\n" + given.out);
    EXPECT_TRUE(withGiven.out.starts_with("Server address: 192.0.2.9\n")) << withGiven.err;

    const auto each = sandbox.tarnwick({"export", "--each", sandbox.home.str()});
    ASSERT_EQ(each.exitStatus, 0) << each.err;
    // --each prints the folder it filled, followed by a newline that is cut off here, and writes
    // one file per account in it.
    const std::filesystem::path folder = each.out.substr(0, each.out.size() - 1);
    for (const char *name : {"anna.txt", "marek.txt", "office-laptop.txt"})
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << folder / name;

    const auto unknown = sandbox.tarnwick({"export", "--user", "nobody"});
    EXPECT_EQ(unknown.exitStatus, 1);
    EXPECT_EQ(unknown.err, "The server has no account named \"nobody\".\n");

    // Another ID: the file is refused and the server keeps its configuration.
    ASSERT_EQ(sandbox.tarnwick({"users", "remove", "anna"}).exitStatus, 0);
    // This snapshot is taken after the removal, so the refused import below is compared with the
    // state it must leave.
    const std::string before = installed();
    ASSERT_EQ(sandbox.tarnwick({"id", "set", "--stdin"}, "second-id\n").exitStatus, 0);
    // An import under a different ID exits 1 with exactly this line and changes nothing.
    const auto wrong = sandbox.tarnwick({"import", chosen + ".txt"});
    EXPECT_EQ(wrong.exitStatus, 1);
    EXPECT_EQ(wrong.err, "ID Tarnwick is not correct\n");
    EXPECT_EQ(installed(), before);

    // With the ID it was made with, the import installs the exported accounts again.
    ASSERT_EQ(sandbox.tarnwick({"id", "set", "--stdin"}, "first-id\n").exitStatus, 0);
    // Reading from "-" takes standard input. The removed account returns because the export was
    // made before the removal.
    const auto right = sandbox.tarnwick({"import", "-"}, readFile(chosen + ".txt"));
    EXPECT_EQ(right.exitStatus, 0) << right.err;
    EXPECT_EQ(sandbox.plist("etc/ppp/users.plist", "[a['User'] for a in d]"),
              R"(["anna", "marek", "office-laptop"])");
}

/// Adds an account to the installed accounts file as a hand edit would, written by
/// Python's plistlib (binary, so that it holds any character).
void addInstalledAccount(const CommandLineSandbox &sandbox, const std::string &user,
                         const std::string &password)
{
    // User and password go on standard input separated by a NUL byte, so either can hold any other
    // character. surrogateescape keeps bytes that are not valid UTF-8.
    const auto written = runProgram(
        "/usr/bin/python3",
        {"-c",
         "import plistlib, sys\n"
         "p = sys.argv[1]\n"
         "d = plistlib.load(open(p, 'rb'))\n"
         "u, w = sys.stdin.buffer.read().decode('utf-8', 'surrogateescape').split('\\0')\n"
         "d.append({'User': u, 'Password': w})\n"
         "plistlib.dump(d, open(p, 'wb'), fmt=plistlib.FMT_BINARY)\n",
         sandbox.file("etc/ppp/users.plist").string()},
        user + '\0' + password);
    ASSERT_EQ(written.exitStatus, 0) << written.err;
}

// A password starting with "@" and an account named "*" are refused at set-password, at any later
// save, and at import.
TEST_F(TarnwickCommand, AccountsThePppDaemonWouldMisreadAreRefusedOnEveryPath)
{
    const std::string before = installed();
    // A password pppd would read from a file: refused, and never printed.
    const auto password =
        sandbox.tarnwick({"users", "set-password", "anna", "--stdin"}, "@/etc/shadow\n");
    EXPECT_EQ(password.exitStatus, 1);
    EXPECT_TRUE(password.err.starts_with(
        "The settings were not saved.\nThe account \"anna\" cannot be saved: its password starts "
        "with \"@\", which the VPN server takes as the name of a file to read the password "
        "from.\n"))
        << password.err;
    // The error must not echo the refused password.
    EXPECT_EQ(password.err.find("/etc/shadow"), std::string::npos);
    EXPECT_EQ(password.out, "");
    EXPECT_EQ(installed(), before);

    // A hand-edited accounts file with the wildcard name: no save goes through until
    // it is mended, and the export carries it to an import that refuses it too.
    ASSERT_EQ(sandbox.tarnwick({"id", "set", "--stdin"}, "the-id\n").exitStatus, 0);
    const std::string seededAccounts = readFile(sandbox.file("etc/ppp/users.plist"));
    // The wildcard account is written straight into the file, without going through tarnwick.
    addInstalledAccount(sandbox, "*", "pw");
    const std::string edited = installed();
    // While the bad account is installed, an unrelated settings change is refused as well.
    const auto set = sandbox.tarnwick({"set", "--dns", "192.0.2.1"});
    EXPECT_EQ(set.exitStatus, 1);
    EXPECT_NE(set.err.find("The account \"*\" cannot be saved: its name is \"*\", which the VPN "
                           "server takes as any account name.\n"),
              std::string::npos)
        << set.err;
    EXPECT_EQ(installed(), edited);

    // The export still succeeds, so the bad account travels in the exported text.
    const auto exported =
        sandbox.tarnwick({"export", "--all", "-o", "-", "--server", "vpn.example.org"});
    ASSERT_EQ(exported.exitStatus, 0) << exported.err;
    // Restoring the seeded accounts file first means that after the refused import the installed
    // files must again equal the very first snapshot.
    testsupport::writeFile(sandbox.file("etc/ppp/users.plist"), seededAccounts);
    const auto imported = sandbox.tarnwick({"import", "-"}, exported.out);
    EXPECT_EQ(imported.exitStatus, 1);
    EXPECT_NE(imported.err.find("The configuration was not installed.\nThe account \"*\" cannot "
                                "be saved: its name is \"*\""),
              std::string::npos)
        << imported.err;
    EXPECT_EQ(installed(), before);
    EXPECT_EQ(sandbox.plist("etc/ppp/users.plist", "[a['User'] for a in d]"),
              R"(["anna", "marek", "office-laptop"])");
}

TEST_F(TarnwickCommand, ValuesThatWouldDriveTheTerminalArePrintedEscaped)
{
    // Clear the screen, set the window title, return to the line's start, and turn
    // the rest of the line around.
    addInstalledAccount(sandbox, "eve\x1b[2J\x1b]0;owned\x07\r\xe2\x80\xaeinvalid", "pw\x1b[8m");
    const char *shownName = "eve\\x1b[2J\\x1b]0;owned\\x07\\r\\u202einvalid";

    const auto shown = sandbox.tarnwick({"show", "--secrets"});
    ASSERT_EQ(shown.exitStatus, 0) << shown.err;
    EXPECT_NE(shown.out.find(std::string("  marek Pz8cVn1QyR5tGb6Jw2Ke\n  office-laptop "
                                         "Hx3Lf7Ds9Wq2Mb5Nc8Tr\n  ") +
                             shownName + " pw\\x1b[8m\n"),
              std::string::npos)
        << shown.out;
    const auto masked = sandbox.tarnwick({"show"});
    // The masked output is the seeded one with the added account last, in the order it was
    // appended.
    EXPECT_EQ(masked.out, std::string(kSeededShow) + "  " + shownName + " ********\n");

    const auto listed = sandbox.tarnwick({"users", "list"});
    EXPECT_NE(
        listed.out.find(std::string("office-laptop\t********\n") + shownName + "\t********\n"),
        std::string::npos)
        << listed.out;

    // JSON carries the name whole, with \u escapes a terminal does not act on.
    const auto json = sandbox.tarnwick({"show", "--json"});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_NE(json.out.find("\"eve\\u001b[2J\\u001b]0;owned\\u0007\\r\\u202einvalid\""),
              std::string::npos)
        << json.out;
    // Python decodes the JSON and writes the fourth account's name as raw bytes. It must equal the
    // original name, so the JSON form loses nothing.
    const auto parsed = runProgram("/usr/bin/python3",
                                   {"-c", "import json, sys\n"
                                          "d = json.load(sys.stdin)\n"
                                          "sys.stdout.buffer.write(d['accounts'][3]['user']"
                                          ".encode())"},
                                   json.out);
    EXPECT_EQ(parsed.out, "eve\x1b[2J\x1b]0;owned\x07\r\xe2\x80\xaeinvalid");

    // None of the four outputs may hold a raw escape byte, carriage return or the raw three-byte
    // sequence.
    for (const auto *result : {&shown, &masked, &listed, &json}) {
        EXPECT_EQ(result->out.find('\x1b'), std::string::npos);
        EXPECT_EQ(result->out.find('\r'), std::string::npos);
        EXPECT_EQ(result->out.find("\xe2\x80\xae"), std::string::npos);
    }
}

// With a reference domain and a public-address page that never resolve, autoconfig exits 1, prints
// nothing on standard output and changes no installed file.
TEST_F(TarnwickCommand, AutoconfigWithoutAnInternetConnectionChangesNothing)
{
    // Names that never resolve: the run is the same with or without a network.
    testsupport::writeFile(sandbox.home.path() / "defaults/tarnwick.ini",
                           "[General]\nreferenceDomain=no-such-host.invalid\n"
                           "publicAddressURL=http://no-such-host.invalid/\n");
    const std::string before = installed();
    const auto run = sandbox.tarnwick({"autoconfig", "--users", "5"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("You have problems with Internet connection."), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(installed(), before);

    // addresses still exits 0, with the public address left empty.
    const auto addresses = sandbox.tarnwick({"addresses"});
    EXPECT_EQ(addresses.exitStatus, 0);
    EXPECT_NE(addresses.out.find("Local IP Address: "), std::string::npos) << addresses.out;
    EXPECT_NE(addresses.out.find("\nPublic IP Address: \n"), std::string::npos) << addresses.out;
    // An unknown autoconfig option is a usage error with exit status 2.
    EXPECT_EQ(sandbox.tarnwick({"autoconfig", "--bogus"}).exitStatus, 2);
}

TEST_F(TarnwickCommand, LogPrintsTheTailOfTheDaemonsLog)
{
    // Builds 30 lines, where line i carries second 10 + i, so the seconds run from 11 to 40.
    std::string log;
    for (int i = 1; i <= 30; ++i)
        log += "2024-05-01 10:00:" + std::to_string(10 + i) + " line " + std::to_string(i) + "\n";
    testsupport::writeFile(sandbox.file("var/log/ppp/vpnd.log"), log);

    EXPECT_EQ(sandbox.tarnwick({"log", "--lines", "2"}).out,
              "2024-05-01 10:00:39 line 29\n2024-05-01 10:00:40 line 30\n");
    const auto twenty = sandbox.tarnwick({"log"});
    EXPECT_TRUE(twenty.out.starts_with("2024-05-01 10:00:21 line 11\n")) << twenty.out;
    EXPECT_EQ(sandbox.tarnwick({"log", "--lines", "100"}).out, log);

    // A client's name in the log reaches the terminal escaped; its neighbours do not change.
    testsupport::writeFile(sandbox.file("var/log/ppp/vpnd.log"),
                           log + "2024-05-01 10:00:41 CHAP peer authentication succeeded for "
                                 "eve\x1b]0;owned\x07\r\xe2\x80\xae\n");
    // Only the new last line holds bytes that need escaping, and the line before it prints
    // unchanged.
    EXPECT_EQ(sandbox.tarnwick({"log", "--lines", "2"}).out,
              "2024-05-01 10:00:40 line 30\n2024-05-01 10:00:41 CHAP peer authentication "
              "succeeded for eve\\x1b]0;owned\\x07\\r\\u202e\n");

    // With the log file gone, log exits 1 and says that the log could not be opened.
    std::filesystem::remove(sandbox.file("var/log/ppp/vpnd.log"));
    const auto missing = sandbox.tarnwick({"log"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_TRUE(missing.err.starts_with("The server log could not be opened.\n")) << missing.err;
}

TEST_F(TarnwickCommand, BadUsageExitsWithTwoAndTheCommandsUsage)
{
    // These include a secret given as an argument, an ID typed as an argument instead of given
    // with --stdin, --all together with --each, a negative line count, and an unknown privileges
    // value.
    const std::vector<std::vector<std::string>> cases = {
        {"frobnicate"},
        {"set"},
        {"set", "--l2tp", "maybe"},
        {"set", "--l2tp-range", "10.0.0.1"},
        {"set", "--secret-stdin", "--generate-secret", "20"},
        {"set", "--shared-secret", "hunter2"},
        {"users"},
        {"users", "add", "--count", "many"},
        {"users", "set-password", "anna"},
        {"id", "set"},
        {"id", "set", "typed-id"},
        {"export"},
        {"export", "--all", "--each", "/tmp"},
        {"import"},
        {"log", "--lines", "-1"},
        {"status", "--privileges", "everything"},
    };
    const std::string before = installed();
    // Each malformed command exits 2 with "Usage:" on standard error and nothing on standard
    // output, and none of them writes the installed files.
    for (const auto &arguments : cases) {
        const auto result = sandbox.tarnwick(arguments);
        EXPECT_EQ(result.exitStatus, 2) << arguments[0] << " " << result.err;
        EXPECT_NE(result.err.find("Usage:"), std::string::npos) << arguments[0];
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(installed(), before);

    // --help exits 0 and lists each command as "  tarnwick NAME".
    const auto help = sandbox.tarnwick({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    for (const char *command :
         {"show", "set", "users", "start", "stop", "status", "id", "export", "import", "log"})
        EXPECT_NE(help.out.find(std::string("  tarnwick ") + command), std::string::npos)
            << command;
    // users --help shows the users command's own usage and not the others'.
    const auto usersHelp = sandbox.tarnwick({"users", "--help"});
    EXPECT_EQ(usersHelp.exitStatus, 0);
    EXPECT_NE(usersHelp.out.find("tarnwick users set-password NAME --stdin"), std::string::npos);
    EXPECT_EQ(usersHelp.out.find("tarnwick show"), std::string::npos);
}

} // namespace

namespace {

// Both programs, started without arguments where no display can be opened, exit 1, say that no
// display was found and name the commands that work without a window.
TEST(WindowsWithoutADisplay, SayWhatWorksInsteadAndEndWithOne)
{
    CommandLineSandbox sandbox;
    struct Case
    {
        const char *name;
        std::vector<std::string> environment;
    };
    const Case cases[] = {
        {"no display named", {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="}},
        {"X11 asked for, no display named", {"QT_QPA_PLATFORM=xcb", "DISPLAY="}},
        // A display that does not answer: Qt itself finds out, and gives up.
        {"a display that does not answer", {"QT_QPA_PLATFORM=", "DISPLAY=:4242"}},
    };
    const std::pair<const char *, const char *> programs[] = {
        {"tarnwick", "tarnwick show, set, users"},
        {"pellory", "pellory import, pellory document"},
    };
    for (const auto &c : cases) {
        // The case's entries replace the sandbox's.
        auto environment = c.environment;
        // The sandbox entry is kept only if the case sets no variable of the same name. The name
        // includes the '=', so "WAYLAND_DISPLAY=" in a case does not count as setting DISPLAY.
        for (const auto &entry : sandbox.environment()) {
            const auto name = entry.substr(0, entry.find('=') + 1);
            if (std::none_of(c.environment.begin(), c.environment.end(),
                             [&name](const std::string &own) { return own.starts_with(name); }))
                environment.push_back(entry);
        }
        for (const auto &[program, commands] : programs) {
            const auto result = runProgram(builtProgram(program), {}, {}, environment);
            EXPECT_EQ(result.exitStatus, 1) << program << ", " << c.name << "\n" << result.err;
            EXPECT_NE(result.err.find("found no display to open its window on"), std::string::npos)
                << program << ", " << c.name << "\n"
                << result.err;
            EXPECT_NE(result.err.find(commands), std::string::npos) << program << result.err;
            // The message must not suggest reinstalling.
            EXPECT_EQ(result.err.find("Reinstalling"), std::string::npos) << result.err;
        }
    }
}

} // namespace

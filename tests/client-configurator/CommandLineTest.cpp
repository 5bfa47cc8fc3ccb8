// The command line: the window's controller without a window, its output, its
// errors and its exit statuses.
#include "cli/CommandLine.h"
#include "ClientSandbox.h"

#include <gtest/gtest.h>

#include <sstream>

namespace fs = std::filesystem;
using pellory::ClientConfigurator;

namespace {

// The ID the sample file is encoded with. Each test passes it on standard input, followed by a
// line end, because --id-stdin reads the ID as one line.
constexpr const char *kID = "Pz8cVn1QyR5tGb6Jw2Ke";

// What one run of the command line leaves behind: its exit status and the text written to each of
// its two streams.
struct Outcome
{
    // Stays -1 until run() fills it in, so an Outcome that was never filled shows no real exit
    // status.
    int status = -1;
    std::string out, err;
};

// Each test gets a fresh sandbox data folder with an encoded sample configuration file in it.
// Tests run the command line in this process, with string streams standing in for the terminal.
class CommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests that need other content overwrite this same file, so `file` always names the input
        // that is handed to the command.
        file = sandbox.data.path() / "config.txt";
        testsupport::writeFile(file, encoded(sampleConfiguration(), kID));
    }

    // Calls pellory::CommandLine::run with the arguments, with `input` as standard input and the
    // sandbox data folder as the place for stored data. It then collects the status and both
    // streams. An empty `input` stands for standard input already at its end, which is how the "no
    // ID on input" case is reached.
    Outcome run(const std::vector<std::string> &arguments, const std::string &input = {})
    {
        std::istringstream in(input);
        std::ostringstream out, err;
        Outcome result;
        // This is the same data folder ClientSandbox gives the window's controller. So an ID saved
        // by a ClientConfigurator, as in TheStoredIDIsUsedAndNeverChanged, is found by the command
        // line.
        result.status = pellory::CommandLine::run(arguments, in, out, err, sandbox.data.str());
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    ClientSandbox sandbox;
    fs::path file;
};

// Without --secrets, the shared secret and every password print as eight asterisks. The first
// account is marked "(selected)" because an import selects it. The second run ends the ID with
// "\r\n" to show that the carriage return is not taken as part of the ID.
TEST_F(CommandLine, ImportPrintsWhatTheWindowShowsWithSecretsMasked)
{
    const Outcome masked = run({"import", file.string(), "--id-stdin"}, std::string(kID) + "\n");
    ASSERT_EQ(masked.status, 0) << masked.err;
    EXPECT_EQ(masked.out, "Server address: 203.0.113.7\n"
                          "L2TP: on\n"
                          "PPTP: off\n"
                          "MPPE 128-bit: on\n"
                          "DNS servers: 10.8.0.1 9.9.9.9\n"
                          "Search domains: corp.example\n"
                          "Shared secret: ********\n"
                          "Accounts:\n"
                          "  anna ******** (selected)\n"
                          "  marek ********\n");
    // A successful run writes nothing to standard error.
    EXPECT_EQ(masked.err, "");

    const Outcome clear =
        run({"import", file.string(), "--secrets", "--id-stdin"}, std::string(kID) + "\r\n");
    ASSERT_EQ(clear.status, 0) << clear.err;
    // Searching rather than comparing the whole output, because only the secret lines differ from
    // the masked run.
    EXPECT_NE(clear.out.find("Shared secret: the shared secret\n"), std::string::npos);
    EXPECT_NE(clear.out.find("  anna pw-a (selected)\n  marek pw-m\n"), std::string::npos);
}

TEST_F(CommandLine, DecryptedValuesThatWouldDriveTheTerminalArePrintedEscaped)
{
    // Anyone with the ID can make a configuration: its texts clear the screen, set
    // the window title, return to the line's start and turn the line around.
    vpn::PlistValue configuration = sampleConfiguration();
    // The address gets an escape sequence that clears the screen, one that sets the title and ends
    // with BEL, a carriage return, and the UTF-8 bytes of U+202E.
    configuration.setAt({"ipPublicAddress"},
                        "203.0.113.7\x1b[2J\x1b]0;owned\x07\rvpn.example\xe2\x80\xae");
    // The second domain holds the UTF-8 bytes of U+009B. The literal is split in two so that "31"
    // is not read as more hex digits of the \x escape.
    configuration.setAt(
        {"settingDic", "Servers", "com.apple.ppp.l2tp", "DNS", "OfferedSearchDomains"},
        vpn::PlistValue::Array{"corp.example", "evil\xc2\x9b"
                                               "31m.example"});
    // One account replaces both sample accounts. Its name and its password both carry control
    // characters.
    configuration.setAt({"usersArray"},
                        vpn::PlistValue::Array{vpn::PlistValue::Dictionary{
                            {"User", "anna\r\x1b[Kroot"}, {"Password", "pw\x1b[8m"}}});
    // A backslash next to an escape character, so that the doubling rule shows up in the output.
    configuration.setAt({"sharedSecret"}, "a\\b\x1b[0m");
    testsupport::writeFile(file, encoded(configuration, kID));

    const Outcome result =
        run({"import", file.string(), "--secrets", "--id-stdin"}, std::string(kID) + "\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Server address: 203.0.113.7\\x1b[2J\\x1b]0;owned\\x07\\rvpn.example"
                          "\\u202e\n"
                          "L2TP: on\n"
                          "PPTP: off\n"
                          "MPPE 128-bit: on\n"
                          "DNS servers: 10.8.0.1 9.9.9.9\n"
                          "Search domains: corp.example evil\\u009b31m.example\n"
                          // A value escaped at all shows its backslashes doubled.
                          "Shared secret: a\\\\b\\x1b[0m\n"
                          "Accounts:\n"
                          "  anna\\r\\x1b[Kroot pw\\x1b[8m (selected)\n");
    // Escaping happens on standard output itself, so nothing is reported as an error.
    EXPECT_EQ(result.err, "");

    // Naming the account as printed is not naming it: the reply escapes it as well.
    const Outcome document =
        run({"document", file.string(), "--user", "anna\r\x1b[Kroot\x1b", "-o", "-", "--id-stdin"},
            std::string(kID) + "\n");
    // The trailing \x1b makes the name differ from the stored one, so no account matches. That is
    // a failure at run time, with status 1.
    EXPECT_EQ(document.status, 1);
    // The name quoted back in the error is escaped the same way as in the listing.
    EXPECT_EQ(document.err,
              "The configuration holds no account named \"anna\\r\\x1b[Kroot\\x1b\".\n");
}

// A backslash alone does not make a value escaped. Only a value that holds a control character has
// its backslashes doubled, so "C:\secret" prints exactly as stored.
TEST_F(CommandLine, ABackslashInAnOrdinaryValueIsPrintedAsItIs)
{
    vpn::PlistValue configuration = sampleConfiguration();
    configuration.setAt({"sharedSecret"}, "C:\\secret");
    testsupport::writeFile(file, encoded(configuration, kID));
    const Outcome result =
        run({"import", file.string(), "--secrets", "--id-stdin"}, std::string(kID) + "\n");
    ASSERT_EQ(result.status, 0) << result.err;
    // The leading "\n" ties the match to the start of a line.
    EXPECT_NE(result.out.find("\nShared secret: C:\\secret\n"), std::string::npos) << result.out;
}

// With "-" as the file, the first line of standard input is the ID. The rest is the configuration
// text, which is still found with mail words in front of it.
TEST_F(CommandLine, StandardInputCarriesTheIDAndThenTheConfiguration)
{
    const Outcome result = run({"import", "-", "--id-stdin"},
                               std::string(kID) + "\nMail body: " + testsupport::readFile(file));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("Server address: 203.0.113.7\n"));
}

// The window's controller is scoped so that it saves the ID and is destroyed before the command
// line runs. The command line then finds the stored ID without --id-stdin.
TEST_F(CommandLine, TheStoredIDIsUsedAndNeverChanged)
{
    {
        ClientConfigurator window(sandbox.services());
        window.setStringValueID(kID);
        window.saveID();
    }
    // No --id-stdin and no input: the stored ID is the one used.
    EXPECT_EQ(run({"import", file.string()}).status, 0);
    // Another ID for one run only: it fails, and the stored one stays.
    const Outcome other = run({"import", file.string(), "--id-stdin"}, "another\n");
    EXPECT_EQ(other.status, 1);
    // A mismatching ID gives status 1 and the same message the window shows as an alert, ending in
    // a newline.
    EXPECT_EQ(other.err, "ID Tarnwick is not correct\n");
    // A new controller on the same folder reads back the stored ID, proving that the one-run ID
    // was never saved.
    EXPECT_EQ(sandbox.start().stringValueID(), kID);
}

// "document" writes the connection file for the account named by --user and prints the path it
// wrote to.
TEST_F(CommandLine, DocumentForTheNamedAccount)
{
    const fs::path out = sandbox.data.path() / "vpn.internetconnect";
    const Outcome written =
        run({"document", file.string(), "--user", "marek", "-o", out.string(), "--id-stdin"},
            std::string(kID) + "\n");
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, out.string() + "\n");
    // plistlib must read the file as XML. Its keys are sorted in the JSON, so the order is fixed:
    // only the user name and the address, no password.
    EXPECT_EQ(plistlibJson(out.string()),
              R"({"L2TP": [{"PPP": {"AuthName": "marek", "CommRemoteAddress": "203.0.113.7", )"
              R"("TokenCard": 0, "UserDefinedName": "VpnAutoConfig"}}]})");

    // "-o -" sends the document to standard output. This is checked by the account's string
    // element in the XML.
    const Outcome toStdout =
        run({"document", file.string(), "--user", "anna", "-o", "-", "--id-stdin"},
            std::string(kID) + "\n");
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_NE(toStdout.out.find("<string>anna</string>"), std::string::npos) << toStdout.out;

    // Without -o it goes where the window puts it.
    const Outcome defaultPlace =
        run({"document", file.string(), "--user", "anna", "--id-stdin"}, std::string(kID) + "\n");
    ASSERT_EQ(defaultPlace.status, 0) << defaultPlace.err;
    // Without -o, the file goes to the same support-folder path the window's createVPN uses.
    const fs::path windowPlace = sandbox.supportFolder() / ClientConfigurator::kDocumentName;
    EXPECT_EQ(defaultPlace.out, windowPlace.string() + "\n");
    EXPECT_TRUE(fs::exists(windowPlace));
}

// A leading space and trailing space, tab or carriage return are all dropped before the ID is
// used.
TEST_F(CommandLine, AnIDWithBlanksAroundItOpensTheConfiguration)
{
    for (const std::string line : {std::string(" ") + kID + " \n", std::string(kID) + "\t\r\n"}) {
        const Outcome result = run({"import", file.string(), "--id-stdin"}, line);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(result.out.starts_with("Server address: 203.0.113.7\n")) << result.out;
    }
}

// With an empty address, import still succeeds (status 0) but warns on standard error. "document"
// and "profile" both refuse with status 1 until --server gives an address.
TEST_F(CommandLine, AConfigurationWithoutServerAddressNeedsServer)
{
    vpn::PlistValue configuration = sampleConfiguration();
    // insert_or_assign replaces the sample address with an empty string rather than removing the
    // key.
    configuration.asDictionary()->insert_or_assign("ipPublicAddress", "");
    testsupport::writeFile(file, encoded(configuration, kID));
    const std::string id = std::string(kID) + "\n";
    const std::string giveIt = "Give the VPN server's address (ask its administrator) with "
                               "--server ADDRESS to pellory document, profile or connect.\n";

    const Outcome imported = run({"import", file.string(), "--id-stdin"}, id);
    EXPECT_EQ(imported.status, 0);
    EXPECT_EQ(imported.err, "The configuration holds no server address.\n" + giveIt);

    const fs::path out = sandbox.data.path() / "vpn.internetconnect";
    // Both commands that need an address run the same way, with --id-stdin appended to each.
    for (const std::vector<std::string> command :
         {std::vector<std::string>{"document", file.string(), "--user", "anna", "-o", out.string()},
          {"profile", file.string(), "--format", "text", "--user", "anna", "-o", "-"}}) {
        auto arguments = command;
        arguments.push_back("--id-stdin");
        const Outcome refused = run(arguments, id);
        EXPECT_EQ(refused.status, 1) << command[0];
        EXPECT_EQ(refused.err, "The configuration holds no server address.\n" + giveIt);
        // A refused document leaves no file behind at `out`.
        if (command[0] == "document")
            EXPECT_FALSE(fs::exists(out));

        // Adding --server to the very same arguments turns the refusal into a success with no
        // warning.
        arguments.insert(arguments.end(), {"--server", "vpn.example.org"});
        const Outcome given = run(arguments, id);
        EXPECT_EQ(given.status, 0) << command[0] << given.err;
        EXPECT_EQ(given.err.find("no server address"), std::string::npos) << given.err;
    }
    // The profile case writes to standard output, so the file at `out` comes only from the
    // document run with --server and holds that address.
    EXPECT_NE(testsupport::readFile(out).find("<string>vpn.example.org</string>"),
              std::string::npos);
    // An empty --server value is bad usage (status 2), not a missing address.
    EXPECT_EQ(run({"document", file.string(), "--user", "anna", "--server", ""}).status, 2);
}

// Every case must give status 1, its exact message on standard error and nothing on standard
// output. None may create never.internetconnect.
TEST_F(CommandLine, FailuresSayWhyAndExitWithOne)
{
    const std::string id = std::string(kID) + "\n";
    const fs::path out = sandbox.data.path() / "never.internetconnect";
    struct Case
    {
        const char *name;
        std::vector<std::string> arguments;
        std::string input;
        std::string error;
    };
    // The wrong ID differs from kID only in its last character. The empty account name is looked
    // up like any other name and is not found.
    const std::vector<Case> cases = {
        {"wrong ID",
         {"import", file.string(), "--id-stdin"},
         "Pz8cVn1QyR5tGb6Jw2Kf\n",
         "ID Tarnwick is not correct\n"},
        {"no ID on input",
         {"import", file.string(), "--id-stdin"},
         "",
         "No configurator ID on standard input.\n"},
        {"missing file",
         {"import", "/nonexistent/config.txt", "--id-stdin"},
         id,
         "The configuration file could not be read.\n/nonexistent/config.txt\n"},
        {"unknown account",
         {"document", file.string(), "--user", "zoe", "-o", out.string(), "--id-stdin"},
         id,
         "The configuration holds no account named \"zoe\".\n"},
        {"empty account name",
         {"document", file.string(), "--user", "", "-o", out.string(), "--id-stdin"},
         id,
         "The configuration holds no account named \"\".\n"},
        {"unwritable output",
         {"document", file.string(), "--user", "anna", "-o", "/nonexistent/dir/doc", "--id-stdin"},
         id,
         "The VPN connection document could not be written.\n/nonexistent/dir/doc\n"},
    };
    // `out` is checked after every case, including those that write elsewhere or nowhere, so a
    // stray file from any of them would show.
    for (const auto &c : cases) {
        const Outcome result = run(c.arguments, c.input);
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err, c.error) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
}

// The bad cases are: a missing file argument, an extra one, an unknown option, "document" without
// --user, --user without its value, --secrets on "document", and an unknown command. Each prints
// usage on standard error and exits with 2. The help forms print usage on standard output and exit
// with 0.
TEST_F(CommandLine, BadUsageExitsWithTwoAndHelpWithZero)
{
    const std::vector<std::vector<std::string>> bad = {
        {"import"},
        {"import", "a", "b"},
        {"import", "--bogus", "a"},
        {"document", file.string()},
        {"document", file.string(), "--user"},
        {"document", file.string(), "--user", "anna", "--secrets"},
        {"frobnicate"},
    };
    for (const auto &arguments : bad) {
        const Outcome result = run(arguments);
        // The last argument names the case in a failure message.
        EXPECT_EQ(result.status, 2) << arguments.back();
        EXPECT_NE(result.err.find("Usage:"), std::string::npos) << arguments.back();
    }
    for (const char *help : {"--help", "-h", "help"}) {
        const Outcome result = run({help});
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find("pellory import FILE|-"), std::string::npos);
    }
    // wanted() is true when the arguments ask for the command line: a command or a help form. It
    // is false for no arguments and for --screenshot.
    EXPECT_TRUE(pellory::CommandLine::wanted({"import"}));
    EXPECT_TRUE(pellory::CommandLine::wanted({"--help"}));
    EXPECT_FALSE(pellory::CommandLine::wanted({}));
    EXPECT_FALSE(pellory::CommandLine::wanted({"--screenshot", "x.png"}));
}

} // namespace

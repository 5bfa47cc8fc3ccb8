// Connection profiles from the window's controller and from `pellory profile` and
// `pellory connect`: made from the imported configuration for the selected account.
#include "ClientSandbox.h"
#include "FakeNetworkManager.h"
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;
using pellory::ClientConfigurator;

namespace {

// The ID the sample configuration is encoded with. imported() sets it on the configurator before
// loading, and run() feeds it on standard input for --id-stdin.
constexpr const char *kID = "Pz8cVn1QyR5tGb6Jw2Ke";

// Returns only the permission bits of the file at path, masked with 07777, or 0 when stat fails. A
// missing file therefore fails an expectation such as 0600 instead of reading an unset struct.
mode_t modeOf(const fs::path &path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Fixture pairing a sandboxed client with a fake NetworkManager. Members are built in declaration
// order, so nm exists before networkManager reads nm.places() in its initialiser.
class Profiles : public ::testing::Test
{
protected:
    // Builds a configurator from the sandbox's services with the fake-backed connections swapped
    // in, starts it, sets the ID and loads the encoded sample. The ID must be set before
    // loadFromString, which decodes with it. A failed load is only an EXPECT, so the calling test
    // carries on with whatever was loaded.
    ClientConfigurator &imported()
    {
        auto services = client.services();
        services.networkManager = &networkManager;
        // The sandbox keeps ownership through client.main, so the returned reference stays usable
        // while the sandbox holds this configurator.
        client.main = std::make_unique<ClientConfigurator>(services);
        auto &main = *client.main;
        main.start();
        main.setStringValueID(kID);
        EXPECT_TRUE(main.loadFromString(encoded(sampleConfiguration(), kID)));
        return main;
    }

    ClientSandbox client;
    testsupport::FakeNetworkManager nm;
    vpn::NetworkManagerConnections networkManager{nm.places()};
};

TEST_F(Profiles, TheWindowWritesTheSelectedAccountsProfileForItsOwnerOnly)
{
    auto &main = imported();
    // Index 1 is the second account of the sample, marek with password pw-m, as the name and
    // script checks below expect.
    main.controls.usersTableController.setSelectionIndex(1);
    const fs::path path = client.data.path() / "chosen.ps1";
    // The fake save panel answers with this path, so the profile is written there without a person
    // choosing.
    client.panels.saveAnswer = path.string();
    main.createProfile(vpn::ProfileFormat::PowerShell);

    // The streamed errors[0] is evaluated only when the assertion fails, that is, when the list is
    // not empty.
    ASSERT_TRUE(client.alerts.errors.empty()) << client.alerts.errors[0];
    EXPECT_EQ(client.panels.proposedNames.back(), "marek-203.0.113.7.ps1");
    // Only the owner may read or write the file, since the script carries the account's password
    // as a literal.
    EXPECT_EQ(modeOf(path), 0600u);
    const std::string script = testsupport::readFile(path);
    EXPECT_NE(script.find("$password = 'pw-m'"), std::string::npos) << script;
    ASSERT_EQ(client.alerts.successes.size(), 1u);
    EXPECT_TRUE(client.alerts.successes[0].starts_with(ClientConfigurator::kProfileWritten));
    EXPECT_NE(client.alerts.successes[0].find(vpn::kProfileTravelNote), std::string::npos);
    EXPECT_NE(client.alerts.successes[0].find(path.string()), std::string::npos);
}

TEST_F(Profiles, AnEditedPasswordIsTheOneTheProfileCarries)
{
    auto &main = imported();
    // The plain password field is edited directly, and the profile text must carry this value
    // instead of the imported one.
    main.controls.userPassword.setStringValue("edited in the window");
    std::string problem;
    // profileText returns an empty optional on failure and puts the reason in problem, which the
    // assertion prints.
    const auto text = main.profileText(vpn::ProfileFormat::ManualSettings, problem);
    ASSERT_TRUE(text) << problem;
    EXPECT_NE(text->find("Password: edited in the window\n"), std::string::npos) << *text;
}

TEST_F(Profiles, NothingToMakeBeforeAnImportOrForAServiceTheFormatLacks)
{
    // A started configurator with nothing imported: createProfile reports an error and never
    // reaches the save panel.
    auto &fresh = client.start();
    fresh.createProfile(vpn::ProfileFormat::MobileConfig);
    ASSERT_EQ(client.alerts.errors.size(), 1u);
    EXPECT_NE(client.alerts.errors[0].find("Import a configuration"), std::string::npos);
    EXPECT_TRUE(client.panels.proposedNames.empty());

    auto pptpOnly = sampleConfiguration();
    // Leaves PPTP as the only active service, which the mobileconfig format lacks, so the second
    // attempt is refused with an error naming PPTP.
    pptpOnly.setAt({"settingDic", "ActiveServers"}, vpn::PlistValue::Array{"com.apple.ppp.pptp"});
    fresh.setStringValueID(kID);
    ASSERT_TRUE(fresh.loadFromString(encoded(pptpOnly, kID)));
    fresh.createProfile(vpn::ProfileFormat::MobileConfig);
    // Alerts accumulate in the sandbox, so the second refusal is entry 1.
    ASSERT_EQ(client.alerts.errors.size(), 2u);
    EXPECT_NE(client.alerts.errors[1].find("PPTP"), std::string::npos);
    EXPECT_TRUE(client.panels.proposedNames.empty()) << "nothing is offered for saving";
}

TEST_F(Profiles, WhereNetworkManagerRunsTheConnectionGoesStraightIn)
{
    auto &main = imported();
    // With the fake NetworkManager running, the keyfile goes straight into its keyfile folder and
    // is loaded; no save panel is opened.
    main.createProfile(vpn::ProfileFormat::NetworkManager);
    ASSERT_TRUE(client.alerts.errors.empty()) << client.alerts.errors[0];
    EXPECT_EQ(client.alerts.successes,
              std::vector<std::string>{ClientConfigurator::kConnectionAdded});
    const fs::path installed = fs::path(nm.keyfileFolder()) / "anna-203.0.113.7.nmconnection";
    EXPECT_NE(testsupport::readFile(installed).find("user=anna\n"), std::string::npos);
    // The fake logs each command's arguments on its own line. The exact text pins two RUNNING
    // queries followed by one load of the installed file, both their order and their count.
    EXPECT_EQ(nm.calls(), "-t -f RUNNING general\n-t -f RUNNING general\nconnection load " +
                              installed.string() + "\n");
    EXPECT_TRUE(client.panels.proposedNames.empty());
}

TEST_F(Profiles, WithoutNetworkManagerTheKeyfileIsSavedAndThePackagesNamed)
{
    // A separate fake with its own state, backing connections handed only to this configurator.
    // The fixture's networkManager is unused here.
    testsupport::FakeNetworkManager noPlugin("running", 0, false);
    vpn::NetworkManagerConnections lacking(noPlugin.places());
    auto services = client.services();
    services.networkManager = &lacking;
    ClientConfigurator main(services);
    main.start();
    main.setStringValueID(kID);
    ASSERT_TRUE(main.loadFromString(encoded(sampleConfiguration(), kID)));

    const fs::path path = client.data.path() / "anna.nmconnection";
    client.panels.saveAnswer = path.string();
    main.createProfile(vpn::ProfileFormat::NetworkManager);
    ASSERT_EQ(client.alerts.successes.size(), 1u);
    EXPECT_NE(client.alerts.successes[0].find("network-manager-l2tp"), std::string::npos);
    EXPECT_EQ(modeOf(path), 0600u);
    // The empty log shows the keyfile was saved to the chosen path without any command run through
    // the fake.
    EXPECT_EQ(noPlugin.calls(), "");
}

// Result of one command-line run. status holds -1 until run assigns the exit code; out and err
// hold what each stream received.
struct Outcome
{
    int status = -1;
    std::string out, err;
};

// Command-line fixture reusing Profiles' sandbox and fake NetworkManager, with the encoded sample
// written to a file that each command reads.
class ProfileCommands : public Profiles
{
protected:
    // Runs after Profiles' members are constructed, so client.data.path() is already the sandbox's
    // data folder.
    void SetUp() override
    {
        file = client.data.path() / "config.txt";
        testsupport::writeFile(file, encoded(sampleConfiguration(), kID));
    }

    // Runs the command line with standard input holding only the ID and a newline, both output
    // streams captured, and the fixture's fake-backed connections.
    Outcome run(const std::vector<std::string> &arguments)
    {
        std::istringstream in(std::string(kID) + "\n");
        std::ostringstream out, err;
        Outcome result;
        result.status =
            pellory::CommandLine::run(arguments, in, out, err, client.data.str(), &networkManager);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    fs::path file;
};

TEST_F(ProfileCommands, ProfileWritesTheFileOrStandardOutputAndSaysHowItTravels)
{
    const fs::path path = client.data.path() / "marek.txt";
    // With -o and a path, the file is written and only its path goes to standard output. The
    // travel note goes to standard error, so the output stays just the path.
    const auto written = run({"profile", file.string(), "--format", "text", "--user", "marek", "-o",
                              path.string(), "--id-stdin"});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, path.string() + "\n");
    EXPECT_EQ(written.err, std::string(vpn::kProfileTravelNote) + "\n");
    EXPECT_EQ(modeOf(path), 0600u);

    const auto printed = run(
        {"profile", file.string(), "--format", "text", "--user", "marek", "-o", "-", "--id-stdin"});
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, testsupport::readFile(path));
    EXPECT_NE(printed.out.find("Username: marek\nPassword: pw-m\n"), std::string::npos);
}

TEST_F(ProfileCommands, MistakesAreRefusedWithTheirReason)
{
    // One refused command line: its arguments, the expected exit status and a piece of the
    // expected error text.
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        const char *said;
    };
    const std::string f = file.string();
    // Status 2 marks a malformed command line: a missing option, an unknown format or a stray
    // argument. Status 1 marks a well-formed request that fails, here an unknown account. The
    // unknown-format case must list the accepted format names.
    const Case cases[]{
        {{"profile", f, "--user", "anna", "--id-stdin"}, 2, "--format"},
        {{"profile", f, "--format", "zip", "--user", "anna", "--id-stdin"},
         2,
         "mobileconfig, nmconnection, ps1, text"},
        {{"profile", f, "--format", "ps1", "--id-stdin"}, 2, "--user"},
        {{"connect", f, "--id-stdin"}, 2, "--user"},
        {{"connect", f, "--user", "anna", "-o", "x", "--id-stdin"}, 2, "Unexpected argument"},
        {{"profile", f, "--format", "ps1", "--user", "nobody", "--id-stdin"},
         1,
         "no account named \"nobody\""},
    };
    for (const auto &test : cases) {
        const auto outcome = run(test.arguments);
        EXPECT_EQ(outcome.status, test.status) << test.arguments[1];
        EXPECT_NE(outcome.err.find(test.said), std::string::npos) << outcome.err;
        // A refused command writes nothing to standard output; the reason goes only to standard
        // error.
        EXPECT_EQ(outcome.out, "");
    }
}

TEST_F(ProfileCommands, ConnectAddsTheAccountToNetworkManager)
{
    const auto added = run({"connect", file.string(), "--user", "marek", "--id-stdin"});
    ASSERT_EQ(added.status, 0) << added.err;
    // connect prints the kConnectionAdded text and installs a keyfile named user-address in the
    // fake's folder, with the password in its vpn-secrets section.
    EXPECT_EQ(added.out, std::string(ClientConfigurator::kConnectionAdded) + "\n");
    const std::string keyfile =
        testsupport::readFile(fs::path(nm.keyfileFolder()) / "marek-203.0.113.7.nmconnection");
    EXPECT_NE(keyfile.find("[vpn-secrets]\npassword=pw-m\n"), std::string::npos) << keyfile;

    // A fake reporting asleep: connect then exits with status 1 and says NetworkManager is not
    // running.
    testsupport::FakeNetworkManager stopped("asleep");
    vpn::NetworkManagerConnections asleep(stopped.places());
    // This call bypasses run() so that it can pass the asleep connections, and it needs its own
    // input stream holding the ID.
    std::istringstream in(std::string(kID) + "\n");
    std::ostringstream out, err;
    EXPECT_EQ(pellory::CommandLine::run({"connect", file.string(), "--user", "marek", "--id-stdin"},
                                        in, out, err, client.data.str(), &asleep),
              1);
    EXPECT_NE(err.str().find("not running"), std::string::npos) << err.str();
}

} // namespace

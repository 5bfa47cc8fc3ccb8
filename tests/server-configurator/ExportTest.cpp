/*
 * Exercises exporting client configurations as text files and mail, and importing them back. The
 * ClientConfiguration fixture starts from a server saved through the window. It gives that server
 * a configurator ID and a public address and makes an empty output folder. Each test answers the
 * save, open or directory panel through the sandbox, triggers an action on ServerConfigurator, and
 * decodes the written text with ClientConfigurationText::decode under the same ID. Import tests
 * check that a wrong, damaged or crafted file leaves the installed files, the window and the
 * keychain secret as they were, with no staging file left in the work directory.
 */
#include "ClientConfigurationText.h"
#include "ConfiguratorSandbox.h"

#include "PropertyList.h"

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;
using tarnwick::ServerConfigurator;
using testsupport::readFile;

namespace {

/// A server configured and saved through the window, with an ID.
class ClientConfiguration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT in SetUp stops the test when the saved server raised an error, so no test runs on
        // a server that failed to save.
        main = &sandbox.makeSavedServer();
        ASSERT_TRUE(sandbox.alerts.errors.empty());
        // The ID is the key the export is written under. Decoding succeeds only with this same
        // string; another ID gives no dictionary.
        main->setStringValueID("the-configurator-id");
        main->setIpPublicAddress("203.0.113.7");
        // Each test writes into this folder, so checks such as is_empty show that a refused or
        // cancelled action wrote nothing.
        out = sandbox.root.path() / "out";
        fs::create_directories(out);
    }

    /// What a client with `id` reads from the text; nothing when it cannot.
    std::optional<vpn::PlistValue> decode(const std::string &text, const std::string &id)
    {
        // Returns nullopt when the text cannot be read under id, so callers test the optional
        // before using it.
        return vpn::ClientConfigurationText::decode(text, id);
    }

    std::vector<std::string> users(const vpn::PlistValue &configuration)
    {
        std::vector<std::string> names;
        // Reads the User name of each entry of usersArray in order, so the expected vectors also
        // fix the order of the accounts.
        for (const auto &account : *configuration.find("usersArray")->asArray())
            names.push_back(*account.find("User")->asString());
        return names;
    }

    void expectNothingStaged()
    {
        // These names are the files an install prepares in the sandbox work directory; finding
        // none of them shows the action left nothing there.
        for (const char *name : {"com.apple.RemoteAccessServers.plist", "users.plist",
                                 "chap-secrets", "copy_file_perm.sh", "checkCopy"})
            EXPECT_FALSE(fs::exists(sandbox.workDir() / name)) << name;
    }

    ConfiguratorSandbox sandbox;
    ServerConfigurator *main = nullptr;
    fs::path out;
};

TEST_F(ClientConfiguration, FileForAllUsersCarriesTheInstalledConfiguration)
{
    // Unsaved edits are not exported; the window shows the installed secret again.
    main->setSharedSecretValue("edited, not saved");
    main->controls.usersTableController.add();
    // The panel answer has no .txt; configFilePath appends it, which is why the file read back is
    // clients.txt.
    sandbox.panels.saveAnswer = (out / "clients").string();
    main->saveConfigFileForAllUsers();

    const std::string text = readFile(out / "clients.txt");
    // The text is framed by a leading + and a trailing -, the markers that decode looks for.
    ASSERT_TRUE(text.starts_with("+") && text.ends_with("-")) << text.substr(0, 20);
    const auto configuration = decode(text, "the-configurator-id");
    ASSERT_TRUE(configuration);
    EXPECT_EQ(users(*configuration), (std::vector<std::string>{"anna", "marek"}));
    EXPECT_EQ(*configuration->find("sharedSecret")->asString(), "installed secret");
    EXPECT_EQ(*configuration->find("ipPublicAddress")->asString(), "203.0.113.7");
    EXPECT_EQ(
        *configuration
             ->at({"settingDic", "Servers", "com.apple.ppp.l2tp", "IPv4", "DestAddressRanges"})
             ->asArray(),
        (vpn::PlistValue::Array{"10.8.0.10", "10.8.0.60"}));
    EXPECT_EQ(main->sharedSecretValue(), "installed secret");
    // Decoding under another ID must give either nothing or a value that is not a dictionary, so
    // the configuration is readable only with the ID it was written under.
    EXPECT_FALSE(decode(text, "another-id").has_value() &&
                 decode(text, "another-id")->isDictionary());
    expectNothingStaged();
}

TEST_F(ClientConfiguration, MailAndFileHoldTheSameTextForTheSelectedUser)
{
    // Row 1 is marek, and both the file and the mail are for that one account.
    main->controls.usersTableController.setSelectionIndex(1);
    sandbox.panels.saveAnswer = (out / "marek.txt").string();
    main->saveConfigFileForSelectedUser();
    main->sendConfigFileForSelectedUser();

    ASSERT_EQ(sandbox.workspace.opened.size(), 1u);
    const std::string url = sandbox.workspace.opened[0];
    // The whole body is escaped: a mail program reads a raw "+" as a blank.
    const std::string start = "mailto:?&subject=Tarnwick&body=";
    // The leading + of the text appears in the mail body as %2B.
    ASSERT_TRUE(url.starts_with(start + "%2B")) << url.substr(0, 40);
    const std::string body = url.substr(start.size());
    // Apart from that escape, the body holds only hex digits, the - marker and percent signs.
    EXPECT_EQ(body.find_first_not_of("0123456789ABCDEF-%"), std::string::npos) << body;
    EXPECT_TRUE(body.ends_with("-"));
    const std::string file = readFile(out / "marek.txt");
    // Replacing the file's leading + with %2B must give the mail body exactly, so both carry one
    // text.
    EXPECT_EQ("%2B" + file.substr(1), body);
    // The three-character %2B is turned back into + to get the file form before decoding.
    const auto fromMail = decode("+" + body.substr(3), "the-configurator-id");
    const auto fromFile = decode(file, "the-configurator-id");
    ASSERT_TRUE(fromMail && fromFile);
    EXPECT_EQ(*fromMail, *fromFile);
    EXPECT_EQ(users(*fromFile), (std::vector<std::string>{"marek"}));
}

TEST_F(ClientConfiguration, NoExportWithoutAnAddressForTheClients)
{
    // An empty public address with no serverName setting leaves the clients no address, so all
    // five actions below must refuse.
    main->setIpPublicAddress("");
    main->controls.usersTableController.setSelectionIndex(0);
    sandbox.panels.saveAnswer = (out / "clients").string();
    sandbox.panels.directoryAnswer = out.string();
    // Each action is paired with a name so a failure reports which one gave the wrong error count
    // or message.
    const std::vector<std::pair<const char *, std::function<void()>>> actions = {
        {"file for all", [&] { main->saveConfigFileForAllUsers(); }},
        {"file for the selected", [&] { main->saveConfigFileForSelectedUser(); }},
        {"file for each", [&] { main->saveConfigFileForEachUser(); }},
        {"mail for all", [&] { main->sendConfigFileForAllUsers(); }},
        {"mail for the selected", [&] { main->sendConfigFileForSelectedUser(); }},
    };
    for (const auto &[name, action] : actions) {
        sandbox.alerts.errors.clear();
        action();
        ASSERT_EQ(sandbox.alerts.errors.size(), 1u) << name;
        EXPECT_EQ(sandbox.alerts.errors[0],
                  std::string("No client configuration was exported.\nTarnwick knows no address "
                              "at which the clients reach this server: no public address was "
                              "found for it. Give the server's name or address in Server name "
                              "(the setting serverName of tarnwick.ini; tarnwick set "
                              "--server-name NAME), or on the command line with tarnwick export "
                              "--server ADDRESS."))
            << name;
    }
    // None of the five actions wrote a file or opened a mail.
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_TRUE(sandbox.workspace.opened.empty());
    std::string problem;
    // clientProfileForSelectedUser returns false and fills problem with a message that names the
    // serverName setting.
    EXPECT_FALSE(main->clientProfileForSelectedUser(vpn::ProfileFormat::ManualSettings, problem));
    EXPECT_NE(problem.find("serverName"), std::string::npos) << problem;

    // The setting names the server, whether or not a public address is found.
    sandbox.defaults.setString("serverName", "vpn.example.org");
    // Once serverName is set it wins: the exported ipPublicAddress is the setting both when no
    // address is found and when one is.
    for (const char *found : {"", "203.0.113.7"}) {
        main->setIpPublicAddress(found);
        sandbox.alerts.errors.clear();
        main->saveConfigFileForAllUsers();
        EXPECT_TRUE(sandbox.alerts.errors.empty()) << sandbox.alerts.errors[0];
        const auto configuration = decode(readFile(out / "clients.txt"), "the-configurator-id");
        ASSERT_TRUE(configuration);
        EXPECT_EQ(*configuration->find("ipPublicAddress")->asString(), "vpn.example.org");
    }
}

TEST_F(ClientConfiguration, MailThatCannotOpenSaysSo)
{
    // With the workspace refusing the URL, one open is still attempted, exactly one error reports
    // the failure, and nothing is staged.
    sandbox.workspace.succeeds = false;
    main->sendConfigFileForAllUsers();
    ASSERT_EQ(sandbox.workspace.opened.size(), 1u);
    ASSERT_EQ(sandbox.alerts.errors.size(), 1u);
    EXPECT_TRUE(sandbox.alerts.errors[0].starts_with("No mail message could be opened"));
    expectNothingStaged();
}

TEST_F(ClientConfiguration, SelectedUserWithoutAnInstalledRowExportsNothing)
{
    auto &table = main->controls.usersTableController;
    sandbox.panels.saveAnswer = (out / "none.txt").string();
    // Row -1 is no selection and row 2 is a row added but never saved. Neither has an installed
    // account, so both the file and the mail are refused.
    for (int row : {-1, 2}) {
        if (row == 2)
            table.add(); // an unsaved third row
        table.setSelectionIndex(row);
        sandbox.alerts.errors.clear();
        main->saveConfigFileForSelectedUser();
        main->sendConfigFileForSelectedUser();
        EXPECT_FALSE(fs::exists(out / "none.txt")) << row;
        EXPECT_TRUE(sandbox.workspace.opened.empty()) << row;
        // Two errors for each row: one from the file save and one from the mail.
        EXPECT_EQ(sandbox.alerts.errors.size(), 2u) << row;
    }
    expectNothingStaged();
}

TEST_F(ClientConfiguration, EachUserGetsAFileInADatedFolder)
{
    // TZ is set to UTC so the folder name follows the fixed time whatever the machine's zone; it
    // is unset again at the end.
    sandbox.now = 1336132800; // 2012-05-04 12:00 UTC
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    sandbox.panels.directoryAnswer = out.string();
    main->saveConfigFileForEachUser();
    EXPECT_EQ(sandbox.panels.directoryTitles.back(), "Save to Directory");
    // The folder is named after the date of sandbox.now. It holds one file per account, named
    // after the user, and each file decodes to that account alone.
    const fs::path dated = out / "2012-05-04";
    ASSERT_TRUE(fs::is_directory(dated));
    for (const char *user : {"anna", "marek"}) {
        const auto configuration =
            decode(readFile(dated / (std::string(user) + ".txt")), "the-configurator-id");
        ASSERT_TRUE(configuration) << user;
        EXPECT_EQ(users(*configuration), (std::vector<std::string>{user}));
    }
    ::unsetenv("TZ");
    ::tzset();
}

TEST_F(ClientConfiguration, ProposedNameFollowsTheSystemVersion)
{
    sandbox.now = 1336132800;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The system version file is rewritten before each save. The reset panel answer makes the
    // dialog count as cancelled, so only the proposed name is recorded: the date and Tarnwick for
    // 10.7, and nothing for 10.5 or 10.10.
    for (auto [version, proposed] :
         {std::pair{"10.7", "2012-05-04-Tarnwick"}, {"10.5", ""}, {"10.10", ""}}) {
        sandbox.install("/System/Library/CoreServices/SystemVersion.plist",
                        std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>"
                                    "ProductVersion</key><string>") +
                            version + "</string></dict></plist>");
        sandbox.panels.saveAnswer.reset();
        main->saveConfigFileForAllUsers();
        EXPECT_EQ(sandbox.panels.proposedNames.back(), proposed) << version;
    }
    ::unsetenv("TZ");
    ::tzset();
}

TEST(ConfigFilePath, TxtEndsTheNameOnce)
{
    // The .txt suffix is matched case-sensitively and only at the end of the last path component.
    // A doubled .txt collapses to one, .TXT gets .txt added, and a folder named .txt is left
    // alone.
    for (auto [chosen, written] : {std::pair{"/d/name", "/d/name.txt"},
                                   {"/d/name.txt", "/d/name.txt"},
                                   {"/d/name.txt.txt", "/d/name.txt"},
                                   {"/d/name.TXT", "/d/name.TXT.txt"},
                                   {"/d/dir.txt/name", "/d/dir.txt/name.txt"}})
        EXPECT_EQ(ServerConfigurator::configFilePath(chosen), written) << chosen;
}

TEST_F(ClientConfiguration, ImportWithTheSameIDRestoresTheServer)
{
    // The export is taken before the server changes, so the file holds the state the import must
    // restore.
    sandbox.panels.saveAnswer = (out / "all").string();
    main->saveConfigFileForAllUsers();
    const std::string installedSettings =
        readFile(sandbox.system(ServerConfigurator::kRemoteAccessFile));

    // The server then changes; the import puts the exported state back.
    main->controls.usersTableController.removeAll();
    main->controls.service(vpn::keys::kL2tpService).firstAddress.setStringValue("10.9.9.9");
    main->setSharedSecretValue("changed");
    main->saveParam();

    sandbox.panels.openAnswer = (out / "all.txt").string();
    main->loadFromFile();
    EXPECT_TRUE(sandbox.alerts.errors.empty());
    EXPECT_EQ(readFile(sandbox.system(ServerConfigurator::kRemoteAccessFile)), installedSettings);
    // chap-secrets is rewritten from the imported accounts, one quoted name and password per line.
    EXPECT_EQ(readFile(sandbox.system(ServerConfigurator::kChapSecretsFile)),
              "\"anna\" * \"pw-a\" * \n\"marek\" * \"pw-m\" * \n");
    EXPECT_EQ(main->getPasswordKeychain(), "installed secret");
    EXPECT_EQ(main->controls.usersTableController.count(), 2u);
    EXPECT_EQ(main->controls.service(vpn::keys::kL2tpService).firstAddress.stringValue(),
              "10.8.0.10");
    expectNothingStaged();
}

TEST_F(ClientConfiguration, ImportReadsAConfigurationWrappedByAMailProgram)
{
    sandbox.panels.saveAnswer = (out / "all").string();
    main->saveConfigFileForAllUsers();
    const std::string text = readFile(out / "all.txt");
    // As a mail arrives: lines of 76 characters ending in CR LF, indented when pasted
    // back, with a greeting before and a signature after.
    std::string mail = "Hello,\r\nyour VPN settings:\r\n\r\n";
    // The text is cut into 76-character lines, each indented by four spaces and ended with CR LF,
    // between a greeting and a signature; import must still find the configuration in it.
    for (size_t at = 0; at < text.size(); at += 76)
        mail += "    " + text.substr(at, 76) + "\r\n";
    mail += "\r\nRegards\r\n";
    testsupport::writeFile(out / "mail.txt", mail);

    main->controls.usersTableController.removeAll();
    main->setSharedSecretValue("changed");
    main->saveParam();
    sandbox.panels.openAnswer = (out / "mail.txt").string();
    main->loadFromFile();
    EXPECT_TRUE(sandbox.alerts.errors.empty());
    EXPECT_EQ(main->controls.usersTableController.count(), 2u);
    EXPECT_EQ(main->getPasswordKeychain(), "installed secret");
}

TEST_F(ClientConfiguration, ImportOfAWrongOrDamagedFileChangesNothing)
{
    sandbox.panels.saveAnswer = (out / "all").string();
    main->saveConfigFileForAllUsers();
    const std::string good = readFile(out / "all.txt");
    const std::string settings = readFile(sandbox.system(ServerConfigurator::kRemoteAccessFile));

    // Each file fails in one way: written under another ID, no markers, half a text, an empty
    // payload between the markers, characters that are not hex, and a text longer than
    // kMaxTextSize.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"wrong id", good},
        {"no markers", "just some text"},
        {"cut short", good.substr(0, good.size() / 2) + "-"},
        {"empty payload", "+-"},
        {"not hex", "+ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ-"},
        // Longer than any configuration: refused before it is decoded.
        {"hostile size", good + std::string(vpn::ClientConfigurationText::kMaxTextSize, ' ')},
    };
    for (const auto &[name, content] : files) {
        testsupport::writeFile(out / "bad.txt", content);
        // Only the wrong-id case changes the window's ID; the others keep the ID the file was
        // written under, so their failure comes from the content.
        main->setStringValueID(name == "wrong id" ? "another-id" : "the-configurator-id");
        // This unsaved window edit must survive the failed import, which shows the window is left
        // alone as well as the installed files.
        main->controls.service(vpn::keys::kL2tpService).firstAddress.setStringValue("window edit");
        sandbox.alerts.errors.clear();
        sandbox.panels.openAnswer = (out / "bad.txt").string();
        main->loadFromFile();
        ASSERT_EQ(sandbox.alerts.errors.size(), 1u) << name;
        // Every kind of failure gives this same single message.
        EXPECT_EQ(sandbox.alerts.errors[0], "ID Tarnwick is not correct") << name;
        EXPECT_EQ(readFile(sandbox.system(ServerConfigurator::kRemoteAccessFile)), settings);
        EXPECT_EQ(main->controls.service(vpn::keys::kL2tpService).firstAddress.stringValue(),
                  "window edit");
        EXPECT_EQ(main->getPasswordKeychain(), "installed secret");
    }
}

TEST_F(ClientConfiguration, ImportedSettingsThatCouldForgeTheLogAreNotInstalled)
{
    const std::string settingsBefore =
        readFile(sandbox.system(ServerConfigurator::kRemoteAccessFile));
    // The installed settings are parsed once and each edit works on a copy, so one case never
    // carries into the next.
    const auto installed = vpn::PropertyList::read(settingsBefore);
    ASSERT_TRUE(installed);
    const vpn::PlistValue accounts = vpn::PlistValue::Array{
        vpn::PlistValue::Dictionary{{"User", "mallory"}, {"Password", "pw"}}};
    const std::vector<std::pair<const char *, std::function<void(vpn::PlistValue &)>>> edits = {
        {"line feed in a service name",
         [](vpn::PlistValue &v) {
             v.setAt({"ActiveServers"},
                     vpn::PlistValue::Array{"x\nThu Jan  1 00:00:00 1970 : forged"});
         }},
        {"unknown service",
         [](vpn::PlistValue &v) {
             v.setAt({"ActiveServers"}, vpn::PlistValue::Array{"com.example.other"});
         }},
        {"escape codes in a text",
         [](vpn::PlistValue &v) {
             v.setAt({"Servers", "com.apple.ppp.l2tp", "PPP", "Logfile"}, "\x1b[2J/tmp/log");
         }},
    };
    for (const auto &[name, edit] : edits) {
        vpn::PlistValue settings = *installed;
        edit(settings);
        // importedSettingsProblem must name a problem for each edited copy, while the unedited
        // settings give none.
        EXPECT_FALSE(ServerConfigurator::importedSettingsProblem(settings).empty()) << name;
        // clientConfigurationText writes the edited settings into an export file, so the refusal
        // checked below comes from loadFromFile.
        const auto text = main->clientConfigurationText(accounts, settings);
        ASSERT_TRUE(text) << name;
        testsupport::writeFile(out / "hostile.txt", *text);
        sandbox.alerts.errors.clear();
        sandbox.panels.openAnswer = (out / "hostile.txt").string();
        main->loadFromFile();
        ASSERT_EQ(sandbox.alerts.errors.size(), 1u) << name;
        EXPECT_NE(sandbox.alerts.errors[0].find("was not installed"), std::string::npos) << name;
        EXPECT_EQ(readFile(sandbox.system(ServerConfigurator::kRemoteAccessFile)), settingsBefore);
        EXPECT_EQ(main->getPasswordKeychain(), "installed secret");
    }
    EXPECT_TRUE(ServerConfigurator::importedSettingsProblem(*installed).empty());
}

TEST_F(ClientConfiguration, ImportedAccountsThePppDaemonWouldMisreadAreNotInstalled)
{
    // Joins the three installed files with a separator so that one comparison covers all of them.
    const auto installedFiles = [this] {
        std::string files;
        for (const char *path :
             {ServerConfigurator::kRemoteAccessFile, ServerConfigurator::kUsersFile,
              ServerConfigurator::kChapSecretsFile})
            files += readFile(sandbox.system(path)) + "\n--\n";
        return files;
    };
    const std::string before = installedFiles();
    const auto settings =
        vpn::PropertyList::read(readFile(sandbox.system(ServerConfigurator::kRemoteAccessFile)));
    ASSERT_TRUE(settings);
    struct Case
    {
        const char *user;
        const char *password;
        const char *reason;
    };
    const Case cases[] = {
        {"mallory", "@/etc/shadow",
         "The account \"mallory\" cannot be saved: its password "
         "starts with \"@\""},
        {"*", "pw", "The account \"*\" cannot be saved: its name is \"*\""},
    };
    for (const Case &c : cases) {
        // A good account first: one bad account refuses the whole file.
        const vpn::PlistValue accounts = vpn::PlistValue::Array{
            vpn::PlistValue::Dictionary{{"User", "anna"}, {"Password", "pw-anna"}},
            vpn::PlistValue::Dictionary{{"User", c.user}, {"Password", c.password}}};
        // The accounts are written with the installed settings, so only the accounts can cause the
        // refusal.
        const auto text = main->clientConfigurationText(accounts, *settings);
        ASSERT_TRUE(text) << c.user;
        testsupport::writeFile(out / "hostile.txt", *text);
        sandbox.alerts.errors.clear();
        sandbox.panels.openAnswer = (out / "hostile.txt").string();
        main->loadFromFile();
        ASSERT_EQ(sandbox.alerts.errors.size(), 1u) << c.user;
        EXPECT_NE(sandbox.alerts.errors[0].find("The configuration was not installed."),
                  std::string::npos);
        EXPECT_NE(sandbox.alerts.errors[0].find(c.reason), std::string::npos)
            << sandbox.alerts.errors[0];
        // The message names the account and the reason but must not contain the password.
        EXPECT_EQ(sandbox.alerts.errors[0].find("/etc/shadow"), std::string::npos)
            << "a password is never shown";
        EXPECT_EQ(installedFiles(), before) << c.user;
        EXPECT_EQ(main->getPasswordKeychain(), "installed secret");
        expectNothingStaged();
    }
}

TEST_F(ClientConfiguration, ThePerUserExportSaysHowFarItHasCome)
{
    std::vector<std::pair<size_t, size_t>> reports;
    // The handler records each (done, total) pair; for two accounts the first report is (0, 2) and
    // the last is (2, 2).
    main->setProgressHandler(
        [&reports](size_t done, size_t total) { reports.emplace_back(done, total); });
    sandbox.panels.directoryAnswer = out.string();
    main->saveConfigFileForEachUser();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front(), std::make_pair(size_t(0), size_t(2)));
    EXPECT_EQ(reports.back(), std::make_pair(size_t(2), size_t(2)));
}

TEST_F(ClientConfiguration, CancelledDialogsDoNothing)
{
    // No panel answer is set, so each dialog counts as cancelled; nothing may be written and no
    // error shown.
    main->saveConfigFileForAllUsers();
    main->saveConfigFileForEachUser();
    main->loadFromFile();
    EXPECT_TRUE(sandbox.alerts.errors.empty());
    EXPECT_TRUE(fs::is_empty(out));
}

} // namespace

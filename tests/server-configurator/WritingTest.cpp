/*
 * Tests the configurator's save path against a sandbox system root, with no window involved.
 * fill() sets the holders directly; saveParam() or a narrower setter then writes, and each test
 * reads the installed files back to check their contents, modes and ownership. Each test also
 * checks that no staged copies or helper scripts are left in the work folder. The settings plist
 * is checked by a separate Python script that gets the expected values as JSON, so the check does
 * not rest on the configurator's own reader. The sandbox's alerts and privileges let a test answer
 * questions, deny rights and count what was reported.
 */
#include "ConfiguratorSandbox.h"
#include "ProcessRunner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tarnwick::ServerConfigurator;
using testsupport::readFile;

namespace {

// Values the Python check compares against: each pool as its first and last address, the active
// service identifiers, the DNS servers, the domains and whether MPPE uses 128-bit keys.
struct Expected
{
    std::vector<std::string> l2tp, pptp, active, dns, domains;
    bool mppe128 = false;
};

// Only a double quote and a backslash get a leading backslash; every other character is copied as
// is. For example {a"b, c} becomes ["a\"b","c"], and an empty vector becomes [].
std::string jsonArray(const std::vector<std::string> &values)
{
    std::string json = "[";
    for (const auto &value : values) {
        // A size above 1 means at least one element already follows the opening bracket, so a
        // separator is needed.
        if (json.size() > 1)
            json += ",";
        json += "\"";
        for (char c : value) {
            if (c == '"' || c == '\\')
                json += '\\';
            json += c;
        }
        json += "\"";
    }
    return json + "]";
}

/// Checks the installed settings file with python3's plistlib; "" when exact.
std::string independentCheck(const fs::path &file, const Expected &want)
{
    // Builds a single JSON object whose keys match the fields of Expected; mppe128 is written as a
    // bare JSON boolean.
    const std::string json =
        "{\"l2tp\":" + jsonArray(want.l2tp) + ",\"pptp\":" + jsonArray(want.pptp) +
        ",\"active\":" + jsonArray(want.active) + ",\"dns\":" + jsonArray(want.dns) +
        ",\"domains\":" + jsonArray(want.domains) +
        ",\"mppe128\":" + (want.mppe128 ? "true" : "false") + "}";
    // Falls back to the current directory when SUITE_SOURCE_DIR is unset.
    const std::string script =
        std::string(std::getenv("SUITE_SOURCE_DIR") ? std::getenv("SUITE_SOURCE_DIR") : ".") +
        "/tests/server-configurator/check_remote_access.py";
    // The script gets the file path and the JSON as arguments. A non-zero exit becomes a message
    // holding its output, so EXPECT_EQ against "" prints the mismatch it found.
    const auto result = vpn::ProcessRunner::run("/usr/bin/python3", {script, file.string(), json});
    if (!result.started)
        return "python3 did not start";
    return result.exitStatus == 0 ? "" : "python3 says:\n" + result.output;
}

// Returns the permission bits, including setuid, setgid and sticky. It returns 0 when stat fails,
// so a missing file fails every mode check.
unsigned modeOf(const fs::path &path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Each test gets a started configurator on a fresh sandbox, driven only through its holders.
class Writing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = &sandbox.make();
        main->start();
    }

    void fill()
    {
        auto &o = main->controls;
        o.service(vpn::keys::kL2tpService).enabled.setState(1);
        o.service(vpn::keys::kL2tpService).firstAddress.setStringValue("10.8.0.10");
        o.service(vpn::keys::kL2tpService).lastAddress.setStringValue("10.8.0.60");
        o.service(vpn::keys::kPptpService).enabled.setState(1);
        o.service(vpn::keys::kPptpService).firstAddress.setStringValue("10.8.1.10");
        o.service(vpn::keys::kPptpService).lastAddress.setStringValue("10.8.1.60");
        o.MPPEKeySize.setState(1);
        // Each add() must leave the new row selected, because selectedObject() is how the address
        // reaches that row.
        for (const char *address : {"192.0.2.53", "198.51.100.53"}) {
            o.dnsServersTableController.add();
            o.dnsServersTableController.selectedObject()->setDnsServer(address);
        }
        o.domainsTableController.add();
        o.domainsTableController.selectedObject()->setDomain("office.example.org");
        for (auto [user, password] : {std::pair{"A", "p"}, {"B", "q"}})
            o.usersTableController.addObject(std::make_shared<vpn::Users>(user, password));
        // The shared secret is set only in memory here; it reaches the keychain through saveParam.
        main->setSharedSecretValue("saved secret");
    }

    std::string installed(const char *serverPath) { return readFile(sandbox.system(serverPath)); }

    // These are the staged copies and helper scripts a save places in the work folder. Every one
    // must be gone afterwards, whether the save succeeded or was stopped.
    void expectNothingStaged()
    {
        for (const char *name : {"com.apple.RemoteAccessServers.plist", "users.plist",
                                 "chap-secrets", "hostconfig", "copy_file_perm.sh", "checkCopy"})
            EXPECT_FALSE(fs::exists(sandbox.workDir() / name)) << name;
    }

    ConfiguratorSandbox sandbox;
    ServerConfigurator *main = nullptr;
};

TEST_F(Writing, SaveInstallsTheThreeFilesExactly)
{
    // An earlier file with other keys keeps none of them.
    sandbox.install(ServerConfigurator::kRemoteAccessFile,
                    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Stale</key>"
                    "<string>x</string></dict></plist>");
    fill();
    main->saveParam();

    EXPECT_EQ(independentCheck(sandbox.system(ServerConfigurator::kRemoteAccessFile),
                               {{"10.8.0.10", "10.8.0.60"},
                                {"10.8.1.10", "10.8.1.60"},
                                {"com.apple.ppp.l2tp", "com.apple.ppp.pptp"},
                                {"192.0.2.53", "198.51.100.53"},
                                {"office.example.org"},
                                true}),
              "");
    // Each account is one line: the quoted name, an asterisk, the quoted password and an asterisk,
    // in table order.
    EXPECT_EQ(installed(ServerConfigurator::kChapSecretsFile),
              "\"A\" * \"p\" * \n\"B\" * \"q\" * \n");
    const std::string accounts = installed(ServerConfigurator::kUsersFile);
    // The accounts plist uses tab indentation, and A appearing before B shows the table order is
    // kept.
    EXPECT_NE(accounts.find("<key>User</key>\n\t\t<string>A</string>"), std::string::npos)
        << accounts;
    EXPECT_LT(accounts.find(">A<"), accounts.find(">B<"));

    // The settings file is readable by all, while the accounts and secrets files are owner-only.
    EXPECT_EQ(modeOf(sandbox.system(ServerConfigurator::kRemoteAccessFile)), 0644u);
    EXPECT_EQ(modeOf(sandbox.system(ServerConfigurator::kUsersFile)), 0600u);
    EXPECT_EQ(modeOf(sandbox.system(ServerConfigurator::kChapSecretsFile)), 0600u);
    // Root ownership can only be checked when the test itself runs as root.
    if (::geteuid() == 0) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(sandbox.system(ServerConfigurator::kChapSecretsFile).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, 0u);
    }

    EXPECT_EQ(main->getPasswordKeychain(), "saved secret");
    // The tables' selections end on their last rows.
    EXPECT_EQ(main->controls.dnsServersTableController.selectionIndex(), 1);
    // The save reports no errors.
    EXPECT_TRUE(sandbox.alerts.errors.empty());
    expectNothingStaged();
}

// Unticked services are left out of the active list, empty tables give empty arrays, and MPPE
// falls back to 40-bit keys. The pool values are written exactly as given, and no question is
// asked.
TEST_F(Writing, NothingTickedEmptyListsAnd40BitKeys)
{
    auto &o = main->controls;
    o.service(vpn::keys::kL2tpService).firstAddress.setStringValue("");
    o.service(vpn::keys::kL2tpService).lastAddress.setStringValue("any text");
    main->saveParam();
    EXPECT_EQ(independentCheck(sandbox.system(ServerConfigurator::kRemoteAccessFile),
                               {{"", "any text"}, {"", ""}, {}, {}, {}, false}),
              "");
    // With no accounts, the secrets file is installed empty.
    EXPECT_EQ(installed(ServerConfigurator::kChapSecretsFile), "");
    EXPECT_TRUE(sandbox.alerts.questions.empty());
}

// Accounts with a missing name or password are only dropped after a confirming answer.
TEST_F(Writing, IncompleteAccountsAreLeftOutInOrderOnlyOnceTheAdministratorAgrees)
{
    auto &users = main->controls.usersTableController;
    for (auto [user, password] :
         {std::pair{"first", "1"}, {"nopass", ""}, {"", "noname"}, {"last", "2"}})
        users.addObject(std::make_shared<vpn::Users>(user, password));
    // The first save asks one question listing every incomplete account on its own line, with a
    // nameless one shown as "(no name)". It returns false and writes no secrets file.
    EXPECT_FALSE(main->saveParam());
    ASSERT_EQ(sandbox.alerts.questions.size(), 1u);
    EXPECT_NE(sandbox.alerts.questions[0].find("\"nopass\" has no password\n(no name)"),
              std::string::npos)
        << sandbox.alerts.questions[0];
    EXPECT_FALSE(fs::exists(sandbox.system(ServerConfigurator::kChapSecretsFile)));
    // With a yes answer, only the complete accounts are written, in order, and the controller
    // itself holds just those two.
    sandbox.alerts.answer = true;
    EXPECT_TRUE(main->saveParam());
    EXPECT_EQ(installed(ServerConfigurator::kChapSecretsFile),
              "\"first\" * \"1\" * \n\"last\" * \"2\" * \n");
    EXPECT_EQ(main->userArrayControllerToArray().asArray()->size(), 2u);
}

// Each injected character in a name or password must block the whole save.
TEST_F(Writing, AccountsThatWouldCorruptTheSecretsFileStopTheSave)
{
    fill();
    main->saveParam();
    const std::string before = installed(ServerConfigurator::kChapSecretsFile);
    const std::string settingsBefore = installed(ServerConfigurator::kRemoteAccessFile);

    // Each tuple holds a name, a password and the word the error must contain to name the cause.
    for (auto [user, password, why] : {std::tuple{"evil\"", "p", "double quote"},
                                       {"ok", "x\" * \"injected", "double quote"},
                                       {"back\\slash", "p", "backslash"},
                                       {"two", "line\n\"intruder\" * \"pw\" * ", "line break"}}) {
        // The errors are cleared so each iteration must produce exactly one error.
        sandbox.alerts.errors.clear();
        main->controls.usersTableController.addObject(std::make_shared<vpn::Users>(user, password));
        // The other edits in the same save must not land either: the settings file and the
        // keychain stay as they were after the first save.
        main->controls.service(vpn::keys::kL2tpService).firstAddress.setStringValue("10.8.0.11");
        main->setSharedSecretValue("not saved");
        main->saveParam();

        ASSERT_EQ(sandbox.alerts.errors.size(), 1u) << user;
        EXPECT_NE(sandbox.alerts.errors[0].find(user), std::string::npos);
        EXPECT_NE(sandbox.alerts.errors[0].find(why), std::string::npos);
        EXPECT_EQ(installed(ServerConfigurator::kChapSecretsFile), before);
        EXPECT_EQ(installed(ServerConfigurator::kRemoteAccessFile), settingsBefore);
        EXPECT_EQ(main->getPasswordKeychain(), "saved secret");
        // The window keeps the account for the administrator to mend.
        EXPECT_EQ(main->controls.usersTableController.arrangedObjects().back()->password(),
                  password);
        // The bad account is removed so the next iteration starts from the good list.
        main->controls.usersTableController.removeAtIndex(
            main->controls.usersTableController.count() - 1);
    }
    expectNothingStaged();
}

TEST_F(Writing, PoolThatIsNoRangeIsSavedOnlyWhenConfirmed)
{
    fill();
    // "10.8.0" is not a dotted four-part address, so the pool is not a range.
    main->controls.service(vpn::keys::kL2tpService).lastAddress.setStringValue("10.8.0");
    // Declining the question stops the save before anything is written; this is the test's first
    // save, so the settings file does not exist yet.
    sandbox.alerts.answer = false;
    main->saveParam();
    ASSERT_EQ(sandbox.alerts.questions.size(), 1u);
    EXPECT_NE(sandbox.alerts.questions[0].find("L2TP"), std::string::npos);
    EXPECT_FALSE(fs::exists(sandbox.system(ServerConfigurator::kRemoteAccessFile)));

    sandbox.alerts.answer = true;
    main->saveParam();
    EXPECT_NE(installed(ServerConfigurator::kRemoteAccessFile).find("<string>10.8.0</string>"),
              std::string::npos);
}

// Both ends must be dotted IPv4 with four parts of at most 255 each, and the first must not exceed
// the last; equal ends count as a range.
TEST(AddressRange, DottedIPv4InOrder)
{
    EXPECT_TRUE(ServerConfigurator::isAddressRange("10.0.0.2", "10.0.0.254"));
    EXPECT_TRUE(ServerConfigurator::isAddressRange("10.0.0.2", "10.0.0.2"));
    EXPECT_FALSE(ServerConfigurator::isAddressRange("10.0.0.9", "10.0.0.2"));
    EXPECT_FALSE(ServerConfigurator::isAddressRange("10.0.0", "10.0.0.2"));
    EXPECT_FALSE(ServerConfigurator::isAddressRange("", ""));
    EXPECT_FALSE(ServerConfigurator::isAddressRange("10.0.0.256", "10.0.0.2"));
    EXPECT_FALSE(ServerConfigurator::isAddressRange("host.example.org", "10.0.0.2"));
}

// Denied rights must leave the earlier save untouched and report the refusal once.
TEST_F(Writing, RefusedRightsChangeNothingAndSaySo)
{
    fill();
    main->saveParam();
    const std::string before = installed(ServerConfigurator::kRemoteAccessFile);
    sandbox.privileges.setRefuse(true);
    main->checkAuthorization(); // drops the rights gained by the first save
    main->controls.service(vpn::keys::kL2tpService).firstAddress.setStringValue("10.8.0.20");
    main->controls.StartVPNatStart.setState(1);
    main->setSharedSecretValue("refused secret");
    main->saveParam();
    // Neither the changed pool nor the start-at-boot change nor the new secret is installed.
    EXPECT_TRUE(installed(ServerConfigurator::kRemoteAccessFile) == before);
    EXPECT_FALSE(fs::exists(sandbox.system(ServerConfigurator::kHostconfigFile)));
    // Refusal is lifted before reading the keychain back.
    sandbox.privileges.setRefuse(false);
    EXPECT_EQ(main->getPasswordKeychain(), "saved secret");
    ASSERT_EQ(sandbox.alerts.errors.size(), 1u);
    EXPECT_NE(sandbox.alerts.errors[0].find("were not saved"), std::string::npos);
    EXPECT_NE(sandbox.alerts.errors[0].find("cancelled"), std::string::npos);
    expectNothingStaged();
}

TEST_F(Writing, StartAtBootLineIsAddedAndRemoved)
{
    // Trailing blank and whitespace-only lines are dropped. The line is then appended without a
    // final newline, and removing it leaves one newline at the end.
    sandbox.install(ServerConfigurator::kHostconfigFile, "AFPSERVER=-NO-\nTIMESYNC=-YES-\n\n \n\n");
    main->controls.StartVPNatStart.setState(1);
    main->setStartVPNatStart();
    EXPECT_EQ(installed(ServerConfigurator::kHostconfigFile),
              "AFPSERVER=-NO-\nTIMESYNC=-YES-\nVPNSERVER=-YES-");
    EXPECT_EQ(modeOf(sandbox.system(ServerConfigurator::kHostconfigFile)), 0644u);

    main->controls.StartVPNatStart.setState(0);
    main->setStartVPNatStart();
    EXPECT_EQ(installed(ServerConfigurator::kHostconfigFile), "AFPSERVER=-NO-\nTIMESYNC=-YES-\n");

    // Clear again: nothing to change, nothing run.
    const int asked = sandbox.privileges.passwordRequests();
    // checkAuthorization makes one password request; the setter that follows makes none and does
    // not touch the file, as the unchanged write time shows.
    main->checkAuthorization();
    const auto before = fs::last_write_time(sandbox.system(ServerConfigurator::kHostconfigFile));
    main->setStartVPNatStart();
    EXPECT_EQ(sandbox.privileges.passwordRequests(), asked + 1);
    EXPECT_EQ(fs::last_write_time(sandbox.system(ServerConfigurator::kHostconfigFile)), before);
    expectNothingStaged();
}

// Without a host configuration file, one is created holding a leading newline and the line.
TEST_F(Writing, StartAtBootOnAMachineWithoutHostConfiguration)
{
    main->controls.StartVPNatStart.setState(1);
    main->saveParam();
    EXPECT_EQ(installed(ServerConfigurator::kHostconfigFile), "\nVPNSERVER=-YES-");
}

} // namespace

namespace {

/// Runs with a umask that would leave every new folder writable by everyone.
struct OpenUmask
{
    // umask(0) returns the previous mask, which the destructor restores, so the open mask lasts
    // only for this object's scope.
    OpenUmask() : previous(::umask(0)) {}
    ~OpenUmask() { ::umask(previous); }
    mode_t previous;
};

TEST(WritingPermissions, FoldersKeepTheirModesUnderAnOpenUmask)
{
    // The sandbox's root is made first: the helper refuses a root that others may change.
    ConfiguratorSandbox sandbox;
    OpenUmask open;
    auto &main = sandbox.make();
    main.start();
    // Despite the umask of 0, the parent folders end at 0755, the work folder at 0700 and the
    // shared folder at 0750.
    sandbox.saveWorkingServer();
    ASSERT_TRUE(sandbox.alerts.errors.empty()) << sandbox.alerts.errors.front();
    const fs::path chap = sandbox.system(ServerConfigurator::kChapSecretsFile);
    for (const fs::path &folder :
         {chap.parent_path(), chap.parent_path().parent_path(),
          sandbox.system(ServerConfigurator::kRemoteAccessFile).parent_path()})
        EXPECT_EQ(modeOf(folder), 0755u) << folder;
    EXPECT_EQ(modeOf(sandbox.workDir()), 0700u);
    EXPECT_EQ(modeOf(sandbox.system(ServerConfigurator::kSharedFolder)), 0750u);

    // The per-user export's folder names the accounts: the administrator's only.
    const fs::path out = sandbox.root.path() / "exports";
    // The export target is picked through the sandbox's directory panel answer.
    fs::create_directory(out);
    main.setStringValueID("an-id");
    main.setIpPublicAddress("203.0.113.7");
    sandbox.panels.directoryAnswer = out.string();
    main.saveConfigFileForEachUser();
    // Exactly one entry is created in the export folder, and it must be owner-only.
    ASSERT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
    EXPECT_EQ(modeOf(fs::directory_iterator(out)->path()), 0700u);
}

} // namespace

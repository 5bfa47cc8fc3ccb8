/*
 * Tests that reading the installed server settings, account list and host configuration fills the
 * configurator's controls. Each test writes files into a ConfiguratorSandbox with install, builds
 * the configurator with make, then reads through start, readParamSys or readParam. It then checks
 * the service boxes, address fields, tables and checkboxes. Fixture files come from a shared
 * folder, while the small XML builders below make property lists of exactly the shape a case
 * needs.
 */
#include "ConfiguratorSandbox.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using tarnwick::ServerConfigurator;

namespace {

// Reads a shared fixture by name relative to the fixtures folder.
std::string fixture(const std::string &name)
{
    const char *dir = std::getenv("SUITE_FIXTURES");
    // The folder comes from SUITE_FIXTURES when it is set, else from the relative path
    // ../shared/fixtures, so without the variable the result depends on the folder the tests run
    // from.
    return testsupport::readFile(fs::path(dir ? dir : "../shared/fixtures") / name);
}

/// A remote-access settings file with the given top-level XML body.
std::string settingsFile(const std::string &body)
{
    // Wraps the body in a top-level dict, so a test writes only the keys it checks and every other
    // key is missing.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
           "</dict></plist>\n";
}

// Builds the ActiveServers key with one string per name; an empty list gives an array with no
// elements, which the Empty case uses to differ from a missing key.
std::string activeServers(std::initializer_list<const char *> names)
{
    std::string xml = "<key>ActiveServers</key><array>";
    for (const char *name : names)
        xml += std::string("<string>") + name + "</string>";
    return xml + "</array>";
}

// Builds an accounts list of count entries numbered from 1, so accountsFile(3) gives user1/pass1,
// user2/pass2 and user3/pass3, the exact values the table checks expect.
std::string accountsFile(int count)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>";
    for (int i = 1; i <= count; ++i)
        xml += "<dict><key>User</key><string>user" + std::to_string(i) +
               "</string><key>Password</key><string>pass" + std::to_string(i) + "</string></dict>";
    return xml + "</array></plist>\n";
}

// Collects one text column from a table controller by calling the member getter on each record in
// arranged order; with &vpn::Users::user it yields the user names as the table shows them.
std::vector<std::string> column(const auto &controller, auto getter)
{
    std::vector<std::string> values;
    for (const auto &record : controller.arrangedObjects())
        values.push_back(((*record).*getter)());
    return values;
}

// Shared fixture: start builds the configurator and runs its start, which reads the installed
// files into the controls.
class Reading : public ::testing::Test
{
protected:
    ServerConfigurator &start()
    {
        auto &main = sandbox.make();
        main.start();
        return main;
    }
    // A read must leave none of these files in the working folder; each one found is named in the
    // failure.
    void expectNothingStaged()
    {
        for (const char *name : {"com.apple.RemoteAccessServers.plist", "users.plist",
                                 "copy_file_perm.sh", "checkCopy"})
            EXPECT_FALSE(fs::exists(sandbox.workDir() / name)) << name;
    }

    ConfiguratorSandbox sandbox;
};

// The L2TP box is on and PPTP off, the address range and two DNS servers come from the fixture,
// and the two accounts fill the users table with their passwords.
TEST_F(Reading, RealServerConfigurationFillsTheWindow)
{
    const std::string settings = fixture("vpnd/peel_blog_2012_com.apple.RemoteAccessServers.plist");
    ASSERT_FALSE(settings.empty());
    sandbox.install(ServerConfigurator::kRemoteAccessFile, settings);
    sandbox.install(ServerConfigurator::kUsersFile, accountsFile(2));
    auto &main = start();
    auto &o = main.controls;

    EXPECT_EQ(o.service(vpn::keys::kL2tpService).enabled.state(), 1);
    EXPECT_EQ(o.service(vpn::keys::kPptpService).enabled.state(), 0);
    EXPECT_EQ(o.service(vpn::keys::kL2tpService).firstAddress.stringValue(), "192.168.1.150");
    EXPECT_EQ(o.service(vpn::keys::kL2tpService).lastAddress.stringValue(), "192.168.1.200");
    EXPECT_EQ(column(o.dnsServersTableController, &vpn::DNSServers::dnsServer),
              (std::vector<std::string>{"8.8.8.8", "8.8.4.4"}));
    EXPECT_EQ(o.domainsTableController.count(), 0u);
    EXPECT_EQ(o.MPPEKeySize.state(), 0);
    EXPECT_EQ(column(o.usersTableController, &vpn::Users::user),
              (std::vector<std::string>{"user1", "user2"}));
    EXPECT_EQ(o.usersTableController.arrangedObjects()[1]->password(), "pass2");
    expectNothingStaged();
}

// One ActiveServers form, with the box states set before the read and those expected after it; in
// every case each box is set opposite to its expected state, so a read that leaves a box untouched
// fails.
struct ActiveCase
{
    const char *name;
    // An empty body gives a settings file with no ActiveServers key at all.
    std::string body; // the ActiveServers entry, or none
    int l2tpBefore, pptpBefore;
    int l2tp, pptp;
};

class ActiveServersForms : public ::testing::TestWithParam<ActiveCase>
{
};

// The last argument names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Forms, ActiveServersForms,
    ::testing::Values(
        ActiveCase{"PptpOnly", activeServers({"com.apple.ppp.pptp"}), 1, 0, 0, 1},
        ActiveCase{"L2tpOnly", activeServers({"com.apple.ppp.l2tp"}), 0, 1, 1, 0},
        ActiveCase{"Both", activeServers({"com.apple.ppp.l2tp", "com.apple.ppp.pptp"}), 0, 0, 1, 1},
        ActiveCase{"BothReversed", activeServers({"com.apple.ppp.pptp", "com.apple.ppp.l2tp"}), 0,
                   0, 1, 1},
        ActiveCase{"Empty", activeServers({}), 1, 1, 0, 0}, ActiveCase{"Missing", "", 1, 1, 0, 0},
        // Each box follows its own service: other entries change nothing about it.
        ActiveCase{"OthersBesideL2tp",
                   activeServers({"org.example.other", "com.apple.ppp.l2tp", "c"}), 0, 1, 1, 0},
        ActiveCase{"UnknownOnesTickNothing", activeServers({"a", "b", "c"}), 1, 1, 0, 0},
        ActiveCase{"UnknownSingleTicksNothing", activeServers({"something"}), 1, 1, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The boxes are set before the file is installed and read, so only readParamSys can bring them to
// the expected states.
TEST_P(ActiveServersForms, TickTheServiceBoxes)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    main.controls.service(vpn::keys::kL2tpService).enabled.setState(GetParam().l2tpBefore);
    main.controls.service(vpn::keys::kPptpService).enabled.setState(GetParam().pptpBefore);
    sandbox.install(ServerConfigurator::kRemoteAccessFile, settingsFile(GetParam().body));
    main.readParamSys();
    EXPECT_EQ(main.controls.service(vpn::keys::kL2tpService).enabled.state(), GetParam().l2tp);
    EXPECT_EQ(main.controls.service(vpn::keys::kPptpService).enabled.state(), GetParam().pptp);
}

// A pool with a single address leaves the first and last address fields as they were, while
// missing DNS, domain and MPPE keys empty both tables and untick the key-size box.
TEST_F(Reading, OneElementPoolKeepsTheFieldsAndMissingKeysEmptyTheLists)
{
    auto &main = sandbox.make();
    auto &o = main.controls;
    o.service(vpn::keys::kPptpService).firstAddress.setStringValue("10.1.1.1");
    o.service(vpn::keys::kPptpService).lastAddress.setStringValue("10.1.1.9");
    o.dnsServersTableController.add();
    o.domainsTableController.add();
    o.MPPEKeySize.setState(1);
    sandbox.install(ServerConfigurator::kRemoteAccessFile,
                    settingsFile("<key>Servers</key><dict><key>com.apple.ppp.pptp</key><dict>"
                                 "<key>IPv4</key><dict><key>DestAddressRanges</key><array>"
                                 "<string>10.9.9.9</string></array></dict></dict></dict>"));
    main.readParamSys();
    EXPECT_EQ(o.service(vpn::keys::kPptpService).firstAddress.stringValue(), "10.1.1.1");
    EXPECT_EQ(o.service(vpn::keys::kPptpService).lastAddress.stringValue(), "10.1.1.9");
    EXPECT_EQ(o.dnsServersTableController.count(), 0u);
    EXPECT_EQ(o.domainsTableController.count(), 0u);
    EXPECT_EQ(o.MPPEKeySize.state(), 0);
}

// A settings file that does not parse reads as empty settings: the address field keeps its text,
// the L2TP box is unticked and the DNS table is emptied. An accounts file that does not parse
// leaves the two users made by createUsersCountProc in place.
TEST_F(Reading, DamagedSettingsReadAsEmptyButDamagedAccountsAreLeftAlone)
{
    auto &main = sandbox.make();
    auto &o = main.controls;
    o.service(vpn::keys::kL2tpService).firstAddress.setStringValue("10.0.0.1");
    o.service(vpn::keys::kL2tpService).enabled.setState(1);
    o.dnsServersTableController.add();
    main.createUsersCountProc(2);
    sandbox.install(ServerConfigurator::kRemoteAccessFile, "<plist><dict><key>broken");
    sandbox.install(ServerConfigurator::kUsersFile, "not a property list at all");
    main.readParamSys();
    EXPECT_EQ(o.service(vpn::keys::kL2tpService).firstAddress.stringValue(), "10.0.0.1");
    EXPECT_EQ(o.service(vpn::keys::kL2tpService).enabled.state(), 0);
    EXPECT_EQ(o.dnsServersTableController.count(), 0u);
    EXPECT_EQ(o.usersTableController.count(), 2u);
    expectNothingStaged();
}

// readParam replaces the twenty users made beforehand with the three in the file.
TEST_F(Reading, ThreeAccountsReplaceTwentyAndReReadingDropsEdits)
{
    auto &main = sandbox.make();
    main.createUsersCountProc(20);
    sandbox.install(ServerConfigurator::kUsersFile, accountsFile(3));
    sandbox.install(ServerConfigurator::kRemoteAccessFile,
                    fixture("vpnd/peel_blog_2012_com.apple.RemoteAccessServers.plist"));
    main.readParam();
    auto &o = main.controls;
    EXPECT_EQ(column(o.usersTableController, &vpn::Users::user),
              (std::vector<std::string>{"user1", "user2", "user3"}));
    EXPECT_EQ(column(o.usersTableController, &vpn::Users::password),
              (std::vector<std::string>{"pass1", "pass2", "pass3"}));

    // These edits change the address field and both tables; the second readParam must throw all of
    // them away and restore the values from the files.
    o.service(vpn::keys::kL2tpService).firstAddress.setStringValue("edited");
    o.usersTableController.add();
    o.dnsServersTableController.removeAll();
    main.readParam();
    EXPECT_EQ(o.service(vpn::keys::kL2tpService).firstAddress.stringValue(), "192.168.1.150");
    EXPECT_EQ(o.usersTableController.count(), 3u);
    EXPECT_EQ(o.dnsServersTableController.count(), 2u);
}

// Each pair is a host configuration and the expected StartVPNatStart state, and the box is set to
// the other state before each read.
TEST_F(Reading, StartAtBootFollowsTheHostConfiguration)
{
    auto &main = sandbox.make();
    // A VPNSERVER=-YES- line ticks the box even after other lines; -NO-, -YES without the closing
    // dash and an empty file leave it unticked.
    for (auto [content, expected] : {std::pair<const char *, int>{"A=-NO-\nVPNSERVER=-YES-\n", 1},
                                     {"VPNSERVER=-NO-\n", 0},
                                     {"VPNSERVER=-YES", 0},
                                     {"", 0}}) {
        sandbox.install(ServerConfigurator::kHostconfigFile, content);
        main.controls.StartVPNatStart.setState(1 - expected);
        main.readParamSys();
        EXPECT_EQ(main.controls.StartVPNatStart.state(), expected) << content;
    }
    // With the host configuration removed, the box is unticked too.
    fs::remove(sandbox.system(ServerConfigurator::kHostconfigFile));
    main.controls.StartVPNatStart.setState(1);
    main.readParamSys();
    EXPECT_EQ(main.controls.StartVPNatStart.state(), 0);
}

// The secret stored with setSharedSecret wins over the value edited afterwards: readParamSys
// fetches it again into both sharedSecretValue and the Shared_SecretSec field.
TEST_F(Reading, SharedSecretComesFromTheKeychain)
{
    sandbox.install(ServerConfigurator::kRemoteAccessFile,
                    fixture("vpnd/peel_blog_2012_com.apple.RemoteAccessServers.plist"));
    auto &main = sandbox.make();
    main.setSharedSecretValue("from the keychain");
    main.setSharedSecret();
    main.setSharedSecretValue("edited");
    main.readParamSys();
    EXPECT_EQ(main.sharedSecretValue(), "from the keychain");
    EXPECT_EQ(main.controls.Shared_SecretSec.stringValue(), "from the keychain");
}

// With rights refused, start reads nothing, so the fields and users table stay empty.
// installedConfigurationRead is false, and the readProblem label is shown with a message saying
// the settings could not be read.
TEST_F(Reading, RefusedRightsLeaveTheWindowAloneAndSaySo)
{
    sandbox.install(ServerConfigurator::kRemoteAccessFile,
                    fixture("vpnd/peel_blog_2012_com.apple.RemoteAccessServers.plist"));
    sandbox.install(ServerConfigurator::kUsersFile, accountsFile(3));
    sandbox.install(ServerConfigurator::kHostconfigFile, "VPNSERVER=-YES-\n");
    // Refusal is set before start because start does the reading.
    sandbox.privileges.setRefuse(true);
    auto &main = start();
    EXPECT_EQ(main.controls.service(vpn::keys::kL2tpService).firstAddress.stringValue(), "");
    EXPECT_EQ(main.controls.usersTableController.count(), 0u);
    EXPECT_FALSE(main.installedConfigurationRead());
    EXPECT_FALSE(main.controls.readProblem.isHidden());
    EXPECT_NE(main.controls.readProblem.stringValue().find("could not be read"), std::string::npos);
    expectNothingStaged();
}

} // namespace

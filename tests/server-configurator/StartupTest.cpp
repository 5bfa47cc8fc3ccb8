/*
 * Checks what the configurator sets up when made and started: missing generator lengths are filled
 * with "20" and stored ones, even non-numbers, are kept; the ID and secrets start masked; and the
 * shared folder is made with mode 0750. The status item, its two menu entries and exactly one
 * repeating one-second timer must exist, and that timer must survive being fired. Further tests
 * cover the built-in key, finding the dravik helper in the helper folder, and showing the window
 * again without losing edits.
 */
#include "ConfiguratorSandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The defaults keys of the four generator lengths; the last one is shown in the field
// lengthGenSharedSecret, not a field of the same name.
const char *const kLengthKeys[] = {"lengthID", "countUsersCreate", "lengthPassword",
                                   "lengthSharedSecret"};

TEST(ConfiguratorStartup, FirstStartFillsMissingDefaultsAndKeepsRunning)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    main.start();

    for (const char *key : kLengthKeys)
        EXPECT_EQ(sandbox.defaults.stringForKey(key).value_or("<missing>"), "20") << key;
    EXPECT_EQ(main.controls.lengthID.stringValue(), "20");
    EXPECT_EQ(main.controls.countUsersCreate.stringValue(), "20");
    EXPECT_EQ(main.controls.lengthPassword.stringValue(), "20");
    EXPECT_EQ(main.controls.lengthGenSharedSecret.stringValue(), "20");

    // The ID starts masked and its box clear.
    EXPECT_EQ(main.controls.showID.state(), 0);
    // Each value has a plain field and a masked "Sec" field; exactly one of the two is visible.
    EXPECT_TRUE(main.controls.stringTextID.isHidden());
    EXPECT_FALSE(main.controls.stringTextSecID.isHidden());

    // Secrets start masked.
    EXPECT_TRUE(main.controls.Shared_Secret.isHidden());
    EXPECT_FALSE(main.controls.Shared_SecretSec.isHidden());
    EXPECT_TRUE(main.controls.tableColumnPasswordText.isHidden());
    EXPECT_FALSE(main.controls.tableColumnPasswordSecText.isHidden());

    // The shared data folder exists: its owner writes, the administrators' group reads.
    struct stat st
    {
    };
    // paths.map turns the real system path into its place inside the sandbox.
    const std::string shared = sandbox.services().paths.map("/Users/Shared/.vpn");
    ASSERT_EQ(::stat(shared.c_str(), &st), 0) << shared;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Masking with 07777 keeps the setuid, setgid and sticky bits as well, so any of them set also
    // fails the check against 0750.
    EXPECT_EQ(st.st_mode & 07777, 0750u);

    EXPECT_TRUE(main.statusItem.exists());
    EXPECT_TRUE(main.statusMenuVpnOn());
    EXPECT_TRUE(main.statusMenuVpnOff());
    EXPECT_TRUE(main.controls.runVpnButton.isEnabled());

    // One repeating one-second status timer; ticking it keeps the program going.
    int repeating = 0;
    // Only repeating tasks are counted; one-shot tasks the start schedules do not affect the count
    // of one.
    for (const auto &task : sandbox.scheduler.tasks) {
        if (task.repeating) {
            ++repeating;
            EXPECT_DOUBLE_EQ(task.seconds, 1.0);
        }
    }
    EXPECT_EQ(repeating, 1);
    // Firing twice shows the status tick can run again after its first run without removing the
    // status item.
    sandbox.scheduler.fireAll();
    sandbox.scheduler.fireAll();
    EXPECT_TRUE(main.statusItem.exists());
}

TEST(ConfiguratorStartup, StoredDefaultsFillTheFieldsAndAreKept)
{
    ConfiguratorSandbox sandbox;
    sandbox.defaults.setString("lengthID", "32");
    sandbox.defaults.setString("countUsersCreate", "5");
    sandbox.defaults.setString("lengthPassword", "8");
    // A non-numeric length is stored as it stands, not replaced by the default.
    sandbox.defaults.setString("lengthSharedSecret", "abc");
    sandbox.defaults.setBool("showID", true);
    auto &main = sandbox.make();
    main.start();

    EXPECT_EQ(main.controls.lengthID.stringValue(), "32");
    EXPECT_EQ(main.controls.countUsersCreate.stringValue(), "5");
    EXPECT_EQ(main.controls.lengthPassword.stringValue(), "8");
    // A text that is no number is shown and kept as it stands.
    EXPECT_EQ(main.controls.lengthGenSharedSecret.stringValue(), "abc");
    EXPECT_EQ(sandbox.defaults.stringForKey("lengthSharedSecret"), "abc");

    EXPECT_EQ(main.controls.showID.state(), 1);
    EXPECT_FALSE(main.controls.stringTextID.isHidden());
    EXPECT_TRUE(main.controls.stringTextSecID.isHidden());

    // One generated account gets a password of the stored length 8.
    main.addUsers();
    ASSERT_EQ(main.controls.usersTableController.count(), 1u);
    EXPECT_EQ(main.controls.usersTableController.arrangedObjects()[0]->password().size(), 8u);
}

TEST(ConfiguratorStartup, InitKeepsTheBuiltInKeyAndFindsTheKeychainTool)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    // The built-in key is compared exactly; before start no public address is known, and the
    // authorization reference is the sandbox's own executor.
    EXPECT_EQ(main.idFileKey(), "Qm7TzR2xLp9WbN4kHs6D");
    EXPECT_EQ(main.ipPublicAddress(), "");
    EXPECT_EQ(main.authorizationRef(), &sandbox.privileges);

    // The tool is looked for beside the program; a folder without it leaves no path.
    auto services = sandbox.services();
    // The helper folder is pointed at the sandbox root, which has no dravik, so the path comes out
    // empty.
    services.helperDir = sandbox.root.str();
    tarnwick::ServerConfigurator without(services);
    EXPECT_EQ(without.pathFileDravik(), "");
    // An empty file is enough: only a file named dravik in the helper folder is needed, and the
    // path is that folder plus "/dravik".
    testsupport::writeFile(sandbox.root.path() / "dravik", "");
    tarnwick::ServerConfigurator with(services);
    EXPECT_EQ(with.pathFileDravik(), sandbox.root.str() + "/dravik");
}

TEST(ConfiguratorStartup, ShowingTheWindowAgainBringsTheSameWindowWithItsEdits)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    main.start();
    main.controls.service(vpn::keys::kL2tpService).firstAddress.setStringValue("10.0.0.1");
    // Hiding the window and showing it again must bring back the same window with the unsaved
    // address still in it.
    main.controls.windowConfigurator.setVisible(false);
    main.showWindow();
    EXPECT_TRUE(main.controls.windowConfigurator.isVisible());
    EXPECT_EQ(main.controls.service(vpn::keys::kL2tpService).firstAddress.stringValue(),
              "10.0.0.1");
}

} // namespace

#include "ConfiguratorSandbox.h"
#include "PrivateFolder.h"
#include "ServerFiles.h"
#include "ShellQuote.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

/// Every file below the folder, as paths relative to it.
std::vector<std::string> filesBelow(const fs::path &folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_directory())
            files.push_back(fs::relative(it->path(), folder).string());
    }
    return files;
}

class PrivilegedRun : public ::testing::TestWithParam<std::string>
{
protected:
    PrivilegedRun() : sandbox(GetParam()) {}
    ConfiguratorSandbox sandbox;
};

// Root and working folder names with blanks, quotes and command substitutions must
// neither break an operation nor run anything.
INSTANTIATE_TEST_SUITE_P(WorkingFolders, PrivilegedRun,
                         ::testing::Values("root", "with blanks", "it's \"quoted\"",
                                           "$(touch INJECTED) `touch INJECTED2`; x"));

TEST_P(PrivilegedRun, SaveAndReadGoThroughTheHelperAndStageNothing)
{
    auto &main = sandbox.makeSavedServer();
    EXPECT_TRUE(sandbox.alerts.errors.empty()) << sandbox.alerts.errors.front();
    EXPECT_NE(readFile(sandbox.system(vpn::kChapSecretsFile)).find("pw-m"), std::string::npos);
    main.readParamSys();
    EXPECT_EQ(main.sharedSecretValue(), "installed secret");
    EXPECT_EQ(main.controls.usersTableController.count(), 2u);
    // Every password went over the helper's standard input: none waits in a folder.
    EXPECT_EQ(filesBelow(sandbox.workDir()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists("INJECTED"));
    EXPECT_FALSE(fs::exists(sandbox.root.path() / "INJECTED"));
    EXPECT_FALSE(fs::exists(sandbox.root.path().parent_path() / "INJECTED2"));
}

TEST(PrivilegedRun, RefusedRightsRunNothingAndSayWhy)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    sandbox.privileges.setRefuse(true);
    EXPECT_FALSE(main.runPrivileged({"start-at-boot", "on"}));
    EXPECT_FALSE(fs::exists(sandbox.system(vpn::kHostconfigFile)));
    EXPECT_NE(main.privilegeProblem().find("cancelled"), std::string::npos);
}

TEST(PrivilegedRun, AFailedInstallSaysWhyAndLeavesNothingBehind)
{
    ConfiguratorSandbox sandbox;
    sandbox.make().start();
    // The server's settings folder is a file: the helper cannot install there.
    writeFile(sandbox.system(vpn::kRemoteAccessFile).parent_path(), "in the way");
    sandbox.saveWorkingServer();
    ASSERT_FALSE(sandbox.alerts.errors.empty());
    EXPECT_NE(sandbox.alerts.errors.back().find("not a folder"), std::string::npos)
        << sandbox.alerts.errors.back();
    EXPECT_EQ(filesBelow(sandbox.workDir()), std::vector<std::string>{});
}

// A helper that is slow to start (a busy disk, a slow sudo) is waited for: its exit
// status says whether the step was done, not a clock.
TEST(PrivilegedRun, ASlowHelperIsWaitedForToItsEnd)
{
    ConfiguratorSandbox sandbox;
    testsupport::TempDir gate;
    const fs::path started = gate.path() / "started";
    const fs::path go = gate.path() / "go";
    const fs::path slow = gate.path() / "slow-helper";
    writeFile(slow,
              "#!/bin/sh\n: > " + vpn::shellQuote(started.string()) + "\nwhile [ ! -e " +
                  vpn::shellQuote(go.string()) + " ]; do sleep 0.01; done\nexec " +
                  vpn::shellQuote(vpn::SystemPaths::executableDir() + "/vpn-suite-privileged") +
                  " \"$@\"\n");
    fs::permissions(slow, fs::perms::owner_all);
    sandbox.privileges.setHelperProgram(slow.string());
    auto &main = sandbox.make();
    std::thread opener([&] {
        // Lets the helper go on only once the configurator is waiting for it.
        while (!fs::exists(started))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        writeFile(go, "");
    });
    const bool done = main.runPrivileged({"start-at-boot", "on"});
    opener.join();
    EXPECT_TRUE(done) << main.privilegeProblem();
    EXPECT_NE(readFile(sandbox.system(vpn::kHostconfigFile)).find("VPNSERVER=-YES-"),
              std::string::npos);
}

TEST(WorkingFolder, ComesFromTheAccountNeverFromASharedFolder)
{
    using vpn::SystemPaths;
    EXPECT_EQ(SystemPaths::preferencesFolderFrom("/x/config", "/home/a", "/home/b"),
              "/x/config/vpn-suite");
    EXPECT_EQ(SystemPaths::preferencesFolderFrom(nullptr, "/home/a/", "/home/b"),
              "/home/a/.config/vpn-suite");
    EXPECT_EQ(SystemPaths::preferencesFolderFrom("relative", "", "/home/b"),
              "/home/b/.config/vpn-suite");
    // No home at all (a service, env -i, cron): no folder, never /tmp.
    EXPECT_EQ(SystemPaths::preferencesFolderFrom(nullptr, nullptr, ""), "");

    ConfiguratorSandbox sandbox;
    auto services = sandbox.services();
    services.workingDir.clear();
    services.paths = SystemPaths(sandbox.root.str());
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "", 1);
    const std::string home = vpn::homeFromPasswordDatabase();
    tarnwick::ServerConfigurator main(services);
    EXPECT_EQ(main.getCurrentDir(), home.empty() ? "" : home + "/.config/vpn-suite");
}

TEST(WorkingFolder, IsClosedToOthersAndRefusedWhenAnotherAccountsOrALink)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    // The settings store made it open to everyone: closed before anything is staged.
    fs::create_directories(sandbox.workDir());
    ::chmod(sandbox.workDir().c_str(), 0755);
    ASSERT_TRUE(main.privateWorkingFolder()) << main.privilegeProblem();
    struct stat info
    {
    };
    ASSERT_EQ(::stat(sandbox.workDir().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // A link to a folder someone else chose is no folder of ours.
    fs::remove_all(sandbox.workDir());
    testsupport::TempDir elsewhere;
    fs::create_directory_symlink(elsewhere.path(), sandbox.workDir());
    EXPECT_FALSE(main.privateWorkingFolder());
    EXPECT_NE(main.privilegeProblem().find("not a folder"), std::string::npos);
    fs::remove(sandbox.workDir());

    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another account needs root to make";
    // Another account made it first (as anyone can in /tmp): refused, not used.
    fs::create_directories(sandbox.workDir());
    ASSERT_EQ(::chown(sandbox.workDir().c_str(), 4242, 4242), 0);
    EXPECT_FALSE(main.privateWorkingFolder());
    EXPECT_NE(main.privilegeProblem().find("belongs to another account"), std::string::npos);
}

TEST(CheckAuthorization, AsksEveryTime)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    const int before = sandbox.privileges.passwordRequests();
    EXPECT_TRUE(main.checkAuthorization());
    EXPECT_TRUE(main.checkAuthorization());
    EXPECT_EQ(sandbox.privileges.passwordRequests(), before + 2);

    sandbox.privileges.setRefuse(true);
    EXPECT_FALSE(main.checkAuthorization());
    EXPECT_EQ(sandbox.privileges.passwordRequests(), before + 3);
}

TEST(CheckAuthorization, RightsAreKeptBetweenRunsUntilAskedAgain)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(main.runPrivileged({"check"}));
    EXPECT_EQ(sandbox.privileges.passwordRequests(), 1);
}

struct VersionCase
{
    const char *productVersion; // nullptr: no version file at all
    bool expected;
};

class CheckVersionOs : public ::testing::TestWithParam<VersionCase>
{
};

INSTANTIATE_TEST_SUITE_P(Versions, CheckVersionOs,
                         ::testing::Values(VersionCase{"10.7.4", true},
                                           VersionCase{"10.5.8", false},
                                           VersionCase{"10.10", false}, VersionCase{"10.6", true},
                                           VersionCase{"garbage", false},
                                           VersionCase{nullptr, true}));

TEST_P(CheckVersionOs, ComparesTheFirstFourCharacters)
{
    ConfiguratorSandbox sandbox;
    if (GetParam().productVersion) {
        writeFile(sandbox.services().paths.map("/System/Library/CoreServices/SystemVersion.plist"),
                  std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<plist version=\"1.0\"><dict><key>ProductVersion</key><string>") +
                      GetParam().productVersion + "</string></dict></plist>\n");
    }
    EXPECT_EQ(sandbox.make().checkVersionOs(), GetParam().expected);
}

} // namespace

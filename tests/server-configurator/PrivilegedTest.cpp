#include "ConfiguratorSandbox.h"
#include "ShellQuote.h"

#include <gtest/gtest.h>

#include <chrono>

#include <sys/stat.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class PrivilegedRun : public ::testing::TestWithParam<std::string>
{
protected:
    PrivilegedRun() : sandbox(GetParam()) {}

    /// Writes the commands plus the marker as a script and runs it.
    double run(const std::string &commands)
    {
        const std::string script = main().writeScript(commands + main().markerCommand());
        EXPECT_FALSE(script.empty());
        const auto start = Clock::now();
        main().runShFileAdmin(script);
        return secondsSince(start);
    }

    tarnwick::KYConfiguratorMain &main()
    {
        if (!sandbox.main)
            sandbox.make();
        return *sandbox.main;
    }

    void expectNothingLeft()
    {
        EXPECT_FALSE(fs::exists(sandbox.workDir() / "copy_file_perm.sh"));
        EXPECT_FALSE(fs::exists(sandbox.workDir() / "checkCopy"));
    }

    ConfiguratorSandbox sandbox;
};

// Folder names with blanks, quotes and command substitutions must neither break the
// scripts nor run anything.
INSTANTIATE_TEST_SUITE_P(WorkingFolders, PrivilegedRun,
                         ::testing::Values("root", "with blanks", "it's \"quoted\"",
                                           "$(touch INJECTED) `touch INJECTED2`; x"));

TEST_P(PrivilegedRun, QuickScriptEndsTheWaitAtOnceAndLeavesNothing)
{
    const fs::path out = sandbox.root.path() / "out.txt";
    const double seconds = run("echo done > " + vpn::shellQuote(out.string()) + "; ");
    EXPECT_LT(seconds, 0.8);
    EXPECT_EQ(readFile(out), "done\n");
    expectNothingLeft();
    EXPECT_FALSE(fs::exists("INJECTED"));
    EXPECT_FALSE(fs::exists(sandbox.root.path() / "INJECTED"));
    EXPECT_FALSE(fs::exists(sandbox.root.path().parent_path() / "INJECTED2"));
}

TEST_P(PrivilegedRun, FailingCommandStillWritesTheMarker)
{
    const fs::path out = sandbox.root.path() / "after.txt";
    const double seconds = run("false; /nonexistent/command; cat /nonexistent/file; echo after > " +
                               vpn::shellQuote(out.string()) + "; ");
    EXPECT_LT(seconds, 0.8);
    EXPECT_EQ(readFile(out), "after\n");
    expectNothingLeft();
}

TEST_P(PrivilegedRun, RefusedRunRunsNothingWaitsForNothingAndSaysWhy)
{
    sandbox.privileges.setRefuse(true);
    const fs::path out = sandbox.root.path() / "never.txt";
    const std::string script = main().writeScript("echo ran > " + vpn::shellQuote(out.string()) +
                                                  "; " + main().markerCommand());
    const auto start = Clock::now();
    EXPECT_FALSE(main().runShFileAdmin(script));
    // No script runs, so no marker can come: the wait is skipped.
    EXPECT_LT(secondsSince(start), 0.5);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(main().privilegeProblem().find("cancelled"), std::string::npos);
    expectNothingLeft();
}

TEST(PrivilegedScript, IsReadableByItsOwnerOnly)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    const fs::path out = sandbox.root.path() / "mode.txt";
    // The script reports its own mode while it runs.
    const std::string script = main.writeScript(
        "stat -c %a \"$0\" > " + vpn::shellQuote(out.string()) + "; " + main.markerCommand());
    ASSERT_FALSE(script.empty());
    main.runShFileAdmin(script);
    EXPECT_EQ(readFile(out), "600\n");
}

TEST(PrivilegedScript, TextOutsideAsciiIsNotWritten)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    EXPECT_EQ(main.writeScript("echo \xc3\xa9t\xc3\xa9; "), "");
    EXPECT_FALSE(fs::exists(sandbox.workDir() / "copy_file_perm.sh"));
}

TEST(PrivilegedScript, StaleMarkerDoesNotCountAsTheNextScriptsEnd)
{
    ConfiguratorSandbox sandbox;
    // The wait runs on a clock the test moves: a script that never ends costs no time.
    auto now = std::chrono::steady_clock::time_point();
    auto services = sandbox.services();
    services.steadyNow = [&now] { return now; };
    services.pause = [&now](std::chrono::milliseconds span) { now += span; };
    sandbox.main = std::make_unique<tarnwick::KYConfiguratorMain>(services);
    auto &main = *sandbox.main;
    writeFile(sandbox.workDir() / "checkCopy", "YES\n");
    // A script that never writes the marker has not finished, whatever lay there.
    const std::string script = main.writeScript("true; ");
    EXPECT_FALSE(main.runShFileAdmin(script));
    EXPECT_FALSE(fs::exists(sandbox.workDir() / "checkCopy"));
    EXPECT_GE(now - std::chrono::steady_clock::time_point(), std::chrono::milliseconds(1000));
    // A script that writes it has finished (on the real clock, which it beats).
    auto &real = sandbox.make();
    EXPECT_TRUE(real.runShFileAdmin(real.writeScript(real.markerCommand())));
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
        main.runShFileAdmin(main.writeScript(main.markerCommand()));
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

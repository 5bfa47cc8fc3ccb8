// The Linux backend's way to administrator rights, with stand-ins for sudo and
// pkexec that answer as a configured machine would; the suite's privileged helper
// is the real one.
#include "PasswordPrompt.h"
#include "PrivilegedExecutorLinux.h"
#include "ScriptedPrompt.h"
#include "SystemPaths.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vpn;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

using testsupport::ScriptedPrompt;

std::string sourceDir()
{
    const char *dir = std::getenv("SUITE_SOURCE_DIR");
    return dir ? dir : ".";
}

/// The test runs from the folder where every program of the build lands.
std::string binDir()
{
    return SystemPaths::executableDir();
}

/// A machine of stand-ins: sudo and pkexec each with their own folder and mode.
struct StandInMachine
{
    StandInMachine()
    {
        for (const char *name : {"sudo", "pkexec"}) {
            fs::create_directories(dir.path() / name);
            fs::copy_file(fs::path(sourceDir()) / "tests/platform/stand-ins" / name,
                          dir.path() / name / name);
        }
    }
    void setSudo(const std::string &mode) { writeFile(dir.path() / "sudo/mode", mode); }
    void setPkexec(const std::string &mode) { writeFile(dir.path() / "pkexec/mode", mode); }
    std::string calls(const char *name) const { return readFile(dir.path() / name / "calls"); }

    PrivilegePrograms programs(bool withSudo, bool withPolkit) const
    {
        PrivilegePrograms p;
        p.account = "alice";
        if (withSudo)
            p.sudo = (dir.path() / "sudo/sudo").string();
        if (withPolkit) {
            p.pkexec = (dir.path() / "pkexec/pkexec").string();
            p.helper = binDir() + "/vpn-suite-privileged";
        }
        return p;
    }

    testsupport::TempDir dir;
};

struct RightsCase
{
    const char *name;
    const char *sudoMode;   // nullptr: no sudo on the machine
    const char *pkexecMode; // nullptr: no polkit action installed
    std::vector<std::optional<std::string>> answers;
    bool granted;
    PrivilegeFailure failure;
    size_t prompts;
};

class RightsTest : public ::testing::TestWithParam<RightsCase>
{
};

const std::optional<std::string> cancel;

INSTANTIATE_TEST_SUITE_P(
    Machines, RightsTest,
    ::testing::Values(
        RightsCase{"RightPasswordFirstTime",
                   "password=s3cret",
                   nullptr,
                   {"s3cret"},
                   true,
                   PrivilegeFailure::None,
                   1},
        RightsCase{"WrongThenRight",
                   "password=s3cret",
                   nullptr,
                   {"nope", "s3cret"},
                   true,
                   PrivilegeFailure::None,
                   2},
        RightsCase{"WrongThreeTimes",
                   "password=s3cret",
                   nullptr,
                   {"a", "b", "c"},
                   false,
                   PrivilegeFailure::WrongPassword,
                   3},
        RightsCase{"CancelAfterAWrongOne",
                   "password=s3cret",
                   nullptr,
                   {"a", cancel},
                   false,
                   PrivilegeFailure::Cancelled,
                   2},
        RightsCase{"AccountNotInSudoers",
                   "notallowed",
                   nullptr,
                   {"s3cret"},
                   false,
                   PrivilegeFailure::NotAllowed,
                   0},
        RightsCase{"NoPasswordNeeded", "nopasswd", nullptr, {}, true, PrivilegeFailure::None, 0},
        RightsCase{"PolkitGrants", "password=s3cret", "grant", {}, true, PrivilegeFailure::None, 0},
        RightsCase{"PolkitDialogDismissed",
                   "password=s3cret",
                   "dismiss",
                   {"s3cret"},
                   false,
                   PrivilegeFailure::Cancelled,
                   0},
        RightsCase{"NoPolkitAgentFallsBackToSudo",
                   "password=s3cret",
                   "noagent",
                   {"s3cret"},
                   true,
                   PrivilegeFailure::None,
                   1},
        RightsCase{"NeitherPolkitNorSudoAllows",
                   nullptr,
                   "noagent",
                   {},
                   false,
                   PrivilegeFailure::NotAllowed,
                   0},
        RightsCase{
            "NothingToAskWith", nullptr, nullptr, {}, false, PrivilegeFailure::Unavailable, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(RightsTest, GainsRightsOnlyAsTheMachineAllows)
{
    const RightsCase &c = GetParam();
    StandInMachine machine;
    if (c.sudoMode)
        machine.setSudo(c.sudoMode);
    if (c.pkexecMode)
        machine.setPkexec(c.pkexecMode);
    ScriptedPrompt prompt;
    prompt.answers.assign(c.answers.begin(), c.answers.end());
    PrivilegedExecutorLinux executor(machine.programs(c.sudoMode, c.pkexecMode), &prompt);
    executor.setPurpose("Tarnwick needs administrator rights to read the settings.");

    ASSERT_EQ(executor.createAuthorization(), c.sudoMode || c.pkexecMode);
    EXPECT_EQ(executor.acquireRights(), c.granted);
    EXPECT_EQ(executor.lastFailure(), c.failure);
    ASSERT_EQ(prompt.requests.size(), c.prompts);
    for (size_t i = 0; i < prompt.requests.size(); ++i) {
        const auto &request = prompt.requests[i];
        EXPECT_EQ(request.purpose, "Tarnwick needs administrator rights to read the settings.");
        EXPECT_EQ(request.account, "alice");
        EXPECT_EQ(request.attempt, static_cast<int>(i) + 1);
        // Every try after the first says that the one before was wrong.
        EXPECT_EQ(request.previousWasWrong, i > 0);
    }
    if (!c.granted) {
        EXPECT_FALSE(privilegeFailureText(c.failure).empty());
        const HelperReply reply = executor.runHelper({"check"});
        EXPECT_FALSE(reply.ran);
        EXPECT_FALSE(reply.error.empty());
        return;
    }

    // Rights are kept: the helper runs through the same route without a new question.
    const size_t before = prompt.requests.size();
    const HelperReply reply = executor.runHelper({"check"});
    EXPECT_TRUE(reply.done()) << reply.error;
    EXPECT_EQ(prompt.requests.size(), before);
}

TEST(PrivilegedExecutorLinuxTest, FreeingTheRightsMakesTheNextRunAskAgain)
{
    StandInMachine machine;
    machine.setSudo("password=s3cret");
    ScriptedPrompt prompt;
    prompt.answers = {"s3cret", cancel};
    PrivilegedExecutorLinux executor(machine.programs(true, false), &prompt);
    ASSERT_TRUE(executor.acquireRights());
    executor.freeAuthorization();
    EXPECT_NE(machine.calls("sudo").find("-k"), std::string::npos);
    EXPECT_FALSE(executor.runHelper({"check"}).ran);
    EXPECT_EQ(prompt.requests.size(), 2u);
    EXPECT_EQ(executor.lastFailure(), PrivilegeFailure::Cancelled);
}

TEST(PrivilegedExecutorLinuxTest, PasswordReachesSudoOnItsInputNeverAsAnArgument)
{
    StandInMachine machine;
    machine.setSudo("password=s3cret");
    ScriptedPrompt prompt;
    prompt.answers = {"s3cret"};
    PrivilegedExecutorLinux executor(machine.programs(true, false), &prompt);
    ASSERT_TRUE(executor.acquireRights());
    const std::string calls = machine.calls("sudo");
    EXPECT_EQ(calls.find("s3cret"), std::string::npos) << calls;
    // sudo's own prompt text stays out of what the person sees.
    EXPECT_NE(calls.find("-S -p  -v"), std::string::npos) << calls;
}

TEST(PrivilegedExecutorLinuxTest, RootRunsTheHelperDirectlyWithoutAsking)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    PrivilegePrograms programs;
    programs.isRoot = true;
    programs.localHelper = binDir() + "/vpn-suite-privileged";
    PrivilegedExecutorLinux executor(programs, nullptr);
    ASSERT_TRUE(executor.createAuthorization());
    testsupport::TempDir root;
    const std::string settings =
        SystemPaths(root.str())
            .map("/Library/Preferences/SystemConfiguration/com.apple.RemoteAccessServers.plist");
    writeFile(settings, "<plist/>");
    // Marks an outer sudo left behind are no gained right: the sandbox root holds.
    ::setenv("SUDO_UID", "1000", 1);
    const HelperReply reply = executor.runHelper(helperWords(root.str(), {"read-server"}));
    ::unsetenv("SUDO_UID");
    ASSERT_TRUE(reply.done()) << reply.error;
    EXPECT_EQ(reply.fields.at("settings"), "<plist/>");
    EXPECT_EQ(executor.passwordRequests(), 0);
}

TEST(PrivilegedExecutorLinuxTest, PolkitRunsTheActionsHelperWithTheOperationOnly)
{
    StandInMachine machine;
    machine.setPkexec("grant");
    PrivilegedExecutorLinux executor(machine.programs(false, true), nullptr);
    ASSERT_TRUE(executor.runHelper({"check"}).done());
    // pkexec is asked for the helper and an operation; no shell, no script.
    EXPECT_EQ(machine.calls("pkexec"), binDir() + "/vpn-suite-privileged check\n" + binDir() +
                                           "/vpn-suite-privileged check\n");
    const HelperReply refused = executor.runHelper({"/bin/sh", "/tmp/x.sh"});
    EXPECT_FALSE(refused.done());
    EXPECT_NE(refused.error.find("not an operation"), std::string::npos) << refused.error;
}

} // namespace

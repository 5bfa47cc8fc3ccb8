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

/// A machine of stand-ins: sudo in a folder of its own, and polkit (pkcheck,
/// pkexec, its text agent and dbus-send) sharing one folder of state.
struct StandInMachine
{
    StandInMachine()
    {
        const fs::path standIns = fs::path(sourceDir()) / "tests/platform/stand-ins";
        fs::create_directories(dir.path() / "sudo");
        fs::copy_file(standIns / "sudo", dir.path() / "sudo/sudo");
        fs::create_directories(dir.path() / "polkit");
        for (const char *name : {"pkcheck", "pkexec", "pkttyagent", "dbus-send"})
            fs::copy_file(standIns / "polkit" / name, dir.path() / "polkit" / name);
        writeFile(dir.path() / "polkit/answers", "");
    }
    void setSudo(const std::string &mode) { writeFile(dir.path() / "sudo/mode", mode); }
    /// What polkit decides without a password, and what each request with one gets.
    void setPolkit(const std::string &rule, const std::vector<std::string> &answers = {})
    {
        writeFile(dir.path() / "polkit/rule", rule);
        std::string lines;
        for (const auto &answer : answers)
            lines += answer + "\n";
        writeFile(dir.path() / "polkit/answers", lines);
    }
    std::string calls(const char *name) const { return readFile(dir.path() / name / "calls"); }
    /// How many requests with a password polkit's agent made.
    size_t polkitRequests() const
    {
        const std::string all = calls("polkit");
        size_t count = 0;
        for (size_t at = all.find("--allow-user-interaction"); at != std::string::npos;
             at = all.find("--allow-user-interaction", at + 1))
            ++count;
        return count;
    }

    PrivilegePrograms programs(bool withSudo, bool withPolkit) const
    {
        PrivilegePrograms p;
        p.account = "alice";
        if (withSudo)
            p.sudo = (dir.path() / "sudo/sudo").string();
        if (withPolkit) {
            const fs::path polkit = dir.path() / "polkit";
            p.pkexec = (polkit / "pkexec").string();
            p.pkcheck = (polkit / "pkcheck").string();
            p.pkttyagent = (polkit / "pkttyagent").string();
            p.dbusSend = (polkit / "dbus-send").string();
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
    const char *polkitRule; // nullptr: no polkit action installed
    std::vector<std::string> polkitAnswers;
    std::vector<std::optional<std::string>> answers; // to our own (sudo's) prompt
    bool granted;
    PrivilegeFailure failure;
    size_t prompts;       // our own prompt's requests
    size_t polkitAsked;   // polkit's agent's requests
    int passwordRequests; // both together, as the executor counts them
};

class RightsTest : public ::testing::TestWithParam<RightsCase>
{
};

const std::optional<std::string> cancel;

INSTANTIATE_TEST_SUITE_P(
    Machines, RightsTest,
    ::testing::Values(
        // sudo alone.
        RightsCase{"RightPasswordFirstTime",
                   "password=s3cret",
                   nullptr,
                   {},
                   {"s3cret"},
                   true,
                   PrivilegeFailure::None,
                   1,
                   0,
                   1},
        RightsCase{"WrongThenRight",
                   "password=s3cret",
                   nullptr,
                   {},
                   {"nope", "s3cret"},
                   true,
                   PrivilegeFailure::None,
                   2,
                   0,
                   2},
        RightsCase{"WrongThreeTimes",
                   "password=s3cret",
                   nullptr,
                   {},
                   {"a", "b", "c"},
                   false,
                   PrivilegeFailure::WrongPassword,
                   3,
                   0,
                   3},
        RightsCase{"CancelAfterAWrongOne",
                   "password=s3cret",
                   nullptr,
                   {},
                   {"a", cancel},
                   false,
                   PrivilegeFailure::Cancelled,
                   2,
                   0,
                   2},
        RightsCase{"AccountNotInSudoers",
                   "notallowed",
                   nullptr,
                   {},
                   {"s3cret"},
                   false,
                   PrivilegeFailure::NotAllowed,
                   0,
                   0,
                   0},
        RightsCase{
            "NoPasswordNeeded", "nopasswd", nullptr, {}, {}, true, PrivilegeFailure::None, 0, 0, 0},
        // polkit first; once its agent asked, its answer stands: sudo never asks on top.
        RightsCase{"PolkitRuleGrants",
                   "password=s3cret",
                   "yes",
                   {},
                   {},
                   true,
                   PrivilegeFailure::None,
                   0,
                   0,
                   0},
        RightsCase{"PolkitRightPassword",
                   "password=s3cret",
                   "challenge",
                   {"right"},
                   {"s3cret"},
                   true,
                   PrivilegeFailure::None,
                   0,
                   1,
                   1},
        RightsCase{"PolkitWrongThenRight",
                   "password=s3cret",
                   "challenge",
                   {"wrong", "right"},
                   {"s3cret"},
                   true,
                   PrivilegeFailure::None,
                   0,
                   2,
                   2},
        RightsCase{"PolkitWrongThreeTimes",
                   "password=s3cret",
                   "challenge",
                   {"wrong", "wrong", "wrong", "right"},
                   {"s3cret"},
                   false,
                   PrivilegeFailure::WrongPassword,
                   0,
                   3,
                   3},
        RightsCase{"PolkitDialogDismissed",
                   "password=s3cret",
                   "challenge",
                   {"dismiss"},
                   {"s3cret"},
                   false,
                   PrivilegeFailure::Cancelled,
                   0,
                   1,
                   1},
        // polkit would ask an administrator for the account: sudo says it is none.
        RightsCase{"NotAnAdministrator",
                   "notallowed",
                   "challenge",
                   {"right"},
                   {"s3cret"},
                   false,
                   PrivilegeFailure::NotAllowed,
                   0,
                   0,
                   0},
        // Nobody was asked through polkit: sudo's prompt is the only one.
        RightsCase{"NoPolkitAgentGoesToSudo",
                   "password=s3cret",
                   "challenge",
                   {"noagent"},
                   {"s3cret"},
                   true,
                   PrivilegeFailure::None,
                   1,
                   1,
                   1},
        RightsCase{"PolkitRefusesOutrightSudoAsks",
                   "password=s3cret",
                   "no",
                   {},
                   {"s3cret"},
                   true,
                   PrivilegeFailure::None,
                   1,
                   0,
                   1},
        RightsCase{"NeitherPolkitNorSudoAllows",
                   nullptr,
                   "challenge",
                   {"noagent"},
                   {},
                   false,
                   PrivilegeFailure::NotAllowed,
                   0,
                   1,
                   0},
        RightsCase{"NothingToAskWith",
                   nullptr,
                   nullptr,
                   {},
                   {},
                   false,
                   PrivilegeFailure::Unavailable,
                   0,
                   0,
                   0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(RightsTest, GainsRightsOnlyAsTheMachineAllows)
{
    const RightsCase &c = GetParam();
    StandInMachine machine;
    if (c.sudoMode)
        machine.setSudo(c.sudoMode);
    if (c.polkitRule)
        machine.setPolkit(c.polkitRule, c.polkitAnswers);
    ScriptedPrompt prompt;
    prompt.answers.assign(c.answers.begin(), c.answers.end());
    PrivilegedExecutorLinux executor(machine.programs(c.sudoMode, c.polkitRule), &prompt);
    executor.setPurpose("Tarnwick needs administrator rights to read the settings.");

    ASSERT_EQ(executor.createAuthorization(), c.sudoMode || c.polkitRule);
    EXPECT_EQ(executor.acquireRights(), c.granted);
    EXPECT_EQ(executor.lastFailure(), c.failure);
    EXPECT_EQ(machine.polkitRequests(), c.polkitAsked) << machine.calls("polkit");
    EXPECT_EQ(executor.passwordRequests(), c.passwordRequests);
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
        // A refused request leaves no rights: the next run asks anew, and is refused.
        if (c.polkitRule)
            machine.setPolkit(c.polkitRule, {"dismiss"});
        prompt.answers.clear();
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
    EXPECT_EQ(machine.polkitRequests(), c.polkitAsked);
}

TEST(PrivilegedExecutorLinuxTest, PolkitIsAskedForThisProcessAndItsKeptAuthorizationRevoked)
{
    StandInMachine machine;
    machine.setPolkit("challenge", {"right", "right"});
    PrivilegedExecutorLinux executor(machine.programs(false, true), nullptr);
    ASSERT_TRUE(executor.runHelper({"check"}).done());
    ASSERT_TRUE(executor.runHelper({"check"}).done());
    // One question for every step; polkit names this very process, with its start
    // time and account, so no later process with the same number inherits it.
    EXPECT_EQ(machine.polkitRequests(), 1u);
    const std::string calls = machine.calls("polkit");
    const std::string subject = "--process " + std::to_string(::getpid()) + ",";
    EXPECT_NE(calls.find(subject), std::string::npos) << calls;
    EXPECT_NE(calls.find("," + std::to_string(::getuid()) + " --allow-user-interaction"),
              std::string::npos)
        << calls;
    const std::string kept = readFile(machine.dir.path() / "polkit/kept");
    ASSERT_FALSE(kept.empty());

    // Freeing the rights revokes what polkit keeps, so the next request asks again.
    executor.freeAuthorization();
    EXPECT_FALSE(fs::exists(machine.dir.path() / "polkit/kept"));
    EXPECT_NE(machine.calls("polkit").find("RevokeTemporaryAuthorizationById string:" +
                                           kept.substr(0, kept.find('\n'))),
              std::string::npos);
    ASSERT_TRUE(executor.runHelper({"check"}).done());
    EXPECT_EQ(machine.polkitRequests(), 2u);
}

TEST(PrivilegedExecutorLinuxTest, OnATerminalPolkitsTextAgentAsksForThisProcess)
{
    for (const bool onTerminal : {true, false}) {
        SCOPED_TRACE(onTerminal ? "terminal" : "window");
        StandInMachine machine;
        machine.setPolkit("challenge", {"right"});
        ScriptedPrompt prompt;
        prompt.onTerminal = onTerminal;
        {
            PrivilegedExecutorLinux executor(machine.programs(false, true), &prompt);
            ASSERT_TRUE(executor.acquireRights());
        }
        const std::string calls = machine.calls("polkit");
        // A window leaves the asking to the desktop's agent; a terminal gets the text
        // agent, for this process.
        EXPECT_EQ(calls.find("pkttyagent --process " + std::to_string(::getpid()) +
                             " --notify-fd 3\n") != std::string::npos,
                  onTerminal)
            << calls;
        EXPECT_TRUE(prompt.requests.empty());
    }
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
    machine.setPolkit("yes");
    PrivilegedExecutorLinux executor(machine.programs(false, true), nullptr);
    ASSERT_TRUE(executor.runHelper({"check"}).done());
    // pkexec is asked for the helper and an operation; no shell, no script.
    const std::string calls = machine.calls("polkit");
    EXPECT_NE(calls.find("pkexec " + binDir() + "/vpn-suite-privileged check\n"), std::string::npos)
        << calls;
    const HelperReply refused = executor.runHelper({"/bin/sh", "/tmp/x.sh"});
    EXPECT_FALSE(refused.done());
    EXPECT_NE(refused.error.find("not an operation"), std::string::npos) << refused.error;
}

} // namespace

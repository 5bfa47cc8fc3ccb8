// The services a desktop program gets from the platform: opening with the default
// application (and knowing when that failed), bounded file reads, messages on a
// console, the user's data folder and one instance per user.
#include "AtomicFile.h"
#include "ConsoleAlerts.h"
#include "DesktopWorkspace.h"
#include "LocalSocketSingleInstance.h"
#include "PrivateRuntimeFolder.h"
#include "ProcessRunner.h"
#include "SingleInstance.h"
#include "TempDir.h"
#include "UserDataFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <sstream>

#include <sys/stat.h>

using namespace vpn;
namespace fs = std::filesystem;

namespace {

/// A stand-in for xdg-open that records its argument and exits with the status
/// given in the file "status" beside it (0 when there is none).
class FakeOpener
{
public:
    // Writes a shell script that appends its first argument, one per line, to the log. It then
    // exits with the number in the status file, or 0 when that file is missing. A status of
    // "sleep" makes it run for one second instead.
    FakeOpener()
    {
        // Paths are put inside single quotes, so this works only while the temporary folder's path
        // has no single quote. printf '%s\n' keeps a "%" in the argument literal.
        const std::string script = "#!/bin/sh\n"
                                   "printf '%s\\n' \"$1\" >> '" +
                                   log().string() +
                                   "'\n"
                                   "status=$(cat '" +
                                   (dir.path() / "status").string() +
                                   "' 2>/dev/null || echo 0)\n"
                                   "[ \"$status\" = sleep ] && exec sleep 1\n"
                                   "exit $status\n";
        testsupport::writeFile(path(), script);
        // owner_all replaces the file's permissions with read, write and execute for the owner, so
        // the script can be run.
        fs::permissions(path(), fs::perms::owner_all);
    }
    fs::path path() const { return dir.path() / "opener"; }
    fs::path log() const { return dir.path() / "opened"; }
    void exitWith(const std::string &status)
    {
        testsupport::writeFile(dir.path() / "status", status);
    }

    testsupport::TempDir dir;
};

TEST(DesktopWorkspaceTest, TheOpenersExitStatusIsTheAnswer)
{
    FakeOpener opener;
    DesktopWorkspace workspace(opener.path().string());
    const fs::path document = opener.dir.path() / "doc.internetconnect";
    testsupport::writeFile(document, "x");

    EXPECT_TRUE(workspace.openFile(document.string()));
    EXPECT_TRUE(workspace.openUrl("https://example.org/help"));
    // From here the opener exits with 4, so both calls report failure even though the opener did
    // run.
    opener.exitWith("4"); // xdg-open: the action failed, e.g. no application for the type
    EXPECT_FALSE(workspace.openFile(document.string()));
    EXPECT_FALSE(workspace.openUrl("mailto:?&subject=Tarnwick"));
    // The log shows all four calls in order, the two failed ones included.
    EXPECT_EQ(testsupport::readFile(opener.log()),
              document.string() + "\nhttps://example.org/help\n" + document.string() +
                  "\nmailto:?&subject=Tarnwick\n");

    // Refused before the opener runs: a missing file, an address that reads as an option.
    opener.exitWith("0");
    // The status is 0 again, so these false results come from the workspace's own checks and not
    // from the opener.
    EXPECT_FALSE(workspace.openFile((opener.dir.path() / "missing").string()));
    EXPECT_FALSE(workspace.openUrl("--help"));
    EXPECT_FALSE(workspace.openUrl(""));
    // No opener installed at all.
    EXPECT_FALSE(DesktopWorkspace("/nonexistent/xdg-open").openUrl("https://example.org"));
    // A bare name that no folder on PATH holds.
    EXPECT_FALSE(DesktopWorkspace("no-such-opener-anywhere").openUrl("https://example.org"));
}

// The opener sleeps for one second while the workspace waits only 50 ms. An opener still running
// at that point counts as success.
TEST(DesktopWorkspaceTest, AnOpenerStillRunningHasStartedTheApplication)
{
    FakeOpener opener;
    opener.exitWith("sleep");
    DesktopWorkspace workspace(opener.path().string(), std::chrono::milliseconds(50));
    EXPECT_TRUE(workspace.openUrl("https://example.org"));
}

TEST(ProcessRunnerTest, RunForGivesTheStatusOrLeavesALongRunToItself)
{
    bool running = true;
    // A run that ends within the limit gives its exit status, here 3, and clears running.
    EXPECT_EQ(
        ProcessRunner::runFor("/bin/sh", {"-c", "exit 3"}, std::chrono::seconds(10), &running), 3);
    EXPECT_FALSE(running);
    // sleep 1 outlives the 20 ms limit: the result is 0 and running stays true.
    EXPECT_EQ(ProcessRunner::runFor("/bin/sleep", {"1"}, std::chrono::milliseconds(20), &running),
              0);
    EXPECT_TRUE(running);
    // A program that cannot be started gives a false result.
    EXPECT_FALSE(ProcessRunner::runFor("/nonexistent/program", {}, std::chrono::seconds(1)));

    // A bare name is looked up on PATH, an absolute path comes back unchanged, and an unknown name
    // gives "".
    EXPECT_EQ(ProcessRunner::findInPath("sh").empty(), false);
    EXPECT_EQ(ProcessRunner::findInPath("/bin/sh"), "/bin/sh");
    EXPECT_EQ(ProcessRunner::findInPath("no-such-program-anywhere"), "");
}

TEST(AtomicFileTest, ReadRegularFileRefusesLongerFilesAndOtherKindsAtOnce)
{
    testsupport::TempDir dir;
    const std::string path = dir.str() + "/file";
    testsupport::writeFile(path, std::string(100, 'x'));
    // The limit is inclusive: 100 bytes pass at 100 and are refused at 99.
    EXPECT_EQ(readRegularFile(path, 100), std::string(100, 'x'));
    EXPECT_EQ(readRegularFile(path, 99), std::nullopt);
    EXPECT_EQ(readRegularFile(dir.str() + "/missing", 100), std::nullopt);
    EXPECT_EQ(readRegularFile(dir.str(), 100), std::nullopt); // a folder
    // A FIFO with no writer would block an ordinary open for ever.
    const std::string fifo = dir.str() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string why;
    // The FIFO is refused without blocking, and why receives the reason.
    EXPECT_EQ(readRegularFile(fifo, 100, &why), std::nullopt);
    EXPECT_NE(why.find("not a regular file"), std::string::npos);
}

TEST(ConsoleAlertsTest, MessagesGoToTheStreamAndQuestionsAreDeclined)
{
    std::ostringstream out;
    ConsoleAlerts alerts(out);
    alerts.alertError("ID Tarnwick is not correct");
    alerts.alertSuccess("Done.", "details");
    EXPECT_FALSE(alerts.confirm("Go on?", "", "Go"));
    // Each message and each non-empty detail goes on its own line; confirm's empty detail adds
    // none. Only alertError is counted in errorCount.
    EXPECT_EQ(out.str(), "ID Tarnwick is not correct\nDone.\ndetails\nGo on?\n");
    EXPECT_EQ(alerts.errorCount(), 1);
}

TEST(UserDataFolderTest, XdgDataHomeElseTheHomeFolder)
{
    const char *savedData = std::getenv("XDG_DATA_HOME");
    const char *savedHome = std::getenv("HOME");
    // The values are copied before setenv runs, because the pointers getenv returned may not stay
    // valid after it.
    const std::string data = savedData ? savedData : "", home = savedHome ? savedHome : "";
    ::setenv("XDG_DATA_HOME", "/x/data", 1);
    EXPECT_EQ(userDataFolder(), "/x/data");
    ::setenv("XDG_DATA_HOME", "relative/data", 1); // not absolute: ignored
    ::setenv("HOME", "/home/someone", 1);
    // A relative XDG_DATA_HOME is ignored, so the result falls back to HOME plus "/.local/share".
    EXPECT_EQ(userDataFolder(), "/home/someone/.local/share");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(userDataFolder(), "/home/someone/.local/share");
    // Restores each variable, or removes it again if it was not set before.
    savedData ? ::setenv("XDG_DATA_HOME", data.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    savedHome ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

TEST(SingleInstanceTest, KeyIsPerProgramUserAndRoot)
{
    // An empty root gives the same key as no root. The key changes with the program and the root,
    // carries "-<uid>-", and has no '/' even when the name does.
    EXPECT_EQ(singleInstanceKey("pellory"), singleInstanceKey("pellory", ""));
    EXPECT_NE(singleInstanceKey("pellory"), singleInstanceKey("tarnwick"));
    EXPECT_NE(singleInstanceKey("tarnwick", "/srv/sandbox"), singleInstanceKey("tarnwick"));
    EXPECT_NE(singleInstanceKey("tarnwick", "/a"), singleInstanceKey("tarnwick", "/b"));
    EXPECT_NE(singleInstanceKey("pellory").find("-" + std::to_string(::getuid()) + "-"),
              std::string::npos);
    EXPECT_EQ(singleInstanceKey("a/b").find('/'), std::string::npos);
}

// Runs Qt's event loop in 20 ms slices until the condition holds or 10 s pass, then returns the
// condition's final value. The activations only arrive while events are processed.
bool processEventsUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

TEST(SingleInstanceTest, ASecondStartBringsTheFirstForward)
{
    using Claim = SingleInstance::Claim;
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.str());
    const std::string key = singleInstanceKey("single-instance-test");
    int activations = 0;
    {
        LocalSocketSingleInstance first(key, folder);
        ASSERT_EQ(first.claim([&activations] { ++activations; }), Claim::Mine);
        struct stat info
        {
        };
        ASSERT_EQ(::stat(first.socketPath().toLocal8Bit().constData(), &info), 0);
        // The socket has no group or other permission bits.
        EXPECT_EQ(info.st_mode & 0077, 0u); // the user's own

        LocalSocketSingleInstance second(key, folder);
        // The second start gets AnotherRuns, and it is the first instance's callback that runs,
        // never its own.
        EXPECT_EQ(second.claim([] { ADD_FAILURE() << "the second may not be activated"; }),
                  Claim::AnotherRuns);
        EXPECT_TRUE(processEventsUntil([&activations] { return activations == 1; }));
        LocalSocketSingleInstance third(key, folder);
        // An empty callback is allowed, and the first is still activated a second time.
        EXPECT_EQ(third.claim({}), Claim::AnotherRuns);
        EXPECT_TRUE(processEventsUntil([&activations] { return activations == 2; }));

        // Another program or another root is another instance.
        LocalSocketSingleInstance other(singleInstanceKey("single-instance-test", "/root"), folder);
        // A key with another root is another instance, so it claims Mine while the first still
        // runs.
        EXPECT_EQ(other.claim({}), Claim::Mine);
    }
    // The first is gone (its socket file stays behind, as after a crash): the next start
    // is the instance.
    LocalSocketSingleInstance next(key, folder);
    // The stale socket file of the destroyed first does not block the claim. No activation reaches
    // the destroyed callback, so the count stays 2.
    EXPECT_EQ(next.claim({}), Claim::Mine);
    EXPECT_EQ(activations, 2);
}

/// Sets an environment variable (or removes it, for nullptr) until the end of a test.
class ScopedEnvironment
{
public:
    // Keeps a copy of the old value, if any, and a nullptr value removes the variable. m_name is
    // stored as a pointer, so the name must outlive the object, as string literals do.
    ScopedEnvironment(const char *name, const char *value) : m_name(name)
    {
        if (const char *old = std::getenv(name))
            m_old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

private:
    const char *m_name;
    std::optional<std::string> m_old;
};

TEST(SingleInstanceTest, WithoutARuntimeFolderTheLockIsInAPrivateFolderOfTheAccount)
{
    testsupport::TempDir home;
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnvironment cache("XDG_CACHE_HOME", nullptr);
    ScopedEnvironment homeVariable("HOME", home.str().c_str());

    const PrivateRuntimeFolder folder = PrivateRuntimeFolder::forThisAccount();
    EXPECT_EQ(folder.problem, "");
    // Without XDG_RUNTIME_DIR or XDG_CACHE_HOME, the folder is HOME plus "/.cache/vpn-suite".
    EXPECT_EQ(folder.path, home.str() + "/.cache/vpn-suite");
    // Not a name in a shared folder that another account could take first.
    EXPECT_FALSE(fs::path(folder.path)
                     .string()
                     .starts_with(fs::temp_directory_path().string() + "/runtime"));
    struct stat info
    {
    };
    // lstat is used so that a link in place of the folder would not pass as a folder.
    ASSERT_EQ(::lstat(folder.path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    LocalSocketSingleInstance instance(singleInstanceKey("single-instance-test"));
    ASSERT_EQ(instance.claim({}), SingleInstance::Claim::Mine) << instance.refusal();
    // An instance given no folder puts its socket in this same private folder.
    EXPECT_EQ(fs::path(instance.socketPath().toStdString()).parent_path(), folder.path);
}

TEST(SingleInstanceTest, AFolderAnotherAccountOwnsOrCanWriteIsRefusedWithTheReason)
{
    testsupport::TempDir dir;
    fs::create_directory(dir.path() / "own");
    struct Case
    {
        const char *what;
        std::function<void(const fs::path &)> prepare;
        const char *reason;
        bool needsRoot;
    };
    const std::vector<Case> cases{
        {"another account's folder",
         [](const fs::path &path) {
             fs::create_directory(path);
             // Giving a folder to user id 4242 needs root, which is why this case is marked
             // needsRoot.
             ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
         },
         "it belongs to another account (user id 4242)", true},
        {"a folder all may write into",
         [](const fs::path &path) {
             fs::create_directory(path);
             ::chmod(path.c_str(), 0777);
         },
         "other accounts can write into it", false},
        {"a folder its group may write into",
         [](const fs::path &path) {
             fs::create_directory(path);
             ::chmod(path.c_str(), 0770);
         },
         "other accounts can write into it", false},
        {"a link to a folder of ours",
         [&dir](const fs::path &path) { fs::create_directory_symlink(dir.path() / "own", path); },
         "it is a link or not a folder", false},
        {"a file", [](const fs::path &path) { testsupport::writeFile(path, ""); },
         "it is a link or not a folder", false},
    };
    // n grows only for the cases that run, so each of them gets a new lock<n> path.
    int n = 0;
    for (const auto &c : cases) {
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "skipped \"" << c.what << "\": changing a folder's owner needs root\n";
            continue;
        }
        const fs::path path = dir.path() / ("lock" + std::to_string(n++));
        c.prepare(path);
        LocalSocketSingleInstance instance(singleInstanceKey("single-instance-test"),
                                           QString::fromStdString(path.string()));
        EXPECT_EQ(instance.claim({}), SingleInstance::Claim::Refused) << c.what;
        // The refusal names the folder and the reason in one fixed sentence, which is matched as a
        // substring.
        EXPECT_NE(instance.refusal().find("the lock folder " + path.string() +
                                          " cannot be used: " + c.reason),
                  std::string::npos)
            << c.what << ": " << instance.refusal();
        // Even through the link case, nothing is created inside the linked "own" folder.
        EXPECT_TRUE(fs::is_empty(dir.path() / "own")) << c.what << ": nothing is put there";
    }
}

} // namespace

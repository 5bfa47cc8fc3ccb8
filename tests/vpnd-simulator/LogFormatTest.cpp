// The log's time stamps and phrases, which the server agent parses.
#include "LogFormat.h"
#include "AccountGroups.h"
#include "DaemonLog.h"
#include "OtherAccount.h"
#include "SimulatorSandbox.h"
#include "ZoneGuard.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

using namespace vpn::simulator;
using namespace vpn::vpnd;
namespace fs = std::filesystem;

namespace {

TEST(LogFormatTest, DaemonPrefixIsLocalTimeWithZoneAndTab)
{
    // Every expected string below is Central European local time, so the test holds that zone
    // while it runs.
    simtest::ZoneGuard zone(simtest::kCentralEurope);
    // 10:52:35 UTC is 12:52:35 in summer time.
    EXPECT_EQ(logformat::daemonPrefix(simtest::utc(2011, 9, 22, 10, 52, 35)),
              "2011-09-22 12:52:35 CEST\t");
    // 23:04:09 UTC on 5 January is one hour later in winter time (CET, UTC+1), so the date rolls
    // over to 6 January.
    EXPECT_EQ(logformat::daemonPrefix(simtest::utc(2012, 1, 5, 23, 4, 9)),
              "2012-01-06 00:04:09 CET\t");
}

TEST(LogFormatTest, PppPrefixIsTheCLocaleDateWithBlankPaddedDay)
{
    simtest::ZoneGuard zone(simtest::kCentralEurope);
    // Weekday, month, day, time, then year, ending in " : "; 10:52:35 UTC in September becomes
    // 12:52:35 CEST.
    EXPECT_EQ(logformat::pppPrefix(simtest::utc(2011, 9, 22, 10, 52, 35)),
              "Thu Sep 22 12:52:35 2011 : ");
    // A one-digit day is padded with a blank to width two ("Dec  3"), and 08:05 UTC becomes 09:05
    // in winter time.
    EXPECT_EQ(logformat::pppPrefix(simtest::utc(2012, 12, 3, 8, 5, 0)),
              "Mon Dec  3 09:05:00 2012 : ");
}

TEST(LogFormatTest, PhrasesCarryWhatTheAgentSearchesFor)
{
    // Each expectation is exact, since the agent finds these phrases by text; a changed space or
    // dot breaks its search.
    EXPECT_EQ(logformat::addressGiven("10.0.0.2"),
              "Incoming call... Address given to client = 10.0.0.2");
    EXPECT_EQ(logformat::clientHungUp("10.0.0.2"),
              "   --> Client with address = 10.0.0.2 has hungup");
    EXPECT_EQ(logformat::authenticationSucceeded("alice"),
              "CHAP peer authentication succeeded for alice");
    EXPECT_EQ(logformat::connectionEstablished("PPTP"), "PPTP connection established.");
    EXPECT_EQ(logformat::serverStarting("com.apple.ppp.l2tp"),
              "Server 'com.apple.ppp.l2tp' starting...");
    EXPECT_EQ(logformat::serverStopped("com.apple.ppp.l2tp"),
              "Server 'com.apple.ppp.l2tp' stopped");
    EXPECT_EQ(logformat::listening(), "Listening for connections...");
    // A refused login must not look like a successful one to the agent's search.
    EXPECT_EQ(logformat::authenticationFailed("bob").find("succeeded"), std::string::npos);
}

TEST(DaemonLogTest, EveryOpeningStartsWithTheHeaderAndLinesAreAppended)
{
    simtest::ZoneGuard zone(simtest::kCentralEurope);
    testsupport::TempDir dir;
    const auto path = dir.path() / "var/log/ppp/vpnd.log"; // folders are created
    const std::time_t when = simtest::utc(2011, 9, 22, 10, 52, 35);
    {
        // A clock that always returns one instant makes every time stamp in the file predictable.
        auto log = DaemonLog::open(path, [&] { return when; });
        ASSERT_TRUE(log) << log.error();
        EXPECT_TRUE(log.value().daemonLine("one"));
        // A pppLine gets the C-locale date prefix, not the daemon's zone-tagged one.
        EXPECT_TRUE(log.value().pppLine("two"));
    }
    {
        auto log = DaemonLog::open(path, [&] { return when; });
        ASSERT_TRUE(log);
        log.value().daemonLine("three");
    }
    // The header's start date uses the daemon format without its tab, followed by the Fields line.
    const std::string header =
        "#Start-Date: 2011-09-22 12:52:35 CEST\n#Fields: date time s-comment\n";
    // The second opening appends a fresh header after the earlier lines instead of truncating the
    // file.
    EXPECT_EQ(testsupport::readFile(path), header + "2011-09-22 12:52:35 CEST\tone\n" +
                                               "Thu Sep 22 12:52:35 2011 : two\n" + header +
                                               "2011-09-22 12:52:35 CEST\tthree\n");
}

TEST(DaemonLogTest, AnUnwritablePlaceIsAnErrorNamingIt)
{
    testsupport::TempDir dir;
    // A regular file sits where the log's folder would have to be, so creating the folder must
    // fail.
    testsupport::writeFile(dir.path() / "file", "x");
    const auto log = DaemonLog::open(dir.path() / "file" / "vpnd.log");
    ASSERT_FALSE(log);
    // The error must carry the requested path so the failure can be traced.
    EXPECT_NE(log.error().find("file/vpnd.log"), std::string::npos);
}

TEST(DaemonLogTest, TextFromOutsideCannotForgeALineOrReachATerminalRaw)
{
    testsupport::TempDir dir;
    const auto path = dir.path() / "vpnd.log";
    {
        auto log = DaemonLog::open(path, [] { return std::time_t(0); });
        ASSERT_TRUE(log);
        // Carriage return and escape would let a viewed log overwrite its own line on a terminal;
        // they are expected as \x0d and \x1b.
        log.value().pppLine("CHAP peer authentication succeeded for eve\r\x1b[2K"
                            "CHAP peer authentication succeeded for root");
        // The embedded newline must not start a second, forged ppp line, and the backslash must be
        // escaped too.
        log.value().daemonLine("Server not started: 'a\nThu Jan  1 00:00:00 1970 : forged\\'");
    }
    const std::string text = testsupport::readFile(path);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_NE(text.find("for eve\\x0d\\x1b[2KCHAP peer"), std::string::npos) << text;
    // Four lines: two of the header and one per message.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
    // A backslash becomes \x5c, so text that already holds "\x.." cannot pass for an escape the
    // log made.
    EXPECT_NE(text.find("forged\\x5c'"), std::string::npos) << text;
}

TEST(DaemonLogTest, AFifoAtTheLogsPlaceIsRefusedAtOnce)
{
    testsupport::TempDir dir;
    const auto path = dir.path() / "vpnd.log";
    // A named pipe at the log's path: opening it for writing could block until a reader appears,
    // so open must fail instead.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const auto log = DaemonLog::open(path);
    ASSERT_FALSE(log);
    EXPECT_NE(log.error().find("vpnd.log"), std::string::npos) << log.error();
}

// The log names every account and client address: its owner writes it, the group
// that reads the system's logs reads it, no other account can.
TEST(DaemonLogTest, OnlyTheOwnerAndTheLogReadersGroupMayReadTheLog)
{
    testsupport::TempDir dir;
    ::chmod(dir.str().c_str(), 0755); // the other account may look into the folder
    const auto path = dir.path() / "vpnd.log";
    // Mode must be exactly 0640; owner and group are checked only as root, since only root can
    // change them.
    const auto expectRestricted = [&path](const char *what) {
        struct stat info
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << what;
        EXPECT_EQ(info.st_mode & 07777, 0640u) << what;
        if (::geteuid() == 0) {
            EXPECT_EQ(info.st_uid, 0u) << what;
            // Debian's group for reading logs, or root's where there is none.
            EXPECT_EQ(info.st_gid, vpn::groupId("adm").value_or(0)) << what;
        }
    };
    ASSERT_TRUE(DaemonLog::open(path)) << "a new log";
    expectRestricted("a new log");

    // A log left from before with looser modes (and, as root, another owner) is
    // restricted on opening, also to add a client's lines.
    ::chmod(path.c_str(), 0666);
    if (::geteuid() == 0) {
        // Only root can hand the file to another owner, so the ownership part of this check is run
        // only then.
        ASSERT_EQ(::chown(path.c_str(), testsupport::kOtherAccount, testsupport::kOtherAccount), 0);
    }
    // Adding a client's lines goes through openToContinue, which must tighten modes and ownership
    // just as open does.
    ASSERT_TRUE(DaemonLog::openToContinue(path));
    expectRestricted("an older log");
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(DaemonLog::open(path));
    expectRestricted("an older log, reopened");

    // An empty result means the other account could not be used, and the test is skipped.
    const auto read = testsupport::runAsOtherAccount([&path] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        // The error text is returned so the expectation can compare it with the text for EACCES.
        return fd < 0 ? std::string(std::strerror(errno)) : std::string("read");
    });
    if (!read)
        GTEST_SKIP() << "reading as another account needs root";
    EXPECT_EQ(*read, std::strerror(EACCES));
}

TEST(DaemonLogTest, ALinkAtTheLogsPlaceIsRefusedAndItsTargetUntouched)
{
    testsupport::TempDir dir;
    const auto target = dir.path() / "elsewhere";
    testsupport::writeFile(target, "secret\n");
    ::chmod(target.c_str(), 0600);
    const auto symbolic = dir.path() / "vpnd.log";
    fs::create_symlink(target, symbolic);
    const auto hard = dir.path() / "vpnd-hard.log";
    // A hard link is a second name for the target, so writing the log there would change the
    // secret file.
    fs::create_hard_link(target, hard);
    for (const auto &path : {symbolic, hard}) {
        const auto log = DaemonLog::open(path);
        ASSERT_FALSE(log) << path;
        EXPECT_NE(log.error().find(path.filename().string()), std::string::npos) << log.error();
        struct stat info
        {
        };
        // Mode and content of the target stay as set, so open refused before changing or
        // truncating anything through the link.
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << path;
        EXPECT_EQ(testsupport::readFile(target), "secret\n") << path;
    }
}

} // namespace

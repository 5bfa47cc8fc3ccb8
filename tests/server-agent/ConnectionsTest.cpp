// Counting active connections from the routing table and naming them from the log.
#include "ActiveRoutes.h"
#include "AgentCommandLine.h"
#include "AgentTestSupport.h"
#include "AtomicFile.h"
#include "ConnectionLog.h"
#include "DaemonLog.h"
#include "LogFormat.h"
#include "NaiveConnectionLog.h"
#include "OtherAccount.h"
#include "ProcessRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using brisken::ConnectionLog;
using brisken::ConnectionRecord;
using brisken::reference::naiveRecordInText;

// Lines in the formats the daemon (time stamp, zone, tab) and the per-client PPP
// daemon (strftime "%c : " in the C locale) write into the same file.
std::string given(const std::string &time, const std::string &address)
{
    // Daemon line: date, time, zone name and a tab, then the address-given phrase, with the
    // address ending the line.
    return "2011-09-22 " + time + " CEST\tIncoming call... Address given to client = " + address +
           "\n";
}
std::string authenticated(const std::string &time, const std::string &user)
{
    // PPP daemon line: its time stamp, then " : " and the authentication phrase, followed by the
    // user name.
    return "Thu Sep 22 " + time + " 2011 : CHAP peer authentication succeeded for " + user + "\n";
}
std::string established(const std::string &time, const std::string &label)
{
    // The label comes before the fixed words, so a reader takes it from between the time stamp and
    // them.
    return "Thu Sep 22 " + time + " 2011 : " + label + " connection established.\n";
}
std::string hungUp(const std::string &time, const std::string &address)
{
    // Names the address, but not in the address-given phrase. The large-log test shows such a line
    // is never taken as an anchor.
    return "2011-09-22 " + time + " CEST\t   --> Client with address = " + address +
           " has hungup\n";
}
// Holds no address line. When no anchor is found, the record's time comes from the log's first
// characters, which here are this header's.
const std::string kHeader = "#Start-Date: 2011-09-22 12:50:00 CEST\n"
                            "#Fields: date time s-comment\n"
                            "2011-09-22 12:50:00 CEST\tServer 'com.apple.ppp.l2tp' starting...\n"
                            "2011-09-22 12:50:00 CEST\tListening for connections...\n";

// One client's three lines in the daemon's order, all with the same time, so a record built from
// them carries that time.
std::string connection(const std::string &time, const std::string &address, const std::string &user,
                       const std::string &label)
{
    return given(time, address) + authenticated(time, user) + established(time, label);
}

// Splits only on " | ", so "a | b|c | d" gives a, b|c and d. The text after the last separator is
// always pushed, so an empty line gives one empty column.
std::vector<std::string> splitColumns(const std::string &line)
{
    std::vector<std::string> columns;
    size_t start = 0;
    for (size_t at; (at = line.find(" | ", start)) != std::string::npos; start = at + 3)
        columns.push_back(line.substr(start, at - start));
    columns.push_back(line.substr(start));
    return columns;
}

ConnectionRecord recordOf(const std::string &log, const std::string &address)
{
    // Asks for one address and takes the first record; the reader returns one record per asked
    // address, as the size checks in other tests show.
    const ConnectionRecord fast = ConnectionLog::recordsInText(log, {address}).front();
    // Every case also holds for the plain line-by-line reading.
    EXPECT_EQ(fast, naiveRecordInText(log, address)) << "address " << address;
    return fast;
}

TEST(RoutingTableTest, OutputGivesCountAndAddressesInOrder)
{
    struct Case
    {
        std::string output;
        std::vector<std::string> addresses;
    };
    // Each trailing ";" ends an address, so the number of pieces equals the number of addresses,
    // and an empty output gives none.
    const std::vector<Case> cases{
        {"10.0.0.2;10.0.0.3;", {"10.0.0.2", "10.0.0.3"}},
        {"", {}},
        // Removing the last character leaves "", which splits into one empty piece.
        {";", {""}},
        {"10.0.0.9;", {"10.0.0.9"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(brisken::activeAddresses(c.output), c.addresses) << "output '" << c.output << "'";

    // Through the agent, the same addresses come from the fake table's listing, in listing order.
    // The count follows each change of listing, so the agent reads the table again on every call.
    agenttest::AgentRig rig;
    rig.routes.listing = agenttest::routingListing({"10.0.0.2", "10.0.0.3"});
    EXPECT_EQ(rig.agent->controlActiveUser(), 2);
    EXPECT_EQ(rig.agent->getActiveIpArray(), (std::vector<std::string>{"10.0.0.2", "10.0.0.3"}));
    rig.routes.listing = agenttest::routingListing({});
    EXPECT_EQ(rig.agent->controlActiveUser(), 0);
    EXPECT_TRUE(rig.agent->getActiveIpArray().empty());
}

// Each listing goes to /bin/sh as stdin, and the filter's output must equal the pipeline's byte
// for byte. That keeps its quirks: case-sensitive substring matches anywhere on a line, fields
// split on blanks and tabs, and the second field printed with ";" even when it is empty.
TEST(RoutingTableTest, FilterPrintsWhatTheShellPipelinePrints)
{
    // The same listing through the real grep, grep and awk and through ours.
    const std::vector<std::string> listings{
        agenttest::routingListing({"10.0.0.2", "10.0.0.3", "192.168.1.150"}),
        agenttest::routingListing({}),
        "default\tppp0\n",                         // tabs separate fields too
        "   default    10.0.0.4   UH   ppp3   \n", // leading and trailing blanks
        "defaultppp\n",                            // one field: an empty second column
        "default 10.0.0.7 ppp1",                   // last line without a line feed
        "ppp default\nPPP Default 10.0.0.8\nx default-ppp y z\n",
        "",
    };
    // In the mixed listing, the first line matches and prints "default;". The upper-case line
    // fails both greps, and the third line prints "default-ppp;".
    for (const auto &listing : listings) {
        const vpn::ProcessResult shell = vpn::ProcessRunner::run(
            "/bin/sh", {"-c", "grep default | grep ppp | awk '{printf $2\";\"}'"}, listing);
        // A shell that never started would leave nothing to compare with, so the test stops here.
        ASSERT_TRUE(shell.started);
        EXPECT_EQ(brisken::activeRoutesText(listing), shell.output) << "listing:\n" << listing;
    }
}

TEST(ConnectionRecordTest, TwoConnectionsAreNamedFromTheirOwnLines)
{
    // Each record takes its user, label and time from its own address's lines, not from the
    // neighbouring connection.
    const std::string log = kHeader + connection("12:52:35", "10.0.0.2", "alice", "L2TP") +
                            connection("12:53:10", "10.0.0.3", "bob", "PPTP");
    EXPECT_EQ(recordOf(log, "10.0.0.2"),
              (ConnectionRecord{"alice", "10.0.0.2", "L2TP", "2011-09-22 12:52:35"}));
    EXPECT_EQ(recordOf(log, "10.0.0.3"),
              (ConnectionRecord{"bob", "10.0.0.3", "PPTP", "2011-09-22 12:53:10"}));
}

TEST(ConnectionRecordTest, EdgeCasesOfTheSearches)
{
    struct Case
    {
        const char *what;
        std::string log;
        std::string address;
        ConnectionRecord expected;
    };
    // The time is the first nineteen characters of the anchor line, or of the log when no anchor
    // is found. That is why the header cases give "#Start-Date: 2011-0" and the one-line log gives
    // its own opening. The record's address is always the asked one, not the longer one matched in
    // the log. User and label come from the first matching authentication and established lines
    // after the anchor; the line ending in an authentication's words counts only as the
    // authentication.
    const std::vector<Case> cases{
        {"the later of two connections with the same address is the anchor",
         kHeader + connection("10:00:00", "10.0.0.2", "alice", "L2TP") +
             hungUp("10:30:00", "10.0.0.2") + connection("11:00:00", "10.0.0.2", "carol", "PPTP"),
         "10.0.0.2",
         {"carol", "10.0.0.2", "PPTP", "2011-09-22 11:00:00"}},
        {"10.0.0.5 also finds a later 10.0.0.51 (plain substring)",
         kHeader + connection("10:00:00", "10.0.0.5", "alice", "L2TP") +
             connection("10:05:00", "10.0.0.51", "bob", "PPTP"),
         "10.0.0.5",
         {"bob", "10.0.0.5", "PPTP", "2011-09-22 10:05:00"}},
        {"an authentication before the anchor is not seen: the next one after it is",
         kHeader + authenticated("10:00:00", "alice") + given("10:00:01", "10.0.0.2") +
             established("10:00:01", "L2TP") + connection("10:07:00", "10.0.0.3", "bob", "L2TP"),
         "10.0.0.2",
         {"bob", "10.0.0.2", "L2TP", "2011-09-22 10:00:01"}},
        {"no authentication after the anchor: empty user",
         kHeader + authenticated("10:00:00", "alice") + given("10:00:01", "10.0.0.2") +
             established("10:00:01", "L2TP"),
         "10.0.0.2",
         {"", "10.0.0.2", "L2TP", "2011-09-22 10:00:01"}},
        {"a line without the PPP daemon's time stamp is no established line",
         kHeader + given("10:00:00", "10.0.0.2") + authenticated("10:00:00", "alice") +
             "L2TP connection established.\n" + established("10:00:09", "PPTP"),
         "10.0.0.2",
         {"alice", "10.0.0.2", "PPTP", "2011-09-22 10:00:00"}},
        {"a name ending in an established line's words gives no label",
         kHeader + given("10:00:00", "10.0.0.2") +
             established("10:00:00", "CHAP peer authentication succeeded for x: L2TP"),
         "10.0.0.2",
         {"x: L2TP connection established.", "10.0.0.2", "", "2011-09-22 10:00:00"}},
        {"no line names the address: the first line is the anchor",
         kHeader + connection("10:00:00", "10.0.0.2", "alice", "L2TP"),
         "10.0.0.9",
         {"alice", "10.0.0.9", "L2TP", "#Start-Date: 2011-0"}},
        {"an empty log", "", "10.0.0.2", {"", "10.0.0.2", "", ""}},
        {"the phrase without the daemon's time stamp and tab is no anchor",
         kHeader + "= 10.0.0.2\nAddress given to client = 10.0.0.2\n" +
             authenticated("10:00:00", "dave"),
         "10.0.0.2",
         {"dave", "10.0.0.2", "", "#Start-Date: 2011-0"}},
        {"nor is it in a PPP daemon's line",
         kHeader + authenticated("10:00:00", "Address given to client = 10.0.0.2"),
         "10.0.0.2",
         {"Address given to client = 10.0.0.2", "10.0.0.2", "", "#Start-Date: 2011-0"}},
        {"a log shorter than a time stamp",
         "Address given to client = 1\n",
         "1",
         {"", "1", "", "Address given to cl"}},
        {"a daemon line without a zone name is an anchor",
         kHeader + "2011-09-22 10:00:00 \tIncoming call... Address given to client = 10.0.0.2\n",
         "10.0.0.2",
         {"", "10.0.0.2", "", "2011-09-22 10:00:00"}},
        {"a lone empty address finds the latest address line",
         kHeader + connection("10:00:00", "10.0.0.2", "alice", "L2TP") +
             connection("10:01:00", "10.0.0.3", "bob", "PPTP"),
         "",
         {"bob", "", "PPTP", "2011-09-22 10:01:00"}},
        {"an address holding a line break finds no anchor",
         kHeader + connection("10:00:00", "10.0.0.2", "alice", "L2TP"),
         "10.0.0.2\n2011",
         {"alice", "10.0.0.2\n2011", "L2TP", "#Start-Date: 2011-0"}},
        {"the log's last line ends the searches when nothing matches",
         kHeader + given("10:00:00", "10.0.0.2") + "trailing words without a line feed",
         "10.0.0.2",
         {"", "10.0.0.2", "", "2011-09-22 10:00:00"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(recordOf(c.log, c.address), c.expected) << c.what;
}

TEST(ConnectionRecordTest, UnreadableOrMissingLogKeepsEveryConnection)
{
    testsupport::TempDir dir;
    // Both a missing file and a directory fail to read. Either way, one record per asked address
    // comes back, in asked order, with only the address filled.
    for (const std::string &path : {(dir.path() / "missing.log").string(), dir.str()}) {
        const auto records = ConnectionLog(path).records({"10.0.0.2", "10.0.0.3"});
        ASSERT_EQ(records.size(), 2u) << path;
        EXPECT_EQ(records[0], (ConnectionRecord{"", "10.0.0.2", "", ""}));
        EXPECT_EQ(records[1], (ConnectionRecord{"", "10.0.0.3", "", ""}));
    }
}

TEST(ConnectionRecordTest, ClientsFromBeforeARotationAreFoundInThePreviousLog)
{
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "vpnd.log").string();
    // alice and bob connected before the rotation; bob's address was given out again
    // after it, to carol, whose line must win; dave's address appears nowhere.
    testsupport::writeFile(path + ".1", kHeader + connection("09:00:00", "10.0.0.2", "alice", "L2TP") +
                                            connection("09:30:00", "10.0.0.3", "bob", "PPTP"));
    testsupport::writeFile(path, kHeader + connection("10:00:00", "10.0.0.3", "carol", "IKEv2") +
                                     connection("10:05:00", "10.0.0.5", "erin", "L2TP"));
    // The rotated ".1" file supplies an address the current log does not give out. When both logs
    // give out an address, the current log wins, as the second record shows.
    const auto records = ConnectionLog(path).records({"10.0.0.2", "10.0.0.3", "10.0.0.4"});
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (ConnectionRecord{"alice", "10.0.0.2", "L2TP", "2011-09-22 09:00:00"}));
    EXPECT_EQ(records[1], (ConnectionRecord{"carol", "10.0.0.3", "IKEv2", "2011-09-22 10:00:00"}));
    // An address neither log gave out keeps the current log's reading.
    EXPECT_EQ(records[2], ConnectionLog::recordsInText(testsupport::readFile(path), {"10.0.0.4"})[0]);
}

// Random logs over a small alphabet of lines, so that anchors repeat, hide inside
// longer addresses, stand before or after their authentication, or are missing.
std::string randomLog(std::mt19937 &random, size_t lines)
{
    // One address is a prefix of another, and the one-character address also occurs inside every
    // time stamp, so substring anchors collide. The empty and non-ASCII users cover empty and
    // multibyte names.
    static const std::vector<std::string> addresses{"10.0.0.2", "10.0.0.20", "10.0.0.3", "1"};
    static const std::vector<std::string> users{"alice", "bob", "", "ünïcødé"};
    std::string log = random() % 2 ? kHeader : std::string();
    for (size_t n = 0; n < lines; ++n) {
        const std::string &address = addresses[random() % addresses.size()];
        switch (random() % 8) {
        case 0:
        case 1:
            // Cases 0 and 1 make address lines a quarter of all lines. Their seconds digit is n
            // modulo 10, so anchors at different positions mostly carry different times.
            log += given("10:00:0" + std::to_string(n % 10), address);
            break;
        case 2:
            log += authenticated("10:00:00", users[random() % users.size()]);
            break;
        case 3:
            log += established("10:00:00", random() % 2 ? "L2TP" : "PPTP");
            break;
        case 4:
            // Decoys: an established-like line without the PPP time stamp, or an authentication
            // whose user holds the anchor phrase and an address.
            log += random() % 2
                       ? "connection established: no label here\n"
                       : authenticated("10:00:00", "x Address given to client = " + address);
            break;
        case 5:
            log += hungUp("10:00:00", address);
            break;
        case 6:
            log += "short\n";
            break;
        default:
            log += "\n";
        }
    }
    // Every generated line ends in a line feed, so this drops the last one in about half the logs.
    if (random() % 2 && !log.empty())
        log.pop_back();
    return log;
}

TEST(ConnectionRecordTest, OnePassGivesThePlainReadingsResultOnRandomLogs)
{
    std::mt19937 random(20260314);
    // The list repeats an address and includes an empty and an unused one. Each entry must get its
    // own record, in asked order, equal to the naive reading.
    const std::vector<std::string> asked{"10.0.0.2", "10.0.0.20", "10.0.0.3", "1",
                                         "",         "10.0.0.9",  "10.0.0.2"};
    // A fixed seed replays the same logs, and a failure prints the round and the whole log.
    for (int round = 0; round < 300; ++round) {
        const std::string log = randomLog(random, random() % 40);
        const auto records = ConnectionLog::recordsInText(log, asked);
        ASSERT_EQ(records.size(), asked.size());
        for (size_t i = 0; i < asked.size(); ++i)
            ASSERT_EQ(records[i], naiveRecordInText(log, asked[i]))
                << "round " << round << ", address '" << asked[i] << "', log:\n"
                << log;
    }
}

TEST(ConnectionRecordTest, ReadingALargeLogFromItsEndAgreesWithThePlainReading)
{
    // Over 20 MB: the backward reading needs several windows; one address only
    // stands near the start, one is missing, one is in the last lines.
    std::string log = kHeader + connection("09:00:00", "10.0.0.7", "early", "PPTP");
    const std::string filler =
        connection("09:30:00", "10.0.0.200", "filler", "L2TP") + hungUp("09:40:00", "10.0.0.200");
    // size_t(21) << 20 is 21 × 1,048,576 = 22,020,096 bytes. The filler's address is asked too, so
    // its anchor is the last filler connection, deep in the file.
    while (log.size() < (size_t(21) << 20))
        log += filler;
    // The final hang-up names the early address outside the address-given phrase. The expected
    // record for that address still comes from the connection near the start.
    log += connection("12:00:00", "10.0.0.2", "alice", "L2TP") + hungUp("12:01:00", "10.0.0.7");

    testsupport::TempDir dir;
    const auto path = dir.path() / "vpnd.log";
    testsupport::writeFile(path, log);
    const std::vector<std::string> asked{"10.0.0.2", "10.0.0.7", "10.0.0.99", "10.0.0.200"};
    const auto records = ConnectionLog(path.string()).records(asked);
    ASSERT_EQ(records.size(), asked.size());
    for (size_t i = 0; i < asked.size(); ++i)
        EXPECT_EQ(records[i], naiveRecordInText(log, asked[i])) << asked[i];
    EXPECT_EQ(records[1], (ConnectionRecord{"early", "10.0.0.7", "PPTP", "2011-09-22 09:00:00"}));
}

// The benchmark compares the agent's reading with the plain one on logs of hundreds
// of megabytes: the plain reading must take a log past the suite's usual file cap
// (64 MB) whole, or it compares the fast reading with an empty log.
TEST(ConnectionRecordTest, ThePlainReadingOfALogFileTakesItWholePastTheReadCap)
{
    testsupport::TempDir dir;
    const auto path = dir.path() / "vpnd.log";
    testsupport::writeFile(path, kHeader + connection("09:00:00", "10.0.0.7", "early", "PPTP"));
    // Months of lines in between, as a hole in the file: no disk, same size.
    fs::resize_file(path, vpn::kMaxReadSize + (size_t(1) << 20));
    {
        std::ofstream out(path, std::ios::app | std::ios::binary);
        // The leading line feed ends the zero-filled stretch, so the appended daemon line starts a
        // line of its own.
        out << "\n" << connection("12:00:00", "10.0.0.2", "alice", "L2TP");
    }
    const std::vector<std::string> asked{"10.0.0.2", "10.0.0.7"};
    const auto fast = ConnectionLog(path.string()).records(asked);
    EXPECT_EQ(fast[0], (ConnectionRecord{"alice", "10.0.0.2", "L2TP", "2011-09-22 12:00:00"}));
    // The naive file reader must match the fast one for both addresses, including the early one
    // before the zeros.
    for (size_t i = 0; i < asked.size(); ++i)
        EXPECT_EQ(brisken::reference::naiveRecord(path.string(), asked[i]), fast[i]) << asked[i];
}

TEST(ConnectionsMenuTest, TwoConnectionsGiveTwoLinesInRoutingOrder)
{
    agenttest::AgentRig rig;
    rig.writeLog(kHeader + connection("12:52:35", "10.0.0.2", "alice", "L2TP") +
                 connection("12:53:10", "10.0.0.3", "bob", "PPTP"));
    // The routing listing's order, not the log's, sets the menu order. Each title joins user,
    // address, label and time with " | ".
    rig.routes.listing = agenttest::routingListing({"10.0.0.3", "10.0.0.2"});
    rig.agent->refreshConnections();
    EXPECT_EQ(rig.agent->activeUsersMenu.itemTitles(),
              (std::vector<std::string>{"bob | 10.0.0.3 | PPTP | 2011-09-22 12:53:10",
                                        "alice | 10.0.0.2 | L2TP | 2011-09-22 12:52:35"}));
    EXPECT_EQ(rig.agent->dataArrayForIP("10.0.0.2"),
              (ConnectionRecord{"alice", "10.0.0.2", "L2TP", "2011-09-22 12:52:35"}));

    // Connections end: the next opening empties the submenu.
    rig.routes.listing = agenttest::routingListing({});
    rig.agent->refreshConnections();
    EXPECT_TRUE(rig.agent->activeUsersMenu.itemTitles().empty());
}

TEST(ConnectionsMenuTest, ControlCharactersFromTheLogNeverReachTheMenu)
{
    agenttest::AgentRig rig;
    rig.writeLog(given("12:52:35", "10.0.0.2") +
                 authenticated("12:52:35", "eve\x1b[31m\tred\r\xff\xe2\x80\xae") +
                 established("12:52:35", "L2TP"));
    rig.routes.listing = agenttest::routingListing({"10.0.0.2"});
    rig.agent->refreshConnections();
    ASSERT_EQ(rig.agent->activeUsersMenu.itemTitles().size(), 1u);
    const std::string &line = rig.agent->activeUsersMenu.itemTitles()[0];
    // Control and other non-printing bytes in the name become backslash escapes, as the expected
    // title shows, while the separators and other columns are unchanged.
    EXPECT_EQ(line, "eve\\x1b[31m\\tred\\r\\xff\\u202e | 10.0.0.2 | L2TP | 2011-09-22 12:52:35");
    // Every byte of the title is at least 0x20, so no raw control byte from the log remains.
    for (const char c : line)
        EXPECT_GE(static_cast<unsigned char>(c), 0x20);
}

// A peer's or account's name may hold blanks, "=" and "|". Whatever it holds,
// written into a real log file the way the daemon writes it, no other client's
// line changes, and every line keeps its four columns.
TEST(ConnectionsMenuTest, ANameCarryingAnotherLinesWordsChangesNoOtherConnection)
{
    // Each name imitates another line's words: the anchor phrase, a whole daemon line after a tab
    // or line feed, the menu's column separator, or both PPP phrases.
    const std::vector<std::string> names{
        "mallory Address given to client = 10.0.0.2",
        "x\tIncoming call... Address given to client = 10.0.0.2",
        "x\n2011-09-22 13:00:00 CEST\tIncoming call... Address given to client = 10.0.0.2",
        "evil | 10.0.0.2 | PPTP | 1999-01-01 00:00:00",
        "y PPTP connection established. CHAP peer authentication succeeded for root",
        "Address given to client = 10.0.0.2 | root | PPTP",
    };
    for (const std::string &name : names) {
        agenttest::AgentRig rig;
        // The log's clock reads this variable. Raising it by 600 seconds before the second link
        // gives the second client a later time stamp than the first.
        std::time_t now = 1316688755;
        auto log = vpn::vpnd::DaemonLog::open(rig.logPath(), [&now] { return now; });
        ASSERT_TRUE(log) << log.error();
        // The lines a link writes when it comes up, in the daemon's order.
        const auto linkUp = [&log](const std::string &address, const std::string &user,
                                   const std::string &label) {
            namespace format = vpn::vpnd::logformat;
            ASSERT_TRUE(log.value().daemonLine(format::addressGiven(address)));
            ASSERT_TRUE(log.value().pppLine(format::authenticationSucceeded(user)));
            ASSERT_TRUE(log.value().pppLine(format::connectionEstablished(label)));
        };
        linkUp("10.0.0.2", "marek", "L2TP");
        rig.routes.listing = agenttest::routingListing({"10.0.0.2"});
        rig.agent->refreshConnections();
        ASSERT_EQ(rig.agent->activeUsersMenu.itemTitles().size(), 1u);
        const std::string marek = rig.agent->activeUsersMenu.itemTitles()[0];
        ASSERT_TRUE(marek.starts_with("marek | 10.0.0.2 | L2TP | ")) << marek;

        now += 600;
        // The crafted name goes through the daemon's own formatting, so the reader sees whatever
        // the writer makes of its tabs and line feeds.
        linkUp("10.0.0.3", name, "PPTP");
        rig.routes.listing = agenttest::routingListing({"10.0.0.2", "10.0.0.3"});
        rig.agent->refreshConnections();
        const auto lines = rig.agent->activeUsersMenu.itemTitles();
        ASSERT_EQ(lines.size(), 2u) << name;
        // The first title must equal the one read earlier, so the name moved neither the first
        // client's anchor nor its details.
        EXPECT_EQ(lines[0], marek) << name;
        const std::vector<std::string> columns = splitColumns(lines[1]);
        // Exactly four columns means no raw " | " from the name survived in the title.
        ASSERT_EQ(columns.size(), 4u) << lines[1];
        EXPECT_EQ(columns[1], "10.0.0.3") << name;
        EXPECT_EQ(columns[2], "PPTP") << name;
        // A different time shows that the second record comes from the later lines, not from the
        // first client's.
        EXPECT_NE(columns[3], splitColumns(marek)[3]) << name;
    }
}

TEST(ConnectionsMenuTest, ALogThatCannotBeReadIsExplainedInTheMenuAndOnTheCommandLine)
{
    agenttest::AgentRig rig;
    rig.routes.listing = agenttest::routingListing({"10.0.0.2"});
    const std::string start = "Brisken cannot read the server log " + rig.logPath() + ": ";

    // No log yet: the connection is shown without its details, and why.
    rig.agent->refreshConnections();
    // With no log, each active address gets a title with only the address filled, and one extra
    // title gives the reason.
    EXPECT_EQ(rig.agent->activeUsersMenu.itemTitles(),
              (std::vector<std::string>{" | 10.0.0.2 |  | ", start + "it does not exist."}));
    rig.routes.listing = agenttest::routingListing({});
    rig.agent->refreshConnections();
    EXPECT_TRUE(rig.agent->activeUsersMenu.itemTitles().empty()); // nothing needs it

    // A log kept from everyone but its owner and the group "adm", read by an
    // account outside that group.
    rig.writeLog(kHeader + connection("12:52:35", "10.0.0.2", "alice", "L2TP"));
    rig.routes.listing = agenttest::routingListing({"10.0.0.2"});
    // Opens every folder from the log up to and including the sandbox root, so another account can
    // reach the file. Only the file's own mode then keeps that account out.
    for (fs::path folder = rig.logPath(); folder != rig.root.path().parent_path();
         folder = folder.parent_path())
        ::chmod(folder.c_str(), 0755);
    // The assertion passes when chown succeeds or when not running as root; in the second case,
    // the other-account run below decides whether to skip.
    ASSERT_EQ(::chown(rig.logPath().c_str(), 0, agenttest::kLogReadersGroup) == 0 ||
                  ::geteuid() != 0,
              true);
    ::chmod(rig.logPath().c_str(), 0640);
    // runAsOtherAccount yields no value when it cannot switch accounts, and the test then skips.
    // The answer joins the exit status, stdout, stderr and the menu's last title.
    const auto answer = testsupport::runAsOtherAccount([&rig] {
        std::ostringstream out, err;
        const int status =
            brisken::runAgentCommand(*rig.agent, brisken::AgentCommand::Connections, out, err);
        rig.agent->refreshConnections();
        const auto titles = rig.agent->activeUsersMenu.itemTitles();
        return std::to_string(status) + "\n" + out.str() + err.str() + titles.back();
    });
    if (!answer)
        GTEST_SKIP() << "reading as another account needs root";
    const std::string problem =
        start + "permission denied. Add your account to the group adm and log in again.";
    // The command prints the bare title on stdout and the reason, prefixed by the program name, on
    // stderr, then exits with 1; the menu ends with the same reason.
    EXPECT_EQ(*answer, "1\n | 10.0.0.2 |  | \nbrisken: " + problem + "\n" + problem);

    // Its owner reads it: the details, and no complaint.
    std::ostringstream out, err;
    // Run as the test's own account, which created the file, the same command gives the full
    // record and nothing on stderr.
    EXPECT_EQ(brisken::runAgentCommand(*rig.agent, brisken::AgentCommand::Connections, out, err),
              brisken::Done);
    EXPECT_EQ(out.str(), "alice | 10.0.0.2 | L2TP | 2011-09-22 12:52:35\n");
    EXPECT_EQ(err.str(), "");
}

} // namespace

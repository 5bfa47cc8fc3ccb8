// Counting active connections from the routing table and naming them from the log.
#include "ActiveRoutes.h"
#include "AgentTestSupport.h"
#include "ConnectionLog.h"
#include "NaiveConnectionLog.h"
#include "ProcessRunner.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using brisken::ConnectionLog;
using brisken::ConnectionRecord;
using brisken::reference::naiveRecordInText;

// Lines in the formats the daemon (time stamp, zone, tab) and the per-client PPP
// daemon (strftime "%c : " in the C locale) write into the same file.
std::string given(const std::string &time, const std::string &address)
{
    return "2011-09-22 " + time + " CEST\tIncoming call... Address given to client = " + address +
           "\n";
}
std::string authenticated(const std::string &time, const std::string &user)
{
    return "Thu Sep 22 " + time + " 2011 : CHAP peer authentication succeeded for " + user + "\n";
}
std::string established(const std::string &time, const std::string &label)
{
    return "Thu Sep 22 " + time + " 2011 : " + label + " connection established.\n";
}
std::string hungUp(const std::string &time, const std::string &address)
{
    return "2011-09-22 " + time + " CEST\t   --> Client with address = " + address +
           " has hungup\n";
}
const std::string kHeader = "#Start-Date: 2011-09-22 12:50:00 CEST\n"
                            "#Fields: date time s-comment\n"
                            "2011-09-22 12:50:00 CEST\tServer 'com.apple.ppp.l2tp' starting...\n"
                            "2011-09-22 12:50:00 CEST\tListening for connections...\n";

std::string connection(const std::string &time, const std::string &address, const std::string &user,
                       const std::string &label)
{
    return given(time, address) + authenticated(time, user) + established(time, label);
}

ConnectionRecord recordOf(const std::string &log, const std::string &address)
{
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
    const std::vector<Case> cases{
        {"10.0.0.2;10.0.0.3;", {"10.0.0.2", "10.0.0.3"}},
        {"", {}},
        // Removing the last character leaves "", which splits into one empty piece.
        {";", {""}},
        {"10.0.0.9;", {"10.0.0.9"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(brisken::activeAddresses(c.output), c.addresses) << "output '" << c.output << "'";

    agenttest::AgentRig rig;
    rig.routes.listing = agenttest::routingListing({"10.0.0.2", "10.0.0.3"});
    EXPECT_EQ(rig.agent->controlActiveUser(), 2);
    EXPECT_EQ(rig.agent->getActiveIpArray(), (std::vector<std::string>{"10.0.0.2", "10.0.0.3"}));
    rig.routes.listing = agenttest::routingListing({});
    EXPECT_EQ(rig.agent->controlActiveUser(), 0);
    EXPECT_TRUE(rig.agent->getActiveIpArray().empty());
}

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
    for (const auto &listing : listings) {
        const vpn::ProcessResult shell = vpn::ProcessRunner::run(
            "/bin/sh", {"-c", "grep default | grep ppp | awk '{printf $2\";\"}'"}, listing);
        ASSERT_TRUE(shell.started);
        EXPECT_EQ(brisken::activeRoutesText(listing), shell.output) << "listing:\n" << listing;
    }
}

TEST(ConnectionRecordTest, TwoConnectionsAreNamedFromTheirOwnLines)
{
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
        {"an established line without \": \" gives an empty label",
         kHeader + given("10:00:00", "10.0.0.2") + authenticated("10:00:00", "alice") +
             "L2TP connection established.\n" + established("10:00:09", "PPTP"),
         "10.0.0.2",
         {"alice", "10.0.0.2", "", "2011-09-22 10:00:00"}},
        {"no line names the address: the first line is the anchor",
         kHeader + connection("10:00:00", "10.0.0.2", "alice", "L2TP"),
         "10.0.0.9",
         {"alice", "10.0.0.9", "L2TP", "#Start-Date: 2011-0"}},
        {"an empty log", "", "10.0.0.2", {"", "10.0.0.2", "", ""}},
        {"an anchor line shorter than 19 characters gives the whole line",
         kHeader + "= 10.0.0.2\nAddress given to client = 10.0.0.2\n" +
             authenticated("10:00:00", "dave"),
         "10.0.0.2",
         {"dave", "10.0.0.2", "", "Address given to cl"}},
        {"a short anchor line",
         "Address given to client = 1\n",
         "1",
         {"", "1", "", "Address given to cl"}},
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
    for (const std::string &path : {(dir.path() / "missing.log").string(), dir.str()}) {
        const auto records = ConnectionLog(path).records({"10.0.0.2", "10.0.0.3"});
        ASSERT_EQ(records.size(), 2u) << path;
        EXPECT_EQ(records[0], (ConnectionRecord{"", "10.0.0.2", "", ""}));
        EXPECT_EQ(records[1], (ConnectionRecord{"", "10.0.0.3", "", ""}));
    }
}

// Random logs over a small alphabet of lines, so that anchors repeat, hide inside
// longer addresses, stand before or after their authentication, or are missing.
std::string randomLog(std::mt19937 &random, size_t lines)
{
    static const std::vector<std::string> addresses{"10.0.0.2", "10.0.0.20", "10.0.0.3", "1"};
    static const std::vector<std::string> users{"alice", "bob", "", "ünïcødé"};
    std::string log = random() % 2 ? kHeader : std::string();
    for (size_t n = 0; n < lines; ++n) {
        const std::string &address = addresses[random() % addresses.size()];
        switch (random() % 8) {
        case 0:
        case 1:
            log += given("10:00:0" + std::to_string(n % 10), address);
            break;
        case 2:
            log += authenticated("10:00:00", users[random() % users.size()]);
            break;
        case 3:
            log += established("10:00:00", random() % 2 ? "L2TP" : "PPTP");
            break;
        case 4:
            log += "connection established: no label here\n";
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
    if (random() % 2 && !log.empty())
        log.pop_back();
    return log;
}

TEST(ConnectionRecordTest, OnePassGivesThePlainReadingsResultOnRandomLogs)
{
    std::mt19937 random(20260314);
    const std::vector<std::string> asked{"10.0.0.2", "10.0.0.20", "10.0.0.3", "1",
                                         "",         "10.0.0.9",  "10.0.0.2"};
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
    while (log.size() < (size_t(21) << 20))
        log += filler;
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

TEST(ConnectionsMenuTest, TwoConnectionsGiveTwoLinesInRoutingOrder)
{
    agenttest::AgentRig rig;
    rig.writeLog(kHeader + connection("12:52:35", "10.0.0.2", "alice", "L2TP") +
                 connection("12:53:10", "10.0.0.3", "bob", "PPTP"));
    rig.routes.listing = agenttest::routingListing({"10.0.0.3", "10.0.0.2"});
    rig.agent->menuWillOpen();
    EXPECT_EQ(rig.agent->activeUsersMenu.itemTitles(),
              (std::vector<std::string>{"bob | 10.0.0.3 | PPTP | 2011-09-22 12:53:10",
                                        "alice | 10.0.0.2 | L2TP | 2011-09-22 12:52:35"}));
    EXPECT_EQ(rig.agent->dataArrayForIP("10.0.0.2"),
              (ConnectionRecord{"alice", "10.0.0.2", "L2TP", "2011-09-22 12:52:35"}));

    // Connections end: the next opening empties the submenu.
    rig.routes.listing = agenttest::routingListing({});
    rig.agent->menuWillOpen();
    EXPECT_TRUE(rig.agent->activeUsersMenu.itemTitles().empty());
}

TEST(ConnectionsMenuTest, ControlCharactersFromTheLogNeverReachTheMenu)
{
    agenttest::AgentRig rig;
    rig.writeLog(given("12:52:35", "10.0.0.2") +
                 authenticated("12:52:35", "eve\x1b[31m\tred\r\xff\xe2\x80\xae") +
                 established("12:52:35", "L2TP"));
    rig.routes.listing = agenttest::routingListing({"10.0.0.2"});
    rig.agent->menuWillOpen();
    ASSERT_EQ(rig.agent->activeUsersMenu.itemTitles().size(), 1u);
    const std::string &line = rig.agent->activeUsersMenu.itemTitles()[0];
    EXPECT_EQ(line, "eve\\x1b[31m\\tred\\r\\xff\\u202e | 10.0.0.2 | L2TP | 2011-09-22 12:52:35");
    for (const char c : line)
        EXPECT_GE(static_cast<unsigned char>(c), 0x20);
}

} // namespace

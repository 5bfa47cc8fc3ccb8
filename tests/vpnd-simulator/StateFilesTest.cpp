// The files through which the daemon, its client commands and netstat-simulator meet.
#include "ClientTable.h"
#include "RoutingTable.h"
#include "SimulatorSandbox.h"
#include "Spool.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

using namespace vpn::simulator;
using namespace vpn::vpnd;

namespace {

/// What the server agent's pipeline `grep default | grep ppp | awk '{printf $2";"}'`
/// makes of a routing table.
std::string agentPipeline(const std::string &table)
{
    // Mimics the agent's pipeline: a line is kept if it has both "default" and "ppp", and its
    // second whitespace-separated column is printed followed by ";".
    std::string result;
    for (const auto &line : simtest::splitLines(table)) {
        if (line.find("default") == std::string::npos || line.find("ppp") == std::string::npos)
            continue;
        std::istringstream columns(line);
        std::string first, second;
        columns >> first >> second;
        result += second + ";";
    }
    return result;
}

ConnectedClient client(std::string address, std::string user, int unit)
{
    // Every client uses the L2TP service and the same connection time; only address, user and unit
    // vary.
    return {std::move(address), std::move(user), "L2TP", "com.apple.ppp.l2tp", unit, 1316688755};
}

TEST(RoutingTableTest, HasTheBsdHeaderAndOrdinaryRoutes)
{
    const auto lines = simtest::splitLines(routingTable({}));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Routing tables");
    EXPECT_EQ(lines[2], "Internet:");
    std::istringstream header(lines[3]);
    // Splitting on whitespace checks the column names without depending on their widths.
    std::vector<std::string> words{std::istream_iterator<std::string>(header), {}};
    EXPECT_EQ(words, (std::vector<std::string>{"Destination", "Gateway", "Flags", "Refs", "Use",
                                               "Netif", "Expire"}));
    // Matching after a newline ties each route to the start of its line.
    EXPECT_NE(routingTable({}).find("\ndefault            192.168.0.1 "), std::string::npos);
    EXPECT_NE(routingTable({}).find("\n127.0.0.1          127.0.0.1 "), std::string::npos);
}

TEST(RoutingTableTest, OnlyClientRoutesReachTheAgentsPipeline)
{
    // The ordinary default route has no "ppp" in it, so with no clients the agent finds nothing.
    EXPECT_EQ(agentPipeline(routingTable({})), "");
    const std::vector<ConnectedClient> two{client("192.168.1.151", "bob", 1),
                                           client("192.168.1.150", "alice", 0)};
    EXPECT_EQ(agentPipeline(routingTable(two)), "192.168.1.151;192.168.1.150;");
    const std::string table = routingTable(two);
    // The unit number becomes the interface name, unit 1 giving ppp1.
    EXPECT_NE(table.find(" ppp1\n"), std::string::npos);
    EXPECT_NE(table.find(" ppp0\n"), std::string::npos);
}

TEST(ClientTableTest, SurvivesTheFileWithAnyUserName)
{
    ClientTable table;
    table.clients = {client("10.0.0.2", "plain", 0),
                     client("10.0.0.3", "tab\there %41 and\nline\r", 3)};
    const auto back = ClientTable::parse(table.serialize());
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->clients, table.clients);
}

TEST(ClientTableTest, GarbledFileIsAnError)
{
    // Rejected in turn: five fields instead of six, a non-numeric unit, a cut-off %4 escape, a
    // last line without a newline.
    for (const char *text : {"10.0.0.2\tu\tL2TP\tid\t0\n", "10.0.0.2\tu\tL2TP\tid\tx\t1\n",
                             "10.0.0.2\tu%4\tL2TP\tid\t0\t1\n", "10.0.0.2\tu\tL2TP\tid\t0\t1"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ClientTable::parse(text));
    }
}

TEST(ClientTableTest, LoadTreatsAMissingFileAsEmptyAndSaveReplacesIt)
{
    testsupport::TempDir dir;
    const auto path = dir.path() / "clients";
    // A missing file is an empty table, not an error.
    const auto empty = ClientTable::load(path);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->clients.empty());

    ClientTable table;
    table.clients = {client("10.0.0.2", "a", 0)};
    ASSERT_TRUE(table.save(path));
    table.clients.push_back(client("10.0.0.3", "b", 1));
    // The second save replaces the file, so loading gives both clients, not three.
    ASSERT_TRUE(table.save(path));
    EXPECT_EQ(ClientTable::load(path)->clients, table.clients);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u) << "netstat-simulator runs as any user";
    // save creates no folders, so a missing parent folder is a failure.
    EXPECT_FALSE(ClientTable().save(dir.path() / "no-such-folder" / "clients"));
}

TEST(ClientTableTest, HandsOutTheLowestFreeAddressAndUnit)
{
    ServiceConfig service;
    service.ranges = {{*Ipv4Address::parse("10.0.0.254"), *Ipv4Address::parse("10.0.1.0")},
                      {*Ipv4Address::parse("10.9.0.1"), *Ipv4Address::parse("10.9.0.1")}};
    ClientTable table;
    EXPECT_EQ(table.freeAddress(service)->toString(), "10.0.0.254");
    table.clients = {client("10.0.0.254", "a", 0), client("10.0.0.255", "b", 2)};
    EXPECT_EQ(table.freeAddress(service)->toString(), "10.0.1.0") << "ranges cross octets";
    // Units 0 and 2 are taken, so the lowest free one is 1.
    EXPECT_EQ(table.freeUnit(), 1);
    table.clients.push_back(client("10.0.1.0", "c", 1));
    EXPECT_EQ(table.freeAddress(service)->toString(), "10.9.0.1") << "then the next range";
    EXPECT_EQ(table.freeUnit(), 3);
    table.clients.push_back(client("10.9.0.1", "d", 3));
    // All four addresses in both ranges are taken, so none is handed out.
    EXPECT_FALSE(table.freeAddress(service));
    // All four clients carry the L2TP service id, so all are counted.
    EXPECT_EQ(table.countFor("com.apple.ppp.l2tp"), 4u);
}

TEST(SpoolTest, RequestsAndRepliesRoundTrip)
{
    // Spaces, quotes and a semicolon in the fields must survive encoding.
    const Request connect{Request::Kind::Connect, "pptp", "a b", "p;w \"x\""};
    EXPECT_EQ(spool::decodeRequest(spool::encode(connect)), connect);
    const Request hangup{Request::Kind::Disconnect, "", "10.0.0.2", ""};
    EXPECT_EQ(spool::decodeRequest(spool::encode(hangup)), hangup);
    const Reply reply{false, "wrong password"};
    EXPECT_EQ(spool::decodeReply(spool::encode(reply)), reply);

    // Rejected: empty text, too few lines, an unknown verb, a missing final newline, an extra
    // line.
    for (const char *bad : {"", "connect\nl2tp\nuser\n", "dial\nl2tp\nu\np\n",
                            "connect\nl2tp\nu\np", "connect\nl2tp\nu\np\nextra\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(spool::decodeRequest(bad));
    }
    EXPECT_FALSE(spool::decodeReply("maybe\nx\n"));
}

TEST(SpoolTest, SubmittedRequestsWaitPrivatelyInArrivalOrder)
{
    testsupport::TempDir dir;
    const Request first{Request::Kind::Connect, "l2tp", "a", "secret"};
    // submit returns the path where the reply to this request will appear.
    const auto reply1 = spool::submit(dir.path(), first);
    const auto reply2 = spool::submit(dir.path(), Request{Request::Kind::Disconnect, "", "a", ""});
    ASSERT_TRUE(reply1) << reply1.error();
    ASSERT_TRUE(reply2);
    const auto waiting = spool::pending(dir.path());
    ASSERT_EQ(waiting.size(), 2u);
    // pending lists requests in the order they were submitted, and each maps back to the reply
    // path submit gave.
    EXPECT_EQ(spool::replyPathFor(waiting[0]), *reply1);
    EXPECT_EQ(spool::replyPathFor(waiting[1]), *reply2);
    EXPECT_EQ(spool::decodeRequest(testsupport::readFile(waiting[0])), first);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(waiting[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a request holds a password";

    // A newline in the password would split it across fields, so submit refuses it; pending stays
    // at two, so nothing is left behind.
    EXPECT_FALSE(spool::submit(dir.path(), Request{Request::Kind::Connect, "l2tp", "a", "x\ny"}));
    EXPECT_EQ(spool::pending(dir.path()).size(), 2u);
}

} // namespace

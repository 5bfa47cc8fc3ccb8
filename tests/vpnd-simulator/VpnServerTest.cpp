// The running daemon's behaviour, driven directly without processes.
#include "VpnServer.h"
#include "DaemonLog.h"
#include "RoutingTable.h"
#include "ServerConfig.h"
#include "SimulatorSandbox.h"
#include "ZoneGuard.h"

#include <gtest/gtest.h>

using namespace vpn;
using namespace vpn::simulator;
using namespace vpn::vpnd;

namespace {

class VpnServerTest : public ::testing::Test
{
protected:
    void SetUp() override { sandbox.installDefault(); }

    /// Opens the log and starts a server on the given settings (the fixture's by default).
    VpnServer &startServer(const PlistValue &settings = simtest::fixtureSettings())
    {
        auto config = ServerConfig::fromPlist(settings);
        EXPECT_TRUE(config) << config.error();
        // The clock reads the fixture's now member at each call, so a test that advances now
        // changes the timestamps of later log lines.
        auto opened = DaemonLog::open(sandbox.paths.log, [this] { return now; });
        EXPECT_TRUE(opened) << opened.error();
        log.emplace(std::move(opened.value()));
        // The run folder must exist before the server starts; the stale-clients test creates it
        // itself, because it writes a table before startServer runs.
        std::filesystem::create_directories(sandbox.paths.runFolder);
        // The log and server sit in optionals so they are built per test, after SetUp, from that
        // test's settings.
        server.emplace(config.value(), sandbox.paths.chapSecrets, sandbox.paths.clientTable, *log);
        EXPECT_TRUE(server->start());
        return *server;
    }

    Reply connect(const std::string &user, const std::string &password,
                  const std::string &protocol = "l2tp")
    {
        return server->handle({Request::Kind::Connect, protocol, user, password});
    }
    Reply disconnect(const std::string &target)
    {
        // A disconnect carries its target, a user name or an address, in the user slot, with the
        // protocol and password empty.
        return server->handle({Request::Kind::Disconnect, "", target, ""});
    }

    /// The log after the header and the start lines.
    std::string logSinceStart() const
    {
        // The marker line is logged once, at start; if it is missing, the whole log is returned,
        // so a failed start shows up in the comparison instead of an empty text.
        const std::string text = sandbox.log();
        const std::string marker = "Listening for connections...\n";
        const auto at = text.find(marker);
        return at == std::string::npos ? text : text.substr(at + marker.size());
    }

    std::vector<ConnectedClient> tableOnDisk() const
    {
        auto table = ClientTable::load(sandbox.paths.clientTable);
        EXPECT_TRUE(table) << table.error();
        // A table that cannot be loaded is recorded as a failure and read as an empty list.
        return table ? table->clients : std::vector<ConnectedClient>{};
    }

    // Members are built in declaration order and destroyed in reverse, so the zone is set before
    // the server exists and is restored only after the server and log are gone.
    simtest::ZoneGuard zone{simtest::kCentralEurope};
    // 10:52:35 UTC appears in the log as 12:52:35 CEST, since 22 September falls inside the summer
    // rule (UTC+2).
    std::time_t now = simtest::utc(2011, 9, 22, 10, 52, 35);
    simtest::Sandbox sandbox;
    std::optional<DaemonLog> log;
    std::optional<VpnServer> server;
};

TEST_F(VpnServerTest, StartLogsEachServiceAndClearsStaleClients)
{
    ClientTable stale;
    // The fields are the address, user, label, service, unit and a start time, here a stale entry
    // for a client that no longer exists.
    stale.clients = {{"192.168.1.150", "ghost", "L2TP", "com.apple.ppp.l2tp", 0, 1}};
    std::filesystem::create_directories(sandbox.paths.runFolder);
    ASSERT_TRUE(stale.save(sandbox.paths.clientTable));

    startServer();
    EXPECT_EQ(sandbox.log(), "#Start-Date: 2011-09-22 12:52:35 CEST\n"
                             "#Fields: date time s-comment\n"
                             "2011-09-22 12:52:35 CEST\tServer 'com.apple.ppp.l2tp' starting...\n"
                             "2011-09-22 12:52:35 CEST\tListening for connections...\n");
    // Starting empties the table on disk, dropping the ghost entry.
    EXPECT_TRUE(tableOnDisk().empty());

    server->stop();
    // Stopping removes the table file altogether instead of leaving it empty.
    EXPECT_FALSE(std::filesystem::exists(sandbox.paths.clientTable));
    EXPECT_TRUE(
        sandbox.log().ends_with("2011-09-22 12:52:35 CEST\tServer 'com.apple.ppp.l2tp' stopped\n"));
}

TEST_F(VpnServerTest, AcceptedClientsGetPoolAddressesRoutesAndTheExactLogLines)
{
    startServer();
    EXPECT_EQ(connect("alice", "pw-alice"), (Reply{true, "192.168.1.150"}));
    now += 61;
    EXPECT_EQ(connect("bob", "pw-bob"), (Reply{true, "192.168.1.151"}));

    // Each accepted call adds one line in the log's tab-separated format and two lines in the
    // ctime-style format, both in local time.
    EXPECT_EQ(logSinceStart(),
              "2011-09-22 12:52:35 CEST\tIncoming call... Address given to client = 192.168.1.150\n"
              "Thu Sep 22 12:52:35 2011 : CHAP peer authentication succeeded for alice\n"
              "Thu Sep 22 12:52:35 2011 : L2TP connection established.\n"
              "2011-09-22 12:53:36 CEST\tIncoming call... Address given to client = 192.168.1.151\n"
              "Thu Sep 22 12:53:36 2011 : CHAP peer authentication succeeded for bob\n"
              "Thu Sep 22 12:53:36 2011 : L2TP connection established.\n");
    const auto clients = tableOnDisk();
    ASSERT_EQ(clients.size(), 2u);
    // The stored time is the UTC epoch value, not the local time shown in the log; alice has unit
    // 0 and bob unit 1.
    EXPECT_EQ(clients[0], (ConnectedClient{"192.168.1.150", "alice", "L2TP", "com.apple.ppp.l2tp",
                                           0, simtest::utc(2011, 9, 22, 10, 52, 35)}));
    EXPECT_EQ(clients[1].unit, 1);
    // The route listing built from the on-disk clients has a default route through bob's address,
    // 192.168.1.151.
    EXPECT_NE(routingTable(clients).find("default            192.168.1.151      UGScI"),
              std::string::npos);
}

TEST_F(VpnServerTest, HangUpFreesTheAddressForTheNextClient)
{
    startServer();
    connect("alice", "pw-alice");
    connect("bob", "pw-bob");
    // A second link for the same account gets a new address, .152, instead of sharing .150.
    connect("alice", "pw-alice"); // a second link of the same account

    EXPECT_EQ(disconnect("192.168.1.151"), (Reply{true, "192.168.1.151"}));
    // now never moves in this test, so the hang-up line is stamped 12:52:35 too.
    EXPECT_TRUE(sandbox.log().ends_with(
        "2011-09-22 12:52:35 CEST\t   --> Client with address = 192.168.1.151 has hungup\n"));
    // The freed .151 is handed out again instead of .153.
    EXPECT_EQ(connect("bob", "pw-bob").text, "192.168.1.151");

    // Disconnecting by user name hangs up every link of that user, and the reply lists the
    // addresses separated by a space.
    EXPECT_EQ(disconnect("alice"), (Reply{true, "192.168.1.150 192.168.1.152"}));
    const auto clients = tableOnDisk();
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0].user, "bob");

    const std::string before = sandbox.log();
    EXPECT_FALSE(disconnect("carol").accepted);
    // An unknown target is refused and leaves the log byte for byte unchanged.
    EXPECT_EQ(sandbox.log(), before) << "nothing hung up, nothing logged";
}

TEST_F(VpnServerTest, RefusedCallsGetNoAddressAndNoRoute)
{
    PlistValue settings = simtest::fixtureSettings();
    // Three addresses, at most two sessions: both limits can be reached.
    settings.setAt({"Servers", "com.apple.ppp.l2tp", "IPv4", "DestAddressRanges"},
                   PlistValue::Array{"10.0.0.2", "10.0.0.4"});
    settings.setAt({"Servers", "com.apple.ppp.l2tp", "Server", "MaximumSessions"}, 2);
    startServer(settings);
    ASSERT_TRUE(connect("alice", "pw-alice").accepted);

    const struct
    {
        const char *user;
        const char *password;
        const char *protocol;
        const char *reason;
        const char *logged;
    } cases[] = {
        {"bob", "pw-alice", "l2tp", "wrong password", "CHAP peer authentication failed for bob"},
        {"carol", "x", "l2tp", "unknown user", "CHAP peer authentication failed for carol"},
        {"ALICE", "pw-alice", "l2tp", "unknown user", "failed for ALICE"},
        {"bob", "pw-bob", "pptp", "no active pptp service", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user + std::string(" ") + c.protocol);
        const std::string before = sandbox.log();
        const Reply reply = connect(c.user, c.password, c.protocol);
        EXPECT_FALSE(reply.accepted);
        EXPECT_EQ(reply.text, c.reason);
        // The log only grows, so the text past the snapshot's length is exactly what this call
        // added.
        const std::string added = sandbox.log().substr(before.size());
        EXPECT_EQ(added.find("Address given"), std::string::npos);
        EXPECT_EQ(added.find("succeeded"), std::string::npos);
        if (c.logged) {
            EXPECT_NE(added.find(c.logged), std::string::npos) << added;
        } else {
            EXPECT_EQ(added, "");
        }
    }
    // None of the refused calls added a client, so only alice is in the table.
    EXPECT_EQ(tableOnDisk().size(), 1u);

    ASSERT_TRUE(connect("bob", "pw-bob").accepted);
    const Reply full = connect("bob", "pw-bob");
    EXPECT_FALSE(full.accepted);
    EXPECT_NE(full.text.find("maximum number of sessions"), std::string::npos);
    EXPECT_EQ(tableOnDisk().size(), 2u);
}

TEST_F(VpnServerTest, AnExhaustedPoolRefuses)
{
    PlistValue settings = simtest::fixtureSettings();
    // Equal bounds give a pool of exactly one address.
    settings.setAt({"Servers", "com.apple.ppp.l2tp", "IPv4", "DestAddressRanges"},
                   PlistValue::Array{"10.0.0.2", "10.0.0.2"});
    startServer(settings);
    EXPECT_EQ(connect("alice", "pw-alice").text, "10.0.0.2");
    const Reply second = connect("bob", "pw-bob");
    EXPECT_FALSE(second.accepted);
    EXPECT_EQ(second.text, "no address left in the pool");
    // The refusal reason goes into the log after "refused: ".
    EXPECT_TRUE(sandbox.log().ends_with("refused: no address left in the pool\n"));
}

TEST_F(VpnServerTest, PptpClientsAreLabelledPptp)
{
    const PlistValue settings =
        simtest::fixtureSettingsWithPptp({"com.apple.ppp.l2tp", "com.apple.ppp.pptp"});
    startServer(settings);

    EXPECT_EQ(connect("alice", "pw-alice", "pptp").text, "10.0.0.2");
    EXPECT_EQ(connect("bob", "pw-bob", "l2tp").text, "192.168.1.150");
    const std::string log = sandbox.log();
    EXPECT_NE(log.find("2011 : PPTP connection established.\n"), std::string::npos);
    EXPECT_NE(log.find("2011 : L2TP connection established.\n"), std::string::npos);
    EXPECT_NE(log.find("Server 'com.apple.ppp.pptp' starting..."), std::string::npos);
    EXPECT_EQ(tableOnDisk()[0].label, "PPTP");
}

TEST_F(VpnServerTest, SecretsAreReadAtEachCall)
{
    startServer();
    sandbox.writeChapSecrets(simtest::chapSecrets({{"carol", "new"}}));
    // The secrets file is read at each connect, not cached at start, so alice is unknown once the
    // file is replaced.
    EXPECT_EQ(connect("alice", "pw-alice").text, "unknown user");
    EXPECT_TRUE(connect("carol", "new").accepted);

    // The unclosed quote makes the file unparseable; the refusal names the line, and the log
    // records invalid secrets.
    sandbox.writeChapSecrets("\"dave\" * \"unclosed\n");
    const Reply broken = connect("carol", "new");
    EXPECT_FALSE(broken.accepted);
    EXPECT_NE(broken.text.find("line 1"), std::string::npos);
    EXPECT_NE(sandbox.log().find("refused: the CHAP secrets are invalid"), std::string::npos);
    // The refused call left carol as the only client.
    EXPECT_EQ(tableOnDisk().size(), 1u);
}

} // namespace

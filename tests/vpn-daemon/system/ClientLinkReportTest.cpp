// A client link as pppd reports it, on the real system root: pppd brings up its
// interface and runs Debian's /etc/ppp/ip-up and ip-down with the link's addresses
// and the account it authenticated; the hooks vpnd installed write the log lines,
// and Brisken's count and list follow. This machine has no /dev/ppp, so the test
// plays pppd's part with a point-to-point tun interface named as pppd names its own.
#include "RealRootTest.h"

#include <regex>

namespace {

using systemtest::RealRootTest;

constexpr const char *kLocal =
    "10.20.0.9"; // the server's end: the L2TP pool's first address less one
constexpr const char *kRemote = "10.20.0.10";

class ClientLinkOnTheRealRoot : public RealRootTest
{
protected:
    void SetUp() override
    {
        RealRootTest::SetUp();
        if (IsSkipped())
            return;
        if (::access("/dev/net/tun", R_OK | W_OK) != 0)
            GTEST_SKIP() << "no /dev/net/tun for a point-to-point interface";
        const auto set = tarnwick({"set", "--l2tp", "on", "--l2tp-range", "10.20.0.10",
                                   "10.20.0.50", "--pptp", "off", "--secret-stdin"},
                                  "a shared secret\n");
        ASSERT_EQ(set.exitCode, 0) << set.err;
        const auto added = tarnwick({"users", "add"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
        account = added.out.substr(0, added.out.find('\n'));
        const auto started = tarnwick({"start"});
        ASSERT_EQ(started.exitCode, 0) << started.err << systemtest::daemonLog();
    }

    void TearDown() override
    {
        simtest::runProgram({kIp, "link", "del", "ppp0"});
        RealRootTest::TearDown();
    }

    // What pppd does once the account authenticated: its interface comes up, then
    // it runs the script with the link's details in its arguments and environment.
    simtest::RunResult pppdRuns(const char *script)
    {
        return simtest::runProgram({"/usr/bin/env", "PEERNAME=" + account, script, "ppp0",
                                    "/dev/pts/1", "0", kLocal, kRemote, ""});
    }

    simtest::RunResult brisken(const char *command)
    {
        return simtest::runProgram({(simtest::binDir() / "brisken").string(), command});
    }

    std::string account;
};

TEST_F(ClientLinkOnTheRealRoot, TheAgentCountsAndListsALinkFromUpToDown)
{
    EXPECT_EQ(brisken("status").out, "on\n");
    for (const std::vector<std::string> &step :
         {std::vector<std::string>{kIp, "tuntap", "add", "dev", "ppp0", "mode", "tun"},
          {kIp, "addr", "add", kLocal, "peer", kRemote, "dev", "ppp0"},
          {kIp, "link", "set", "ppp0", "up"}})
        ASSERT_EQ(simtest::runProgram(step).exitCode, 0) << step[1];
    const auto up = pppdRuns("/etc/ppp/ip-up");
    ASSERT_EQ(up.exitCode, 0) << up.out << up.err;

    const std::string log = systemtest::daemonLog();
    for (const std::string &line :
         {std::string("\tIncoming call... Address given to client = ") + kRemote,
          " : CHAP peer authentication succeeded for " + account,
          std::string(" : L2TP connection established.")}) {
        EXPECT_TRUE(holds(log, line)) << line << "\n" << log;
    }
    EXPECT_EQ(systemtest::linesOutOfFormat(log), std::vector<std::string>{}) << log;
    const auto routes = simtest::runProgram({"/usr/sbin/vpnd", "--routes"});
    EXPECT_TRUE(std::regex_search(
        routes.out, std::regex(std::string("default +") + kRemote + " +\\S+ +ppp0\n")))
        << routes.out;
    EXPECT_EQ(brisken("status").out, "1\n");
    const auto listed = brisken("connections");
    EXPECT_TRUE(
        std::regex_match(listed.out, std::regex(account + R"( \| 10\.20\.0\.10 \| L2TP \| )"
                                                          R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\n)")))
        << listed.out << listed.err;

    // pppd ends the link: its interface goes, then it runs ip-down.
    ASSERT_EQ(simtest::runProgram({kIp, "link", "del", "ppp0"}).exitCode, 0);
    const auto down = pppdRuns("/etc/ppp/ip-down");
    ASSERT_EQ(down.exitCode, 0) << down.out << down.err;
    EXPECT_TRUE(holds(systemtest::daemonLog(),
                      std::string("\t   --> Client with address = ") + kRemote + " has hungup"))
        << systemtest::daemonLog();
    EXPECT_EQ(brisken("status").out, "on\n");
    EXPECT_EQ(brisken("connections").out, "");

    // The link's lines continue the daemon's session: one header, from its start.
    const std::string all = systemtest::daemonLog();
    std::size_t headers = 0;
    for (auto at = all.find("#Start-Date: "); at != std::string::npos;
         at = all.find("#Start-Date: ", at + 1))
        ++headers;
    EXPECT_EQ(headers, 1u) << all;
}

} // namespace

// `tarnwick` from an administrator's shell on the real system root: what it saves,
// the installed vpnd serves with the real engines; start, status and stop drive
// them, and after stop nothing of the server is left.
#include "EngineConfigRenderer.h"
#include "ListeningSockets.h"
#include "RealRootTest.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <iostream>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using systemtest::RealRootTest;

// The fixture adds saveServer; the test setup and the root it works on come from RealRootTest.
class TarnwickOnTheRealRoot : public RealRootTest
{
protected:
    // The settings of an administrator's first server: both services, one account.
    void saveServer(const std::string &l2tp, const std::string &pptp)
    {
        // The shared secret reaches tarnwick on standard input, ending in a newline.
        const auto set = tarnwick({"set", "--l2tp", l2tp, "--l2tp-range", "10.20.0.10",
                                   "10.20.0.50", "--pptp", pptp, "--pptp-range", "10.21.0.10",
                                   "10.21.0.50", "--dns", "10.20.0.1", "--secret-stdin"},
                                  "a shared secret\n");
        ASSERT_EQ(set.exitCode, 0) << set.err;
        const auto added = tarnwick({"users", "add"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }
};

// One row per combination of services: the server processes expected, vpnd included, as a multiset
// that serverProcesses is compared with, and the service ids the log should name.
struct Services
{
    const char *l2tp;
    const char *pptp;
    std::multiset<std::string> engines;
    std::vector<std::string> serviceIds;
};

TEST_F(TarnwickOnTheRealRoot, StartStatusAndStopDriveTheEnginesOfTheEnabledServices)
{
    // Three rows: both services on, then each one alone.
    const Services table[] = {
        {"on",
         "on",
         {"vpnd", "charon", "xl2tpd", "pptpd"},
         {"com.apple.ppp.l2tp", "com.apple.ppp.pptp"}},
        {"on", "off", {"vpnd", "charon", "xl2tpd"}, {"com.apple.ppp.l2tp"}},
        {"off", "on", {"vpnd", "pptpd"}, {"com.apple.ppp.pptp"}},
    };
    // Each row starts from a fresh save, and the explicit TearDown at its end clears the root for
    // the next row. gtest runs TearDown once more after the body.
    for (const Services &services : table) {
        SCOPED_TRACE(std::string("L2TP ") + services.l2tp + ", PPTP " + services.pptp);
        saveServer(services.l2tp, services.pptp);
        // The root is checked clean before start, so the empty leftovers after stop show that stop
        // removed everything start made.
        ASSERT_TRUE(systemtest::serverLeftovers().empty());

        const auto started = tarnwick({"start"});
        ASSERT_EQ(started.exitCode, 0) << started.err << systemtest::daemonLog();
        EXPECT_EQ(started.out, "VPN ON\n");
        EXPECT_EQ(tarnwick({"status"}).out, "VPN ON\n");
        EXPECT_EQ(systemtest::serverProcesses(), services.engines);
        const bool l2tp = std::string(services.l2tp) == "on";
        const bool pptp = std::string(services.pptp) == "on";
        // 500 and 4500 are IKE and its NAT traversal port, 1701 is L2TP, and 1723 is PPTP's TCP
        // control port.
        EXPECT_EQ(vpn::listensOnUdp(500), l2tp);
        EXPECT_EQ(vpn::listensOnUdp(4500), l2tp);
        EXPECT_EQ(vpn::listensOnUdp(1701), l2tp);
        EXPECT_EQ(vpn::listensOnTcp(1723), pptp);
        // The secrets are in vpnd's folder, readable by root only.
        EXPECT_EQ(std::filesystem::status("/run/vpnd").permissions(),
                  std::filesystem::perms::owner_all);
        if (l2tp) {
            // What Tarnwick saved is what charon holds.
            const auto conns = simtest::runProgram(
                {vpn::engines::kSwanctl, "--list-conns", "--uri", "unix:///run/vpnd/charon.vici"});
            EXPECT_TRUE(holds(conns.out, "l2tp-psk")) << conns.out << conns.err;
            EXPECT_TRUE(holds(conns.out, "TRANSPORT")) << conns.out;
            // swanctl loaded the key along with it.
            const std::string engines = testsupport::readFile("/var/log/ppp/vpnd-engines.log");
            EXPECT_TRUE(holds(engines, "loaded ike secret 'ike-l2tp'")) << engines;
            EXPECT_TRUE(holds(engines, "loaded connection 'l2tp-psk'")) << engines;
        }

        const auto stopped = tarnwick({"stop"});
        EXPECT_EQ(stopped.exitCode, 0) << stopped.err;
        EXPECT_EQ(stopped.out, "VPN OFF\n");
        EXPECT_EQ(tarnwick({"status"}).out, "VPN OFF\n");
        const auto left = systemtest::serverLeftovers();
        EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);

        // The engines' start and stop, in the daemon's own format.
        const std::string log = systemtest::daemonLog();
        for (const std::string &engine : services.engines) {
            // vpnd itself gets no Engine lines, only the engines it starts.
            if (engine == "vpnd")
                continue;
            EXPECT_TRUE(holds(log, "\tEngine " + engine + " started (pid ")) << log;
            EXPECT_TRUE(holds(log, "\tEngine " + engine + " stopped\n")) << log;
        }
        for (const std::string &id : services.serviceIds) {
            EXPECT_TRUE(holds(log, "\tServer '" + id + "' starting...\n")) << log;
            EXPECT_TRUE(holds(log, "\tServer '" + id + "' stopped\n")) << log;
        }
        EXPECT_TRUE(holds(log, "\tListening for connections...\n")) << log;
        EXPECT_EQ(systemtest::linesOutOfFormat(log), std::vector<std::string>{}) << log;
        // `tarnwick log` shows the same file.
        EXPECT_TRUE(holds(tarnwick({"log", "--lines", "50"}).out, "Engine pptpd stopped") == pptp);
        TearDown();
    }
}

struct Refusal
{
    const char *name;
    const char *removed; ///< the installed file taken away after the save
    const char *logged;  ///< what the log says why
};

TEST_F(TarnwickOnTheRealRoot, ARefusedStartSaysWhyInTheLogAndStartsNothing)
{
    // Each row saves a working server, then removes one installed file, and expects the log's
    // reason to name it.
    const Refusal table[] = {
        {"no shared secret", "/etc/vpnd/System.keychain", "no IPsec shared secret in the keychain"},
        {"no CHAP secrets", "/etc/ppp/chap-secrets", "/etc/ppp/chap-secrets is missing"},
        {"no settings", "/etc/vpnd/com.apple.RemoteAccessServers.plist",
         "com.apple.RemoteAccessServers.plist"},
    };
    for (const Refusal &refusal : table) {
        SCOPED_TRACE(refusal.name);
        saveServer("on", "on");
        std::error_code error;
        // remove returns true only if a file was actually removed, which proves the save had
        // written it.
        ASSERT_TRUE(std::filesystem::remove(refusal.removed, error)) << refusal.removed;

        const auto started = tarnwick({"start"});
        EXPECT_EQ(started.exitCode, 1) << started.out;
        EXPECT_TRUE(holds(started.err, "The VPN server did not start.")) << started.err;
        EXPECT_EQ(tarnwick({"status"}).out, "VPN OFF\n");
        const auto left = systemtest::serverLeftovers();
        EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);

        const std::string log = systemtest::daemonLog();
        const auto line = log.find("\tServer not started: ");
        ASSERT_NE(line, std::string::npos) << log;
        // Only the "Server not started:" line, up to its newline, is searched, so the reason
        // cannot match elsewhere in the log.
        EXPECT_TRUE(holds(log.substr(line, log.find('\n', line) - line), refusal.logged)) << log;
        // No "Engine " line means no engine was started before the refusal.
        EXPECT_FALSE(holds(log, "Engine ")) << log;
        EXPECT_EQ(systemtest::linesOutOfFormat(log), std::vector<std::string>{}) << log;
        TearDown();
    }
}

TEST_F(TarnwickOnTheRealRoot, WhatAKilledDaemonLeftGoesAtTheNextStopOrStart)
{
    saveServer("on", "on");
    // Runs the same crash twice: once cleared by vpnd --stop, once by a new start followed by a
    // stop.
    for (const char *next : {"vpnd --stop", "tarnwick start"}) {
        SCOPED_TRACE(next);
        ASSERT_EQ(tarnwick({"start"}).exitCode, 0) << systemtest::daemonLog();
        // -x matches the exact process name, so only vpnd is killed, not its engines.
        ASSERT_EQ(simtest::runProgram({"/usr/bin/pkill", "-KILL", "-x", "vpnd"}).exitCode, 0);
        // Its engines die with it; the secrets, hooks, NAT table and forwarding stay.
        bool enginesGone = false;
        // Waits up to 100 × 50 ms, about five seconds, for the engines to exit after the daemon's
        // death.
        for (int i = 0; i < 100 && !enginesGone; ++i) {
            enginesGone = systemtest::serverProcesses().empty();
            if (!enginesGone)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(enginesGone) << ::testing::PrintToString(systemtest::serverProcesses());
        EXPECT_EQ(tarnwick({"status"}).out, "VPN OFF\n");
        const auto left = systemtest::serverLeftovers();
        // The leftovers are strings in the form "file /run/vpnd" and "IPv4 forwarding on".
        ASSERT_NE(std::find(left.begin(), left.end(), "file /run/vpnd"), left.end())
            << ::testing::PrintToString(left);
        ASSERT_NE(std::find(left.begin(), left.end(), "IPv4 forwarding on"), left.end());

        if (std::string(next) == "vpnd --stop") {
            const auto stopped = simtest::runProgram({"/usr/sbin/vpnd", "--stop"});
            EXPECT_EQ(stopped.exitCode, 0);
            EXPECT_TRUE(holds(stopped.out, "removed what it left")) << stopped.out;
        } else {
            ASSERT_EQ(tarnwick({"start"}).exitCode, 0) << systemtest::daemonLog();
            EXPECT_TRUE(holds(systemtest::daemonLog(), "\tRemoved what an earlier vpnd left"));
            ASSERT_EQ(tarnwick({"stop"}).exitCode, 0);
        }
        // Forwarding back to what it was before the first start, not the crash's.
        const auto after = systemtest::serverLeftovers();
        // Empty leftovers also mean forwarding is back to its state before the first start.
        EXPECT_TRUE(after.empty()) << ::testing::PrintToString(after);
    }
}

/// systemd, as far as the helper sees it: /run/systemd/system, and a systemctl that
/// notes its calls and runs vpnd as the unit's ExecStart and ExecStop would. Only in
/// the private system's mounts; gone with the object.
class SystemdWithTheUnit
{
public:
    // Each fake systemctl call appends one line of its arguments here.
    static constexpr const char *kCalls = "/run/systemctl-calls";

    // The fake script lives in /run and is bind-mounted over /usr/bin/systemctl. ready() is true
    // only if the mount succeeded.
    SystemdWithTheUnit()
    {
        std::filesystem::create_directories("/run/systemd/system");
        testsupport::writeFile(kFake, "#!/bin/sh\n"
                                      "echo \"$*\" >> /run/systemctl-calls\n"
                                      "case \"$1\" in\n"
                                      "show) echo loaded ;;\n"
                                      "start) exec /usr/sbin/vpnd ;;\n"
                                      "stop) exec /usr/sbin/vpnd --stop ;;\n"
                                      "esac\n");
        ::chmod(kFake, 0755);
        m_mounted = ::mount(kFake, "/usr/bin/systemctl", nullptr, MS_BIND, nullptr) == 0;
    }
    // Unmounts only what it mounted, then removes its files, ignoring those already gone.
    ~SystemdWithTheUnit()
    {
        if (m_mounted)
            ::umount("/usr/bin/systemctl");
        std::error_code error;
        std::filesystem::remove_all("/run/systemd", error);
        std::filesystem::remove(kFake, error);
        std::filesystem::remove(kCalls, error);
    }
    bool ready() const { return m_mounted; }
    static std::string calls() { return testsupport::readFile(kCalls); }

private:
    static constexpr const char *kFake = "/run/fake-systemctl";
    bool m_mounted = false;
};

TEST_F(TarnwickOnTheRealRoot, WhereSystemdRunsTheUnitStartsAndStopsTheServer)
{
    SystemdWithTheUnit systemd;
    ASSERT_TRUE(systemd.ready());
    saveServer("on", "off");

    const auto started = tarnwick({"start"});
    ASSERT_EQ(started.exitCode, 0) << started.err << systemtest::daemonLog();
    EXPECT_EQ(tarnwick({"status"}).out, "VPN ON\n");
    // Exactly two calls, the LoadState query and then the start: tarnwick asked systemd whether
    // the unit is loaded before starting it.
    EXPECT_EQ(systemd.calls(),
              "show --property=LoadState --value vpnd.service\nstart vpnd.service\n");

    const auto stopped = tarnwick({"stop"});
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err;
    EXPECT_TRUE(holds(systemd.calls(), "\nstop vpnd.service\n")) << systemd.calls();
    EXPECT_EQ(tarnwick({"status"}).out, "VPN OFF\n");
    EXPECT_TRUE(systemtest::serverLeftovers().empty());

    // vpnd's own checks speak before the unit is asked: the reason reaches the
    // administrator and the unit is never started.
    std::filesystem::remove("/etc/vpnd/System.keychain");
    // The calls file is cleared, so what follows shows only the refused start's calls.
    std::filesystem::remove(SystemdWithTheUnit::kCalls);
    const auto refused = tarnwick({"start"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(holds(refused.err, "no IPsec shared secret")) << refused.err;
    EXPECT_FALSE(holds(systemd.calls(), "start vpnd.service")) << systemd.calls();
}

TEST_F(TarnwickOnTheRealRoot, AServerStartedBesideTheUnitIsLeftToRunByItsCleanUpAndStoppedByOff)
{
    saveServer("on", "off");
    // Started by hand, as before the unit was installed.
    ASSERT_EQ(simtest::runProgram({"/usr/sbin/vpnd"}).exitCode, 0) << systemtest::daemonLog();
    // The unit's clean-up after its own refused start must not stop it.
    const auto cleaned = simtest::runProgram({"/usr/sbin/vpnd", "--clean-up"});
    EXPECT_EQ(cleaned.exitCode, 0);
    EXPECT_EQ(simtest::runProgram({"/usr/sbin/vpnd", "--status"}).exitCode, 0) << cleaned.out;

    // systemd is faked only after the hand start, so that start ran without the unit.
    SystemdWithTheUnit systemd;
    ASSERT_TRUE(systemd.ready());
    const auto stopped = tarnwick({"stop"});
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err;
    // A nonzero --status after stop means the hand-started server was stopped.
    EXPECT_NE(simtest::runProgram({"/usr/sbin/vpnd", "--status"}).exitCode, 0);
    EXPECT_TRUE(systemtest::serverLeftovers().empty());
}

/// A socket of the test's on a port, as a distribution's own engine service would hold
/// it; closed when it goes.
class HeldPort
{
public:
    // The zero-initialised address binds INADDR_ANY on the port. held() is true only if the
    // socket, the bind and, for TCP, the listen all succeeded. SOCK_CLOEXEC keeps the programs the
    // test runs from inheriting the socket.
    HeldPort(bool tcp, unsigned port)
        : m_fd(::socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        m_held = m_fd >= 0 &&
                 ::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                 (!tcp || ::listen(m_fd, 1) == 0);
    }
    ~HeldPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldPort(const HeldPort &) = delete;
    HeldPort &operator=(const HeldPort &) = delete;
    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};

TEST_F(TarnwickOnTheRealRoot, APortAnotherProgramHoldsIsNamedAndNothingStarts)
{
    struct Case
    {
        bool tcp;
        unsigned port;
        const char *said;
    };
    // Three rows, each holding one port that a service needs while both services are on.
    const Case cases[] = {
        {false, 500, "UDP port 500 (IKE) is in use by another program"},
        {false, 1701, "UDP port 1701 (L2TP) is in use by another program"},
        {true, 1723, "TCP port 1723 (PPTP) is in use by another program"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said);
        saveServer("on", "on");
        // The holder lives for one iteration, so its port is freed before the next row.
        HeldPort holder(c.tcp, c.port);
        ASSERT_TRUE(holder.held());

        const auto started = tarnwick({"start"});
        EXPECT_EQ(started.exitCode, 1) << started.out;
        EXPECT_EQ(systemtest::serverProcesses(), std::multiset<std::string>{});
        const std::string log = systemtest::daemonLog();
        EXPECT_TRUE(holds(log, std::string("\tServer not started: ") + c.said)) << log;
        // Besides the reason, the log mentions `systemctl disable --now`.
        EXPECT_TRUE(holds(log, "systemctl disable --now")) << log;
        // Clears the root for the next row, as in the other table tests.
        TearDown();
    }
}

} // namespace

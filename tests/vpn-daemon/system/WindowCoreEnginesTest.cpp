// The configurator's window core on the real system root, with the rights of the
// real system (root here: no password asked) and the kernel's process list: the
// ON/OFF switch drives the installed vpnd and its engines.
#include "ConfiguratorSandbox.h"
#include "ListeningSockets.h"
#include "RealRootTest.h"
#include "ScriptedPrompt.h"

#include <chrono>
#include <thread>

namespace {

using systemtest::RealRootTest;

// Puts the configurator's core over the sandbox services, but with the real system paths, system
// privileges and no process list of its own, then starts it.
class WindowOnTheRealRoot : public RealRootTest
{
protected:
    void SetUp() override
    {
        RealRootTest::SetUp();
        // When the base skips, nothing is built, and TearDown resets an empty pointer.
        if (IsSkipped())
            return;
        // The executor keeps the prompt's address. prompt is declared before privileges, so it is
        // destroyed after it.
        privileges = vpn::createPrivilegedExecutor(vpn::PrivilegeMode::System, &prompt);
        tarnwick::ConfiguratorServices services = sandbox.services();
        services.paths = vpn::SystemPaths();
        services.workingDir = (home.path() / "work").string();
        services.privileges = privileges.get();
        services.processes = nullptr; // the kernel's, as in the window
        sandbox.main = std::make_unique<tarnwick::ServerConfigurator>(services);
        main = sandbox.main.get();
        main->start();
    }

    void TearDown() override
    {
        // The configurator holds privileges.get(). Members are destroyed in reverse order, which
        // frees privileges before sandbox, so the configurator must go first. It also goes before
        // the base runs vpnd --stop and removes the installed files.
        sandbox.main.reset();
        RealRootTest::TearDown();
    }

    bool tickUntil(const char *title)
    {
        // Ticks the core, sleeping 100 ms between ticks, until the status shows the title.
        return sandbox.tickUntil(
            title, [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
    }

    ConfiguratorSandbox sandbox;
    testsupport::ScriptedPrompt prompt;
    std::unique_ptr<vpn::PrivilegedExecutor> privileges;
    tarnwick::ServerConfigurator *main = nullptr;
};

TEST_F(WindowOnTheRealRoot, TheSwitchStartsAndStopsTheRealEngines)
{
    // Saving writes the settings file under /etc/vpnd that the installed vpnd reads, as the next
    // assertion checks.
    sandbox.saveWorkingServer();
    ASSERT_TRUE(sandbox.alerts.errors.empty()) << ::testing::PrintToString(sandbox.alerts.errors);
    ASSERT_TRUE(std::filesystem::exists("/etc/vpnd/com.apple.RemoteAccessServers.plist"));
    ASSERT_TRUE(tickUntil("VPN OFF"));

    auto &o = main->controls;
    // Segment 0 turns the server on and segment 1 turns it off, as the titles awaited after each
    // click show.
    o.runVpnButton.setSelectedSegment(0);
    main->btChangeStatusVPN();
    ASSERT_TRUE(tickUntil("VPN ON")) << systemtest::daemonLog();
    EXPECT_EQ(o.serverState.stringValue(), "VPN ON");
    // The address field is locked while the server runs and unlocked once it stops.
    EXPECT_FALSE(o.service(vpn::keys::kL2tpService).firstAddress.isEnabled());
    // Only the L2TP engines run. No client connects, so no pppd is expected.
    EXPECT_EQ(systemtest::serverProcesses(),
              (std::multiset<std::string>{"vpnd", "charon", "xl2tpd"}));
    EXPECT_TRUE(vpn::listensOnUdp(1701));
    EXPECT_TRUE(prompt.requests.empty()) << "root is asked for no password";

    o.runVpnButton.setSelectedSegment(1);
    main->btChangeStatusVPN();
    ASSERT_TRUE(tickUntil("VPN OFF")) << systemtest::daemonLog();
    EXPECT_TRUE(o.service(vpn::keys::kL2tpService).firstAddress.isEnabled());
    // After OFF, nothing the server set up may remain: no processes, files, NAT table or
    // forwarding.
    const auto left = systemtest::serverLeftovers();
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
    const std::string log = systemtest::daemonLog();
    EXPECT_TRUE(holds(log, "\tEngine xl2tpd stopped\n")) << log;
    EXPECT_TRUE(holds(log, "\tServer 'com.apple.ppp.l2tp' stopped\n")) << log;
    EXPECT_TRUE(sandbox.alerts.errors.empty()) << ::testing::PrintToString(sandbox.alerts.errors);
}

} // namespace

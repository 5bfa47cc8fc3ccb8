/*
 * Exercises the configurator's control of the VPN daemon inside a sandbox: starting and stopping
 * from the segmented button or the menu, which settings lock while it runs, and what refused
 * rights or a broken configuration show. A last group covers spotting a daemon in the machine's
 * real process list and opening the log and the help page. The state is observed only through the
 * sandbox's tick, which is polled until the status item reads "VPN ON" or "VPN OFF". TearDown
 * stops any daemon a test leaves running, so one test's daemon cannot make the next one's first
 * tick read "on".
 */
#include "ConfiguratorSandbox.h"
#include "ProcessRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace fs = std::filesystem;
using tarnwick::ServerConfigurator;

namespace {

/// A configurator whose window holds a working configuration, saved to the sandbox.
class ServiceControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = &sandbox.makeSavedServer();
        ASSERT_TRUE(sandbox.alerts.errors.empty());
    }

    void TearDown() override { sandbox.stopDaemon(); }

    // Ticks the sandbox until the status title matches the wanted state, sleeping 100 ms between
    // tries; false means the sandbox's own limit ran out first, so callers ASSERT on it before
    // checking controls.
    bool tickUntil(bool running)
    {
        return sandbox.tickUntil(running ? "VPN ON" : "VPN OFF", [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        });
    }

    ConfiguratorSandbox sandbox;
    ServerConfigurator *main = nullptr;
};

TEST_F(ServiceControl, OnStartsTheDaemonAndLocksTheSettingsOffStopsIt)
{
    auto &o = main->controls;
    // A freshly saved server is not running: gray title, and segment 1 is the "off" side of the
    // button.
    ASSERT_TRUE(tickUntil(false));
    EXPECT_EQ(main->statusItem.titleColor(), "gray");
    EXPECT_EQ(o.runVpnButton.selectedSegment(), 1);
    EXPECT_TRUE(o.service(vpn::keys::kL2tpService).firstAddress.isEnabled());

    // Selecting segment 0 ("on") changes nothing by itself; btChangeStatusVPN acts on whatever
    // segment is selected.
    o.runVpnButton.setSelectedSegment(0);
    main->btChangeStatusVPN();
    // On failure the daemon's log is printed, since it holds the reason the start did not take.
    ASSERT_TRUE(tickUntil(true)) << testsupport::readFile(
        sandbox.system(ServerConfigurator::kLogFile));
    EXPECT_EQ(main->statusItem.titleColor(), "black");
    EXPECT_EQ(o.runVpnButton.selectedSegment(), 0);
    // While the daemon runs, every setting that feeds it is locked, including save and load from
    // file; the users table stays editable while the DNS table does not.
    for (const vpn::Control *control : std::initializer_list<const vpn::Control *>{
             &o.service(vpn::keys::kL2tpService).enabled,
             &o.service(vpn::keys::kL2tpService).firstAddress, &o.Shared_SecretSec, &o.MPPEKeySize,
             &o.StartVPNatStart, &o.btSaveParamStatus, &o.btLoadFromFile})
        EXPECT_FALSE(control->isEnabled());
    EXPECT_FALSE(o.dnsServersTableController.isEditable());
    EXPECT_TRUE(o.usersTableController.isEditable());
    EXPECT_NE(testsupport::readFile(sandbox.system(ServerConfigurator::kLogFile))
                  .find("Listening for connections..."),
              std::string::npos);

    // Stopping from the menu must unlock the same controls that starting locked.
    main->menuStopVPN();
    ASSERT_TRUE(tickUntil(false));
    EXPECT_TRUE(o.service(vpn::keys::kL2tpService).firstAddress.isEnabled());
    EXPECT_TRUE(o.dnsServersTableController.isEditable());
    EXPECT_TRUE(o.btSaveParamStatus.isEnabled());
}

TEST_F(ServiceControl, SegmentMatchingTheStateRunsNothing)
{
    // checkAuthorization asks for the password once, and stopping an already stopped daemon asks
    // nothing more, so the count grows by exactly one.
    const int asked = sandbox.privileges.passwordRequests();
    main->checkAuthorization();
    main->menuStopVPN(); // stopped already
    EXPECT_EQ(sandbox.privileges.passwordRequests(), asked + 1);

    main->menuStartVPN();
    ASSERT_TRUE(tickUntil(true));
    const std::string log = testsupport::readFile(sandbox.system(ServerConfigurator::kLogFile));
    // An unchanged log shows that a second start while running appended nothing, so no second
    // daemon was launched.
    main->menuStartVPN(); // running already: no second start
    EXPECT_EQ(testsupport::readFile(sandbox.system(ServerConfigurator::kLogFile)), log);
}

TEST_F(ServiceControl, RefusedRightsStartNothingAndTheTickShowsTheTruth)
{
    // With rights refused the button first shows the requested "on" (segment 0); only the tick,
    // reading the real state, puts it back to 1.
    sandbox.privileges.setRefuse(true);
    main->checkAuthorization();
    main->menuStartVPN();
    EXPECT_EQ(main->controls.runVpnButton.selectedSegment(), 0);
    ASSERT_TRUE(tickUntil(false));
    EXPECT_EQ(main->controls.runVpnButton.selectedSegment(), 1);
}

TEST_F(ServiceControl, BadConfigurationShowsOffWithTheReasonInTheLog)
{
    main->controls.service(vpn::keys::kL2tpService).lastAddress.setStringValue("not an address");
    // Confirming the save warning stores the invalid address, so the daemon is launched with a
    // configuration it rejects; the tick must then read off and the log must hold something.
    sandbox.alerts.answer = true; // save anyway
    main->saveParam();
    main->menuStartVPN();
    EXPECT_TRUE(tickUntil(false));
    EXPECT_FALSE(testsupport::readFile(sandbox.system(ServerConfigurator::kLogFile)).empty());
}

// The one test that reads the machine's real process list: on the real system any
// process whose name holds vpnd counts; a sandbox answers for its own daemon only.
TEST(ProcessCheck, AnyProcessWhoseNameHoldsVpndCountsOnTheRealSystemOnly)
{
    testsupport::TempDir dir;
    // A copy of sleep whose file name contains "vpnd" gives a process that matches by name without
    // being a VPN daemon.
    const fs::path copy = dir.path() / "myvpndaemon";
    fs::copy_file("/bin/sleep", copy);
    ConfiguratorSandbox sandbox;
    // ProcProcessList reads the machine's own process list; only realSystem gets it, while
    // sandboxed keeps the sandbox's list.
    vpn::ProcProcessList machine;
    auto services = sandbox.services();
    services.processes = &machine;
    ServerConfigurator realSystem(services);
    auto &sandboxed = sandbox.make();
    vpn::ChildProcess child = vpn::ProcessRunner::start(copy.string(), {"5"});
    ASSERT_TRUE(child.isValid());
    EXPECT_TRUE(realSystem.controlVPN());
    EXPECT_FALSE(sandboxed.controlVPN());
    ::kill(child.pid(), SIGTERM);
    child.wait();
}

TEST(ServiceHelpers, LogAndHelpOpenInTheDesktop)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    // The sandbox workspace records each path it is asked to open, in call order: log first, then
    // help.
    main.viewLog();
    main.viewHelp();
    ASSERT_EQ(sandbox.workspace.opened.size(), 2u);
    EXPECT_EQ(sandbox.workspace.opened[0], sandbox.system(ServerConfigurator::kLogFile).string());
    // The help page ships with the program: it opens without a network.
    EXPECT_TRUE(sandbox.workspace.opened[1].ends_with("/share/vpn-suite/help/tarnwick.html"));
    EXPECT_TRUE(fs::is_regular_file(sandbox.workspace.opened[1]));
    EXPECT_TRUE(sandbox.alerts.errors.empty());
}

TEST(ServiceHelpers, LogAndHelpThatCannotOpenSaySo)
{
    ConfiguratorSandbox sandbox;
    // With every open failing, each of the two calls raises its own error, in the same order as
    // the calls.
    sandbox.workspace.succeeds = false;
    auto &main = sandbox.make();
    main.viewLog();
    main.viewHelp();
    ASSERT_EQ(sandbox.alerts.errors.size(), 2u);
    EXPECT_TRUE(sandbox.alerts.errors[0].starts_with("The server log could not be opened."));
    EXPECT_TRUE(sandbox.alerts.errors[1].starts_with("The help page could not be opened."));
}

} // namespace

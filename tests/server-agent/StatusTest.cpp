// The status item and its one-second tick, the timers, the menu actions and the
// login item.
#include "AgentSettings.h"
#include "AgentTestSupport.h"
#include "RecordingAlerts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using agenttest::AgentRig;

std::string pictureOf(const AgentRig &rig)
{
    const std::string &path = rig.agent->statusItem.imageName();
    return path.substr(path.rfind('/') + 1);
}

// Checks that start() creates the status item in highlight mode and schedules exactly three
// repeating tasks in the order 1, 3 and 600 seconds. The later tests rely on that order: tasks[0]
// is the one-second status tick and tasks[2] the ten-minute web request.
TEST(StatusItemTest, StartUpCreatesTheItemAndTheThreeTimers)
{
    AgentRig rig;
    rig.agent->start();
    EXPECT_TRUE(rig.agent->statusItem.exists());
    EXPECT_TRUE(rig.agent->statusItem.highlightMode());
    ASSERT_EQ(rig.scheduler.tasks.size(), 3u);
    EXPECT_EQ(rig.scheduler.tasks[0].seconds, 1.0);
    EXPECT_EQ(rig.scheduler.tasks[1].seconds, 3.0);
    EXPECT_EQ(rig.scheduler.tasks[2].seconds, 600.0);
    for (const auto &task : rig.scheduler.tasks)
        EXPECT_TRUE(task.repeating);
    // Nothing fires at once: no status is taken before the first tick.
    EXPECT_EQ(rig.processes.asked, 0);

    // The ten-minute request goes nowhere until a web page is set.
    rig.scheduler.tasks[2].run();
    EXPECT_TRUE(rig.http.background.empty());
    // With siteURL unset, running tasks[2] makes no request. Setting siteURL makes one background
    // request to exactly that value. Setting it to an empty string stops further requests, so the
    // count stays at one.
    rig.defaults.setString("siteURL", "https://vpn.example.org/status");
    rig.scheduler.tasks[2].run();
    EXPECT_EQ(rig.http.background, (std::vector<std::string>{"https://vpn.example.org/status"}));
    rig.defaults.setString("siteURL", "");
    rig.scheduler.tasks[2].run();
    EXPECT_EQ(rig.http.background.size(), 1u);
}

// Each case builds a fresh rig and sets the process names and routing listing that the agent
// reads. It then runs the one-second tick once and checks the picture, title, title colour, font
// and tool tip that result.
TEST(StatusItemTest, EachStateShowsItsPictureTitleAndWords)
{
    struct Case
    {
        std::vector<std::string> processes;
        std::vector<std::string> clients;
        std::string picture;
        std::string title;
        std::string color;
        std::string words;
    };
    // In the first case the clients in the routing listing make no difference, because the process
    // list has no vpnd. In the last case a process named vpndx next to sshd still counts as the
    // server being on, and three clients give the title 3 and the plural wording.
    const std::vector<Case> cases{
        {{"launchd", "sshd"}, {"10.0.0.2"}, "VPNServerOff.png", " ", "", "VPN server is off"},
        {{"vpnd"}, {}, "VPNServerOn.png", " ", "", "VPN server is on, no active connections"},
        {{"vpnd"},
         {"10.0.0.2"},
         "VPNServerActive1.png",
         "1",
         "#0f8327",
         "VPN server is on, 1 active connection"},
        {{"sshd", "vpndx"},
         {"10.0.0.2", "10.0.0.3", "10.0.0.4"},
         "VPNServerActive1.png",
         "3",
         "#0f8327",
         "VPN server is on, 3 active connections"},
    };
    for (const auto &c : cases) {
        AgentRig rig;
        rig.agent->start();
        rig.processes.names = c.processes;
        rig.routes.listing = agenttest::routingListing(c.clients);
        rig.scheduler.tasks[0].run();
        const auto &item = rig.agent->statusItem;
        EXPECT_EQ(pictureOf(rig), c.picture) << c.words;
        // The full image name is the picture under the ":/brisken/" resource prefix, the part that
        // pictureOf strips off.
        EXPECT_EQ(item.imageName(), ":/brisken/" + c.picture);
        EXPECT_EQ(item.title(), c.title) << c.words;
        EXPECT_EQ(item.titleColor(), c.color) << c.words;
        // Only the active states, those with a colour, set a title font. Otherwise the family is
        // empty and the size is zero.
        EXPECT_EQ(item.titleFontFamily(), c.color.empty() ? "" : "Helvetica");
        EXPECT_EQ(item.titleFontSize(), c.color.empty() ? 0 : 15);
        EXPECT_EQ(item.toolTip(), c.words);
        // With the server off, no count is taken.
        EXPECT_EQ(rig.routes.asked, c.picture == "VPNServerOff.png" ? 0 : 1) << c.words;
    }
}

// Calls setControlVPN directly as one tick each time. While clients are connected the picture
// steps through four active frames and wraps, so six calls give frames 1, 2, 3, 4, 1, 2.
TEST(StatusItemTest, AnimationCyclesAndResumesWhereItStopped)
{
    AgentRig rig;
    rig.agent->start();
    rig.processes.names = {"vpnd"};
    rig.routes.listing = agenttest::routingListing({"10.0.0.2", "10.0.0.3", "10.0.0.4"});
    std::vector<std::string> frames;
    for (int tick = 0; tick < 6; ++tick) {
        rig.agent->setControlVPN();
        frames.push_back(pictureOf(rig));
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"VPNServerActive1.png", "VPNServerActive2.png",
                                                "VPNServerActive3.png", "VPNServerActive4.png",
                                                "VPNServerActive1.png", "VPNServerActive2.png"}));

    // The connections end, then the server stops: the frame is kept.
    rig.routes.listing = agenttest::routingListing({});
    rig.agent->setControlVPN();
    EXPECT_EQ(pictureOf(rig), "VPNServerOn.png");
    rig.processes.names.clear();
    rig.agent->setControlVPN();
    EXPECT_EQ(pictureOf(rig), "VPNServerOff.png");
    rig.processes.names = {"vpnd"};
    rig.routes.listing = agenttest::routingListing({"10.0.0.9"});
    // The last active frame shown was 2, so after the on and off states the next active tick shows
    // frame 3, not frame 1. The title counts the one new client.
    rig.agent->setControlVPN();
    EXPECT_EQ(pictureOf(rig), "VPNServerActive3.png");
    EXPECT_EQ(rig.agent->statusItem.title(), "1");
}

// Covers three things: viewLog opening the daemon log under the rig's root, viewHelp with and
// without a help page, and showWindowSettings making the settings object once and then reusing it.
TEST(MenuActionsTest, LogHelpAndSettingsWindow)
{
    AgentRig rig;
    rig.agent->viewLog();
    EXPECT_EQ(rig.workspace.files,
              (std::vector<std::string>{rig.root.str() + "/system/var/log/ppp/vpnd.log"}));
    // Help opens the page that ships with the agent, never a web address; without
    // the page the user is told where it should be.
    testsupport::RecordingAlerts alerts;
    rig.services.alerts = &alerts;
    rig.services.helpPage = rig.root.str() + "/share/vpn-suite/help/brisken.html";
    // Each new agent is built from the services as they stand at that point, with the recording
    // alerts and the help page set. The second agent is built after the page has been cleared.
    brisken::ServerAgent helped(rig.services);
    helped.viewHelp();
    EXPECT_EQ(rig.workspace.files.back(), rig.services.helpPage);
    EXPECT_TRUE(rig.workspace.urls.empty());
    EXPECT_TRUE(alerts.errors.empty());
    rig.services.helpPage.clear();
    brisken::ServerAgent unhelped(rig.services);
    unhelped.viewHelp();
    ASSERT_EQ(alerts.errors.size(), 1u);
    // The error text names the relative place where the help page is expected.
    EXPECT_NE(alerts.errors[0].find("share/vpn-suite/help/brisken.html"), std::string::npos);
    EXPECT_TRUE(rig.workspace.urls.empty());

    int created = 0;
    // The callback counts how many settings objects are created. Two showWindowSettings calls must
    // give one creation, the same pointer, and two requests to bring the window to the front.
    rig.agent->agentSettingsCreated = [&created](brisken::AgentSettings &) { ++created; };
    rig.agent->showWindowSettings();
    brisken::AgentSettings *first = rig.agent->agentSettings();
    ASSERT_NE(first, nullptr);
    rig.agent->showWindowSettings();
    EXPECT_EQ(rig.agent->agentSettings(), first);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(first->window.frontRequests(), 2);
    EXPECT_TRUE(first->window.isVisible());
}

// The program path holds a space, double quotes and a dollar sign, which the Exec key has to quote
// or escape. Two full start and quit runs must leave a single file under autostart.
TEST(LoginItemTest, QuittingTwiceLeavesOneAutostartEntry)
{
    AgentRig rig;
    rig.services.programPath = "/opt/my \"vpn\" $tools/brisken";
    // Start, quit, start again, quit again: one entry, written once.
    for (int run = 0; run < 2; ++run) {
        brisken::ServerAgent agent(rig.services);
        agent.start();
        agent.quit();
    }
    std::vector<std::filesystem::path> entries;
    for (const auto &entry : std::filesystem::directory_iterator(rig.root.path() / "autostart"))
        entries.push_back(entry.path());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].filename(), "org.vpnsuite.Brisken.desktop");
    const std::string text = testsupport::readFile(entries[0]);
    for (const char *line : {"Type=Application\n", "Name=Brisken\n", "Icon=org.vpnsuite.Brisken\n",
                             "Comment=Watch the VPN server", "X-GNOME-Autostart-enabled=true\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Quoted for the Exec key, then backslashes doubled for the desktop file.
    EXPECT_NE(text.find("Exec=\"/opt/my \\\\\"vpn\\\\\" \\\\$tools/brisken\"\n"), std::string::npos)
        << text;
}

// The user's own word on starting at login: the "Start at login" switch, and an entry
// the desktop's session settings turned off, which Brisken never turns back on.
TEST(LoginItemTest, TheSwitchAndTheUsersTurnedOffEntryDecide)
{
    // A bare entry; each case appends the key it tests.
    const std::string ours = "[Desktop Entry]\nType=Application\nName=Brisken\n"
                             "Exec=/opt/brisken/bin/brisken\n";
    struct Case
    {
        const char *what;
        std::optional<std::string> switchValue; // nothing: never set (on)
        std::optional<std::string> entryBefore; // nothing: no entry
        bool entryAfter;                        // whether one is there
        bool untouched;                         // the file as it was
    };
    // With the switch unset or true, an entry ends up present and holds Hidden=false. With false,
    // an entry without a turn-off key is removed. An entry holding Hidden=true or
    // X-GNOME-Autostart-enabled=false is left byte for byte whatever the switch says, even with
    // blanks and a CR around the key. A Hidden key in another group does not count.
    const Case cases[] = {
        {"no setting: on", std::nullopt, std::nullopt, true, false},
        {"on", "true", std::nullopt, true, false},
        {"off: none written", "false", std::nullopt, false, false},
        {"off: ours removed", "false", ours + "Hidden=false\n", false, false},
        {"turned off with Hidden", std::nullopt, ours + "Hidden=true\n", true, true},
        {"turned off by GNOME", "true", ours + "X-GNOME-Autostart-enabled=false\n", true, true},
        {"turned off, blanks around", "true", ours + " Hidden = true \r\n", true, true},
        {"off and turned off: left", "false", ours + "Hidden=true\n", true, true},
        {"a key of another group does not count", "true",
         ours + "[Desktop Action x]\nHidden=true\n", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AgentRig rig;
        if (c.switchValue)
            rig.defaults.setString("startAtLogin", *c.switchValue);
        const auto path = rig.root.path() / "autostart" / "org.vpnsuite.Brisken.desktop";
        if (c.entryBefore)
            testsupport::writeFile(path, *c.entryBefore);
        rig.agent->start();
        rig.agent->quit();
        // In untouched cases the whole file must equal what was written before. Other cases that
        // keep an entry only need Hidden=false in it.
        ASSERT_EQ(std::filesystem::exists(path), c.entryAfter);
        if (c.untouched)
            EXPECT_EQ(testsupport::readFile(path), *c.entryBefore);
        else if (c.entryAfter)
            EXPECT_NE(testsupport::readFile(path).find("Hidden=false\n"), std::string::npos);
    }
}

// The switch acts without any start or quit: changing it writes the startAtLogin default and adds
// or removes the entry on the spot.
TEST(LoginItemTest, TheSettingsSwitchTakesEffectAtOnceAndSaysWhenTheDesktopTurnedItOff)
{
    AgentRig rig;
    const auto path = rig.root.path() / "autostart" / "org.vpnsuite.Brisken.desktop";
    rig.agent->showWindowSettings();
    brisken::AgentSettings &settings = *rig.agent->agentSettings();
    EXPECT_TRUE(settings.startAtLogin.isOn()) << "on by default";

    // State 0 is off and 1 is on. Off stores "false" and deletes the entry; on writes the entry
    // again and leaves the status line empty.
    settings.startAtLogin.setState(0);
    EXPECT_EQ(rig.defaults.stringForKey("startAtLogin"), "false");
    EXPECT_FALSE(std::filesystem::exists(path));
    settings.startAtLogin.setState(1);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(settings.loginStatus.stringValue(), "");

    // The desktop turns it off; the switch on again leaves it off and says where.
    const std::string turnedOff = testsupport::readFile(path) + "Hidden=true\n";
    testsupport::writeFile(path, turnedOff);
    // Turning the switch off and on again neither removes nor rewrites an entry that the desktop
    // turned off. The status line then points to the session settings.
    settings.startAtLogin.setState(0);
    settings.startAtLogin.setState(1);
    EXPECT_EQ(testsupport::readFile(path), turnedOff);
    EXPECT_NE(settings.loginStatus.stringValue().find("session settings"), std::string::npos);
}

// Accepted values (http or https addresses with a host, or an empty string) go to the siteURL
// default and clear the problem text. A rejected value keeps the last accepted one stored and sets
// a "Web page not changed" message.
TEST(SiteRequestTest, TheWebPageSettingTakesOnlyWebAddresses)
{
    AgentRig rig;
    rig.agent->showWindowSettings();
    brisken::AgentSettings &settings = *rig.agent->agentSettings();
    EXPECT_EQ(settings.siteUrl.stringValue(), "") << "no page by default";
    for (const char *good : {"https://vpn.example.org/", "http://10.0.0.1:8080/ping", ""}) {
        settings.siteUrl.setStringValue(good);
        EXPECT_EQ(rig.defaults.stringForKey("siteURL"), good);
        EXPECT_EQ(settings.entryProblem.stringValue(), "") << good;
    }
    settings.siteUrl.setStringValue("https://vpn.example.org/");
    // Rejected in turn: another scheme, no scheme, no host, a space in the host, user information
    // before the host, and a file address.
    for (const char *bad : {"ftp://example.org/", "example.org", "https://", "https://a b/",
                            "https://user@host/", "file:///etc/passwd"}) {
        settings.siteUrl.setStringValue(bad);
        EXPECT_EQ(rig.defaults.stringForKey("siteURL"), "https://vpn.example.org/") << bad;
        EXPECT_NE(settings.entryProblem.stringValue().find("Web page not changed"),
                  std::string::npos)
            << bad;
    }
}

} // namespace

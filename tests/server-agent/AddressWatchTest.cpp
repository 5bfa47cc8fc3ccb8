// The public-address watch: due times, the check and its notice mail, the settings
// window and the test mail.
#include "AgentCommandLine.h"
#include "AgentSettings.h"
#include "AgentTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>

#include <sys/stat.h>

namespace {

using agenttest::AgentRig;
using namespace std::chrono_literals;

const std::string kReply = "<html><head><title>Current IP Check</title></head>"
                           "<body>Current IP Address: 192.0.2.7</body></html>";

/// One check run to its end (the rig runs background work at once).
brisken::ServerAgent::AddressCheck checkNow(brisken::ServerAgent &agent)
{
    std::optional<brisken::ServerAgent::AddressCheck> outcome;
    agent.checkPublicAddress([&outcome](const auto &check) { outcome = check; });
    EXPECT_TRUE(outcome.has_value());
    return outcome.value_or(brisken::ServerAgent::AddressCheck{});
}

/// Runs the three-second address timer `ticks` times, three seconds apart, and
/// answers the numbers of the ticks (1-based) that fetched the address.
std::vector<int> tickAndListChecks(AgentRig &rig, int ticks)
{
    std::vector<int> checked;
    for (int tick = 1; tick <= ticks; ++tick) {
        const size_t before = rig.http.requested.size();
        rig.clock.advance(3);
        rig.scheduler.tasks[1].run();
        if (rig.http.requested.size() > before)
            checked.push_back(tick);
    }
    return checked;
}

TEST(AddressWatchTest, IntervalDecidesWhichTicksCheck)
{
    struct Case
    {
        std::optional<std::string> stored;
        std::vector<int> checkedTicks; // within 40 ticks (120 seconds)
    };
    const std::vector<Case> cases{
        {std::nullopt, {}},
        {"word", {}},
        {"0", {}},
        {"-5", {}},
        // Due 2 seconds after each check: every tick checks.
        {"2",
         [] {
             std::vector<int> all;
             for (int i = 1; i <= 40; ++i)
                 all.push_back(i);
             return all;
         }()},
        // 4 is not more than 4: due 4 seconds ahead, so every second tick.
        {"4", {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40}},
        // Due 57 seconds ahead: the tick at 57 s is not past it, the one at 60 s is.
        {"60", {20, 40}},
        {" 60.0 seconds", {20, 40}},
    };
    for (const auto &c : cases) {
        AgentRig rig;
        rig.serveAddress(kReply);
        if (c.stored)
            rig.defaults.setString("timeRefresh", *c.stored);
        rig.agent->start();
        EXPECT_EQ(tickAndListChecks(rig, 40), c.checkedTicks) << c.stored.value_or("(missing)");
        // The on-demand action works whatever the interval.
        rig.agent->getPublicAddress();
        EXPECT_EQ(rig.agent->ipPublic.title(), "Public IP: 192.0.2.7");
    }
}

TEST(AddressWatchTest, NextCheckFallsDueIntervalLessThreeSecondsAfterACheck)
{
    AgentRig rig;
    rig.serveAddress(kReply);
    rig.defaults.setString("timeRefresh", "60");
    rig.agent->start();
    rig.clock.advance(57.5);
    rig.agent->controlIpAddress();
    ASSERT_EQ(rig.http.requested.size(), 1u);
    EXPECT_EQ(rig.agent->timeRefresh(), rig.clock.now() + 57s);
    rig.clock.advance(56.9);
    rig.agent->controlIpAddress();
    EXPECT_EQ(rig.http.requested.size(), 1u);
    rig.clock.advance(0.2);
    rig.agent->controlIpAddress();
    EXPECT_EQ(rig.http.requested.size(), 2u);
}

TEST(AddressWatchTest, ChangedIntervalTakesEffectAtTheNextTickAfterTheWindowCloses)
{
    AgentRig rig;
    rig.serveAddress(kReply);
    rig.defaults.setString("timeRefresh", "600");
    rig.agent->start();
    rig.agent->showWindowSettings();
    auto &settings = *rig.agent->agentSettings();
    EXPECT_EQ(settings.timeIntervalTextField.stringValue(), "600");
    settings.timeIntervalTextField.setStringValue("30");
    EXPECT_EQ(rig.defaults.stringForKey("timeRefresh"), "30");
    // Not in force until editing ends or the window closes.
    rig.clock.advance(3);
    rig.agent->controlIpAddress();
    EXPECT_EQ(rig.agent->timeInterval(), 600);
    settings.windowClosed();

    rig.clock.advance(3);
    rig.agent->controlIpAddress();
    EXPECT_EQ(rig.agent->timeInterval(), 30);
    EXPECT_EQ(rig.agent->timeRefresh(), rig.clock.now() + 27s);
    EXPECT_TRUE(rig.http.requested.empty());

    // Editing ends the same way: 0 turns the watch off.
    settings.timeIntervalTextField.setStringValue("0");
    EXPECT_TRUE(settings.controlTextShouldEndEditing(&settings.timeIntervalTextField));
    EXPECT_EQ(tickAndListChecks(rig, 30), std::vector<int>{});
}

struct MailRig : AgentRig
{
    MailRig()
    {
        serveAddress(kReply);
        defaults.setString("timeRefresh", "2");
        defaults.setString("outEmailAddress", "agent@example.org");
        defaults.setString("inEmailAddress", "admin@example.org");
        agent->start();
    }
    void check()
    {
        clock.advance(3);
        scheduler.tasks[1].run();
    }
};

TEST(NoticeMailTest, FirstCheckMailsThenTheSameAddressDoesNot)
{
    MailRig rig;
    rig.defaults.setBool("sendEmail", true);
    rig.check();
    ASSERT_EQ(rig.mail.sent.size(), 1u);
    const vpn::MailMessage &mail = rig.mail.sent[0];
    EXPECT_EQ(mail.subject, "VPN Server IP");
    EXPECT_EQ(mail.content, "VPN Server IP: 192.0.2.7");
    EXPECT_EQ(mail.sender, "agent@example.org");
    EXPECT_EQ(mail.recipient, "admin@example.org");
    EXPECT_EQ(rig.defaults.stringForKey("ipPublicAddress"), "192.0.2.7");
    EXPECT_EQ(rig.agent->ipPublic.title(), "Public IP: 192.0.2.7");

    // Same address: no mail, but the title is set again.
    rig.agent->ipPublic.setTitle("changed elsewhere");
    rig.check();
    EXPECT_EQ(rig.mail.sent.size(), 1u);
    EXPECT_EQ(rig.agent->ipPublic.title(), "Public IP: 192.0.2.7");

    // A new address is mailed.
    rig.serveAddress("Address: 198.51.100.4</body>");
    rig.check();
    ASSERT_EQ(rig.mail.sent.size(), 2u);
    EXPECT_EQ(rig.mail.sent[1].content, "VPN Server IP: 198.51.100.4");
}

TEST(NoticeMailTest, WithMailOffTheAddressIsStoredAndThePastChangeNeverMailed)
{
    MailRig rig;
    rig.defaults.setString("ipPublicAddress", "203.0.113.1");
    rig.check();
    EXPECT_TRUE(rig.mail.sent.empty());
    EXPECT_EQ(rig.defaults.stringForKey("ipPublicAddress"), "192.0.2.7");
    EXPECT_EQ(rig.agent->ipPublic.title(), "Public IP: 192.0.2.7");
    rig.defaults.setBool("sendEmail", true);
    rig.check();
    EXPECT_TRUE(rig.mail.sent.empty());
}

TEST(NoticeMailTest, FailedFetchKeepsStoredAddressAndTitleAndWaitsAFullInterval)
{
    MailRig rig;
    rig.defaults.setBool("sendEmail", true);
    rig.defaults.setString("ipPublicAddress", "203.0.113.1");
    rig.http.bodies.clear();
    rig.check();
    EXPECT_EQ(rig.http.requested.size(), 1u);
    EXPECT_TRUE(rig.mail.sent.empty());
    EXPECT_EQ(rig.defaults.stringForKey("ipPublicAddress"), "203.0.113.1");
    EXPECT_EQ(rig.agent->ipPublic.title(), "Public IP");
    EXPECT_EQ(rig.agent->ipPublicAddress(), "");
    EXPECT_EQ(rig.agent->timeRefresh(), rig.clock.now() + 2s);

    // On demand, a failure shows an empty address and changes nothing stored.
    rig.agent->getPublicAddress();
    EXPECT_EQ(rig.agent->ipPublic.title(), "Public IP: ");
    EXPECT_EQ(rig.defaults.stringForKey("ipPublicAddress"), "203.0.113.1");
}

TEST(NoticeMailTest, ANoticeThatCouldNotBeMailedStaysDueAndIsRetriedAtEachCheck)
{
    MailRig rig;
    rig.defaults.setBool("sendEmail", true);
    rig.defaults.setString("ipPublicAddress", "203.0.113.1");
    rig.mail.failWith = "the mail server refused the login";
    rig.check();
    ASSERT_EQ(rig.mail.sent.size(), 1u);
    // The new address is shown, but not stored: the change is still to be mailed.
    EXPECT_EQ(rig.agent->ipPublic.title(), "Public IP: 192.0.2.7");
    EXPECT_EQ(rig.defaults.stringForKey("ipPublicAddress"), "203.0.113.1");
    EXPECT_EQ(rig.agent->mailProblem(), "the mail server refused the login");
    EXPECT_NE(rig.agent->statusItem.toolTip().find(
                  "Notice mail not sent: the mail server refused the login"),
              std::string::npos);
    rig.agent->showWindowSettings();
    EXPECT_EQ(rig.agent->agentSettings()->mailStatus.stringValue(),
              "Notice mail not sent: the mail server refused the login");

    // Every check tries again while the mail fails.
    rig.check();
    rig.check();
    EXPECT_EQ(rig.mail.sent.size(), 3u);
    EXPECT_EQ(rig.defaults.stringForKey("ipPublicAddress"), "203.0.113.1");

    // The first mail that goes out stores the address and clears the report; the
    // next check has nothing to mail.
    rig.mail.failWith.clear();
    rig.check();
    ASSERT_EQ(rig.mail.sent.size(), 4u);
    EXPECT_EQ(rig.mail.sent[3].content, "VPN Server IP: 192.0.2.7");
    EXPECT_EQ(rig.defaults.stringForKey("ipPublicAddress"), "192.0.2.7");
    EXPECT_EQ(rig.agent->mailProblem(), "");
    EXPECT_EQ(rig.agent->statusItem.toolTip().find("not sent"), std::string::npos);
    rig.check();
    EXPECT_EQ(rig.mail.sent.size(), 4u);
}

// What a mail server answers reaches the terminal escaped: its words cannot clear
// the screen or retitle the window.
TEST(NoticeMailTest, TheMailServersWordsArePrintedEscaped)
{
    MailRig rig;
    rig.defaults.setBool("sendEmail", true);
    rig.defaults.setString("ipPublicAddress", "203.0.113.1");
    rig.mail.failWith = "550 \x1b]0;owned\x07\x1b[2J rejected";
    rig.serveAddress("Address: 198.51.100.4<");
    std::ostringstream out, err;
    brisken::runAgentCommand(*rig.agent, brisken::AgentCommand::CheckAddress, out, err);
    EXPECT_EQ(err.str().find('\x1b'), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("550 \\x1b]0;owned\\x07\\x1b[2J rejected"), std::string::npos)
        << err.str();
}

TEST(NoticeMailTest, AnUnknownMailSecurityIsAnErrorEverywhereAndChangesNothing)
{
    // Written by hand into the settings file: it once meant plain SMTP in silence.
    MailRig rig;
    rig.defaults.setBool("sendEmail", true);
    rig.defaults.setString("smtpSecurity", "STARTTLS");
    rig.defaults.setString("ipPublicAddress", "203.0.113.1");
    const std::string problem = "the mail security \"STARTTLS\" is not one of none, starttls, tls";

    // The command line says so and fails; no mail leaves, and the change stays
    // unstored so that it is mailed once the setting is right.
    std::ostringstream out, err;
    EXPECT_EQ(brisken::runAgentCommand(*rig.agent, brisken::AgentCommand::CheckAddress, out, err),
              brisken::Failed);
    EXPECT_EQ(err.str(), "brisken: the mail settings are wrong: " + problem +
                             "; the notice mail was not sent\n");
    EXPECT_TRUE(rig.mail.sent.empty());
    EXPECT_EQ(rig.defaults.stringForKey("ipPublicAddress"), "203.0.113.1");
    EXPECT_EQ(rig.agent->mailProblem(), problem);

    // The settings window shows the stored value with the error, and stores no
    // other unknown value either.
    rig.agent->showWindowSettings();
    auto &settings = *rig.agent->agentSettings();
    EXPECT_EQ(settings.smtpSecurity.stringValue(), "STARTTLS");
    EXPECT_EQ(settings.mailStatus.stringValue(), "Mail security not changed: " + problem + ".");
    settings.smtpSecurity.setStringValue("tls");
    EXPECT_EQ(rig.defaults.stringForKey("smtpSecurity"), "tls");
    EXPECT_EQ(settings.mailStatus.stringValue(), "");
    settings.smtpSecurity.setStringValue("ssl");
    EXPECT_EQ(rig.defaults.stringForKey("smtpSecurity"), "tls");
    EXPECT_NE(settings.mailStatus.stringValue().find("\"ssl\" is not one of"), std::string::npos);

    // Right settings: the change that waited is mailed and stored.
    settings.smtpSecurity.setStringValue("tls");
    rig.check();
    ASSERT_EQ(rig.mail.sent.size(), 1u);
    EXPECT_EQ(rig.mail.servers[0].security, vpn::SmtpSecurity::Tls);
    EXPECT_EQ(rig.defaults.stringForKey("ipPublicAddress"), "192.0.2.7");
}

TEST(NoticeMailTest, TestMailGoesOutWithMailOffAndTouchesNothingElse)
{
    MailRig rig;
    rig.defaults.setString("ipPublicAddress", "203.0.113.1");
    const auto due = rig.agent->timeRefresh();
    rig.agent->showWindowSettings();
    auto &settings = *rig.agent->agentSettings();
    EXPECT_FALSE(settings.sendEmail.isOn());
    settings.sendEmailMessageTest();
    ASSERT_EQ(rig.mail.sent.size(), 1u);
    EXPECT_EQ(rig.mail.sent[0].content, "VPN Server IP: 192.0.2.7");
    EXPECT_EQ(settings.mailStatus.stringValue(), "Test mail sent to admin@example.org");
    EXPECT_EQ(rig.defaults.stringForKey("ipPublicAddress"), "203.0.113.1");
    EXPECT_EQ(rig.agent->ipPublic.title(), "Public IP");
    EXPECT_EQ(rig.agent->timeRefresh(), due);

    // Even an address that could not be fetched is mailed; a refusal is shown.
    rig.http.bodies.clear();
    rig.mail.failWith = "cannot reach the mail server";
    settings.sendEmailMessageTest();
    ASSERT_EQ(rig.mail.sent.size(), 2u);
    EXPECT_EQ(rig.mail.sent[1].content, "VPN Server IP: ");
    EXPECT_EQ(settings.mailStatus.stringValue(),
              "Test mail not sent: cannot reach the mail server");
}

TEST(NoticeMailTest, SettingsWindowStoresMailServerAndKeepsThePasswordPrivate)
{
    MailRig rig;
    rig.agent->showWindowSettings();
    auto &settings = *rig.agent->agentSettings();
    EXPECT_EQ(settings.smtpPort.stringValue(), "25");
    EXPECT_EQ(settings.smtpSecurity.stringValue(), "starttls"); // nothing stored yet
    settings.sendEmail.setState(1);
    settings.smtpServer.setStringValue("mail.example.org");
    settings.smtpPort.setStringValue("587");
    settings.smtpSecurity.setStringValue("starttls");
    settings.smtpUser.setStringValue("agent");
    settings.smtpPassword.setStringValue("s3cret pass");
    EXPECT_TRUE(rig.defaults.boolForKey("sendEmail"));
    EXPECT_EQ(rig.defaults.stringForKey("smtpServer"), "mail.example.org");

    settings.sendEmailMessageTest();
    ASSERT_EQ(rig.mail.servers.size(), 1u);
    const vpn::SmtpServer &server = rig.mail.servers[0];
    EXPECT_EQ(server.host, "mail.example.org");
    EXPECT_EQ(server.port, 587);
    EXPECT_EQ(server.security, vpn::SmtpSecurity::StartTls);
    EXPECT_EQ(server.user, "agent");
    EXPECT_EQ(server.password, "s3cret pass");

    // The password is in its own file for the owner only, never in the defaults.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(rig.password.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(testsupport::readFile(rig.password.path()), "s3cret pass");
    for (const char *key : {"smtpServer", "smtpPort", "smtpSecurity", "smtpUser", "inEmailAddress",
                            "outEmailAddress", "timeRefresh"})
        EXPECT_NE(rig.defaults.stringForKey(key).value_or(""), "s3cret pass") << key;

    // A second window reads back what the first stored.
    brisken::AgentSettings again(*rig.agent);
    EXPECT_EQ(again.smtpPassword.stringValue(), "s3cret pass");
    EXPECT_EQ(again.smtpPort.stringValue(), "587");
    EXPECT_TRUE(again.sendEmail.isOn());
}

TEST(SettingsInputTest, RefusedEntriesAreNotStoredAreExplainedAndGiveWayToTheLastGoodValue)
{
    struct Case
    {
        const char *field;
        std::string typed;
        bool taken;
    };
    const std::vector<Case> cases{
        {"interval", "abc", false},
        {"interval", "-5", false},
        {"interval", "1.5", false},
        {"interval", "99999999999", false},
        {"interval", "", false},
        {"interval", " 30", false},
        {"interval", "604801", false},
        {"interval", "0", true},
        {"interval", "604800", true},
        {"interval", "30", true},
        {"recipient", "not an address", false},
        {"recipient", "admin@", false},
        {"recipient", "@example.org", false},
        {"recipient", "a@b@example.org", false},
        {"recipient", "admin@example..org", false},
        {"recipient", "admin@example.org\r\nBcc: x@example.org", false},
        {"recipient", "admin@example.org", true},
        {"recipient", "root@localhost", true},
        {"recipient", "", true},
        {"sender", "agent at example", false},
        {"sender", "agent+vpn@example.org", true},
        {"port", "0", false},
        {"port", "70000", false},
        {"port", "smtp", false},
        {"port", "587", true},
    };
    for (const auto &c : cases) {
        AgentRig rig;
        const std::map<std::string, std::pair<std::string, std::string>> keys{
            {"interval", {"timeRefresh", "600"}},
            {"recipient", {"inEmailAddress", "old@example.org"}},
            {"sender", {"outEmailAddress", "old@example.org"}},
            {"port", {"smtpPort", "25"}},
        };
        const auto &[key, before] = keys.at(c.field);
        rig.defaults.setString(key, before);
        rig.agent->showWindowSettings();
        auto &settings = *rig.agent->agentSettings();
        vpn::TextField &field = std::string(c.field) == "interval" ? settings.timeIntervalTextField
                                : std::string(c.field) == "recipient" ? settings.inEmailAddress
                                : std::string(c.field) == "sender"    ? settings.outEmailAddress
                                                                      : settings.smtpPort;
        field.setStringValue(c.typed);
        const std::string label = std::string(c.field) + " \"" + c.typed + "\"";
        EXPECT_EQ(rig.defaults.stringForKey(key), c.taken ? c.typed : before) << label;
        EXPECT_EQ(settings.entryProblem.stringValue().empty(), c.taken)
            << label << ": " << settings.entryProblem.stringValue();
        settings.controlTextShouldEndEditing(&field);
        EXPECT_EQ(field.stringValue(), c.taken ? c.typed : before) << label;
        // The reason stays after the field went back, until a good entry.
        EXPECT_EQ(settings.entryProblem.stringValue().empty(), c.taken) << label;
        if (!c.taken) {
            EXPECT_NE(settings.entryProblem.stringValue().find("not changed"), std::string::npos)
                << label;
            field.setStringValue(std::string(c.field) == "port" ? "2525" : "45");
            if (field.stringValue() == "45" && &field != &settings.timeIntervalTextField)
                field.setStringValue("new@example.org");
            EXPECT_EQ(settings.entryProblem.stringValue(), "") << label;
        }
    }
}

TEST(SettingsInputTest, TheTestMailIsNeverSentToWhatIsNoAddress)
{
    MailRig rig;
    rig.agent->showWindowSettings();
    auto &settings = *rig.agent->agentSettings();
    settings.inEmailAddress.setStringValue("not an address");
    settings.sendEmailMessageTest();
    EXPECT_TRUE(rig.mail.sent.empty());
    EXPECT_EQ(settings.mailStatus.stringValue(),
              "Test mail not sent: \"not an address\" is not a mail address (like "
              "name@example.org).");
    // Once the field is left it shows the stored address again, which is used.
    settings.windowClosed();
    EXPECT_EQ(settings.inEmailAddress.stringValue(), "admin@example.org");
    settings.sendEmailMessageTest();
    ASSERT_EQ(rig.mail.sent.size(), 1u);
    EXPECT_EQ(rig.mail.sent[0].recipient, "admin@example.org");
    EXPECT_EQ(settings.mailStatus.stringValue(), "Test mail sent to admin@example.org");
}

/// Work beside the main loop that finishes only when the test says so, as a slow
/// network would.
class HeldRunner : public vpn::BackgroundRunner
{
public:
    void run(std::function<void()> work, std::function<void()> done) override
    {
        pending.emplace_back(std::move(work), std::move(done));
    }
    /// Runs the oldest held work and hands its result back.
    void finishOne()
    {
        auto [work, done] = std::move(pending.front());
        pending.erase(pending.begin());
        work();
        done();
    }
    std::vector<std::pair<std::function<void()>, std::function<void()>>> pending;
};

TEST(NetworkWaitTest, ChecksAndMailsRunBesideTheWindowAndAreTakenInWhenDone)
{
    HeldRunner runner;
    MailRig rig;
    rig.defaults.setBool("sendEmail", true);
    rig.services.background = &runner;
    brisken::ServerAgent agent(rig.services);
    agent.start();

    // A due check starts the fetch and returns at once; further ticks start nothing.
    rig.clock.advance(3);
    agent.controlIpAddress();
    ASSERT_EQ(runner.pending.size(), 1u);
    EXPECT_TRUE(agent.addressCheckRunning());
    EXPECT_TRUE(rig.http.requested.empty()); // nothing waited on the calling thread
    rig.clock.advance(3);
    agent.controlIpAddress();
    EXPECT_EQ(runner.pending.size(), 1u);

    // The fetch ends: the address is shown and its notice goes beside the window too.
    runner.finishOne();
    EXPECT_EQ(agent.ipPublic.title(), "Public IP: 192.0.2.7");
    ASSERT_EQ(runner.pending.size(), 1u);
    EXPECT_TRUE(rig.mail.sent.empty());
    EXPECT_FALSE(rig.defaults.stringForKey("ipPublicAddress").has_value());
    runner.finishOne();
    EXPECT_EQ(rig.mail.sent.size(), 1u);
    EXPECT_EQ(rig.defaults.stringForKey("ipPublicAddress"), "192.0.2.7");
    EXPECT_FALSE(agent.addressCheckRunning());

    // On demand: the tooltip says it is looking; a second press adds nothing.
    agent.getPublicAddress();
    agent.getPublicAddress();
    EXPECT_EQ(runner.pending.size(), 1u);
    EXPECT_NE(agent.statusItem.toolTip().find("Looking up the public address"), std::string::npos);
    runner.finishOne();
    EXPECT_EQ(agent.statusItem.toolTip().find("Looking up"), std::string::npos);

    // Work that ends after its agent is gone tells nobody.
    {
        brisken::ServerAgent gone(rig.services);
        gone.getPublicAddress();
    }
    ASSERT_EQ(runner.pending.size(), 1u);
    runner.finishOne();
}

/// A web client whose server took the connection and never answered.
class SilentHttpClient : public agenttest::FakeHttpClient
{
public:
    vpn::HttpResponse get(const std::string &url) override
    {
        requested.push_back(url);
        vpn::HttpResponse response;
        response.timedOut = true;
        response.error = "no answer within 10 seconds";
        return response;
    }
};

TEST(NetworkWaitTest, AServiceThatDoesNotAnswerIsNamedInTheTooltipAndOnTheCommandLine)
{
    SilentHttpClient silent;
    AgentRig rig;
    rig.services.http = &silent;
    rig.services.networkTimeoutSeconds = 10;
    brisken::ServerAgent agent(rig.services);
    agent.getPublicAddress();
    const std::string named = "the public-address service " + std::string(agenttest::kAddressUrl) +
                              " did not answer within 10 seconds";
    EXPECT_NE(agent.statusItem.toolTip().find("Public address not found: " + named),
              std::string::npos)
        << agent.statusItem.toolTip();
    EXPECT_EQ(agent.ipPublic.title(), "Public IP: ");

    std::ostringstream out, err;
    EXPECT_EQ(brisken::runAgentCommand(agent, brisken::AgentCommand::CheckAddress, out, err),
              brisken::Failed);
    EXPECT_EQ(err.str(), "brisken: the public address could not be found: " + named + "\n");

    // A found address clears the report.
    rig.serveAddress(kReply);
    rig.agent->getPublicAddress();
    EXPECT_EQ(rig.agent->statusItem.toolTip().find("not found"), std::string::npos);
}

TEST(PublicAddressTest, ReplyIsCutBetweenMarkerSeparatorAndNextTag)
{
    struct Case
    {
        std::string body;
        std::string address;
    };
    const std::vector<Case> cases{
        {kReply, "192.0.2.7"},
        {"Address: 192.0.2.7</p> Address: 198.51.100.1</p>", "192.0.2.7"},
        {"Address:x192.0.2.7<", "192.0.2.7"}, // any one separator is skipped
        {"no marker here <b>", ""},
        {"Address:", ""},           // the marker ends the text
        {"Address: 192.0.2.7", ""}, // no tag follows
        {"Address: \xff\xfe<", ""}, // not UTF-8 text
        {"", ""},
    };
    for (const auto &c : cases) {
        AgentRig rig;
        rig.serveAddress(c.body);
        EXPECT_EQ(rig.agent->getPublicIpAddress(), c.address) << c.body;
    }
    AgentRig rig;
    rig.defaults.setString("publicAddressURL", "http://127.0.0.1:9/elsewhere");
    rig.http.bodies["http://127.0.0.1:9/elsewhere"] = "Address: 192.0.2.99<";
    EXPECT_EQ(rig.agent->getPublicIpAddress(), "192.0.2.99");
    rig.defaults.removeKey("publicAddressURL");
    rig.agent->getPublicIpAddress();
    EXPECT_EQ(rig.http.requested.back(), "http://checkip.dyndns.org/");
}

TEST(PublicAddressTest, AHostileReplyIsNoAddressAndIsNeitherStoredShownNorMailed)
{
    // What a machine on the way can put into the plain-HTTP reply.
    const std::vector<std::string> pieces{
        "192.0.2.7\n\x1b]0;x\x07",           // terminal escape after a real address
        "192.0.2.7\r\nBcc: all@example.org", // header injection into the mail
        "\xe2\x80\xae"
        "7.2.0.291",                  // U+202E turns the text around
        std::string(100 * 1024, '7'), // 100 kB of digits
        " 192.0.2.7 ",                // blanks around a real address
        "192.0.2",                    // three parts
        "192.0.2.7.1",                // five parts
        "192.0.2.256",                // a part over 255
        "192.0.02.7",                 // a leading zero (octal to some readers)
        "192.0.2.+7",
        "0x7f.0.0.1",
        "",
    };
    for (const auto &piece : pieces) {
        MailRig rig;
        rig.defaults.setBool("sendEmail", true);
        rig.defaults.setString("ipPublicAddress", "203.0.113.1");
        rig.serveAddress("<body>Current IP Address: " + piece + "</body>");
        const auto check = checkNow(*rig.agent);
        EXPECT_EQ(check.address, "") << piece.substr(0, 40);
        EXPECT_TRUE(rig.mail.sent.empty()) << piece.substr(0, 40);
        EXPECT_EQ(rig.defaults.stringForKey("ipPublicAddress"), "203.0.113.1");
        EXPECT_EQ(rig.agent->ipPublic.title(), "Public IP");
        rig.agent->getPublicAddress();
        EXPECT_EQ(rig.agent->ipPublic.title(), "Public IP: ") << piece.substr(0, 40);
    }
    // The bounds themselves are addresses.
    for (const std::string address : {"0.0.0.0", "255.255.255.255", "10.0.0.1"}) {
        AgentRig rig;
        rig.serveAddress("Address: " + address + "<");
        EXPECT_EQ(rig.agent->getPublicIpAddress(), address);
    }
}

} // namespace

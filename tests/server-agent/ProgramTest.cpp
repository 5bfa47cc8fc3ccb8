// The agent end to end: the real program and the real services against the daemon
// simulator in a sandbox root, and the tray menu and settings window offscreen.
#include "AgentCommandLine.h"
#include "AgentSettings.h"
#include "AgentTestSupport.h"
#include "AgentTray.h"
#include "LoopbackServer.h"
#include "MnemonicCheck.h"
#include "PidFile.h"
#include "PlatformServices.h"
#include "ProcessHelpers.h"
#include "ProcessRunner.h"
#include "SettingsWindow.h"
#include "SimulatorSandbox.h"
#include "StateWindow.h"
#include "StatusTrayIcon.h"
#include "ui_SettingsWindow.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class AgentProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sandbox.installDefault();
        // The program's settings and autostart entry stay inside the test's folder.
        ::setenv("VPN_DEFAULTS_DIR", (sandbox.root.path() / "defaults").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (sandbox.root.path() / "config").c_str(), 1);
    }
    void TearDown() override
    {
        // A process still holding the sandbox's pid file is left over from a test that did not
        // stop the daemon; it is killed and waited for, so the next test's fresh sandbox starts
        // with no daemon running.
        if (const auto pid = vpn::vpnd::PidFile::holder(sandbox.paths.pidFile)) {
            ::kill(*pid, SIGKILL);
            simtest::waitForExit(*pid);
        }
        // Children that already ended are reaped here, and the two variables are unset so that a
        // later test in the same process does not inherit this sandbox's folders.
        simtest::reapEndedChildren();
        ::unsetenv("VPN_DEFAULTS_DIR");
        ::unsetenv("XDG_CONFIG_HOME");
    }

    // The arguments are taken by value, so the caller's vector is untouched. For example,
    // vpnd({"--connect", "alice"}, "pw-alice\n") runs "<bin>/vpnd-simulator --connect alice
    // --system-root <root>" with the password on standard input.
    simtest::RunResult vpnd(std::vector<std::string> args, const std::string &input = {})
    {
        args.insert(args.begin(), (simtest::binDir() / "vpnd-simulator").string());
        args.insert(args.end(), {"--system-root", sandbox.root.str()});
        return simtest::runProgram(args, input);
    }
    // Each call runs one brisken subcommand with the same --system-root as the simulator, so both
    // programs see one sandbox.
    simtest::RunResult brisken(const std::string &command)
    {
        return simtest::runProgram({(simtest::binDir() / "brisken").string(), command,
                                    "--system-root", sandbox.root.str()});
    }
    std::vector<std::string> lines(const std::string &text) { return simtest::splitLines(text); }

    simtest::Sandbox sandbox;
};

TEST_F(AgentProgramTest, CommandLineAndTrayShowTheSimulatorsTwoClients)
{
    // Before the daemon starts, status prints "off". With the daemon up and no clients it prints
    // "on", and with clients it prints their count.
    EXPECT_EQ(brisken("status").out, "off\n");
    ASSERT_EQ(vpnd({}).exitCode, 0);
    EXPECT_EQ(brisken("status").out, "on\n");
    EXPECT_EQ(brisken("connections").out, "");
    ASSERT_EQ(vpnd({"--connect", "alice"}, "pw-alice\n").exitCode, 0);
    ASSERT_EQ(vpnd({"--connect", "bob"}, "pw-bob\n").exitCode, 0);

    const auto status = brisken("status");
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_EQ(status.out, "2\n");
    const auto connections = brisken("connections");
    EXPECT_EQ(connections.exitCode, 0) << connections.err;
    const auto printed = lines(connections.out);
    ASSERT_EQ(printed.size(), 2u) << connections.out;
    const std::regex form(
        R"(^(alice|bob) \| 192\.168\.1\.15\d \| L2TP \| \d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)");
    for (const auto &line : printed)
        EXPECT_TRUE(std::regex_match(line, form)) << line;
    // The prefixes include the trailing space, so a longer name that only begins with "alice" or
    // "bob" would not pass.
    EXPECT_EQ(printed[0].substr(0, 6), "alice ");
    EXPECT_EQ(printed[1].substr(0, 4), "bob ");

    // The tray's submenu, over the real services, shows the same lines.
    brisken::PlatformServices platform{vpn::SystemPaths(sandbox.root.str())};
    // The agent is built over the same sandbox paths the program uses, so the tray reads the very
    // state the command line just printed.
    brisken::ServerAgent agent(platform.services(nullptr, nullptr));
    brisken::AgentTray tray(agent);
    // setControlVPN is what brings the status item and tooltip up to date here. The test calls it
    // again after the daemon stops, for the same reason.
    agent.setControlVPN();
    EXPECT_EQ(agent.statusItem.title(), "2");
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("VPN server is on, 2 active connections"));
    // Emitting aboutToShow runs what opening the menu would. The active users submenu is read only
    // after that.
    emit tray.statusMenu()->aboutToShow();
    std::vector<std::string> shown;
    for (QAction *action : tray.activeUsersMenu()->actions())
        shown.push_back(action->text().toStdString());
    // The submenu must match the command-line output line for line and in the same order.
    EXPECT_EQ(shown, printed);

    ASSERT_EQ(vpnd({"--stop"}).exitCode, 0);
    EXPECT_EQ(brisken("status").out, "off\n");
    agent.setControlVPN();
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("VPN server is off"));
}

TEST_F(AgentProgramTest, ConnectionsFromALogThatWouldDriveTheTerminalArePrintedEscaped)
{
    ASSERT_EQ(vpnd({}).exitCode, 0);
    ASSERT_EQ(vpnd({"--connect", "alice"}, "pw-alice\n").exitCode, 0);
    // Whoever writes the log decides the name Brisken prints: clear the screen, set
    // the window title, return to the line's start, turn the line around.
    std::string log = sandbox.log();
    const std::string signIn = "succeeded for alice";
    const auto at = log.find(signIn);
    ASSERT_NE(at, std::string::npos) << log;
    // The replacement appends escape sequences, a BEL byte, a carriage return and a three-byte
    // UTF-8 character to the name.
    log.replace(at, signIn.size(), "succeeded for eve\x1b[2J\x1b]0;owned\x07\rroot\xe2\x80\xae");
    testsupport::writeFile(sandbox.paths.log, log);

    const auto connections = brisken("connections");
    EXPECT_EQ(connections.exitCode, 0) << connections.err;
    const std::regex form(R"(^eve\\x1b\[2J\\x1b\]0;owned\\x07\\rroot\\u202e \| 192\.168\.1\.15\d )"
                          R"(\| L2TP \| \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\n$)");
    EXPECT_TRUE(std::regex_match(connections.out, form)) << connections.out;
    // None of the raw bytes may survive anywhere in the output, not only in the name field.
    for (const char *raw : {"\x1b", "\r", "\x07", "\xe2\x80\xae"})
        EXPECT_EQ(connections.out.find(raw), std::string::npos);
}

TEST_F(AgentProgramTest, CheckAddressFetchesMailsAChangeOnceAndReportsAFailedMail)
{
    testsupport::TempDir site;
    fs::copy_file(simtest::fixturesDir() /
                      "network/azure-docs_aks_egress_checkip_dyndns_reply.html",
                  site.path() / "ip.html");
    // The web server binds port 0, so the system picks a free port, which web.port() reports
    // afterwards.
    testsupport::LoopbackServer web({"/usr/bin/python3", "-u", "-m", "http.server", "--bind",
                                     "127.0.0.1", "--directory", site.str(), "0"},
                                    " port ");
    ASSERT_TRUE(web.running());
    const fs::path received = site.path() / "mail.jsonl";
    const fs::path smtpScript =
        fs::path(std::getenv("SUITE_SOURCE_DIR")) / "tests/platform/smtp_server.py";
    // The mail server offers STARTTLS with a certificate made now, which the agent
    // is told to trust; the default security takes it.
    const std::string cert = (site.path() / "cert.pem").string();
    const std::string key = (site.path() / "key.pem").string();
    ASSERT_EQ(vpn::ProcessRunner::run("/usr/bin/openssl",
                                      {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                                       "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
                                       "-subj", "/CN=127.0.0.1", "-addext",
                                       "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert},
                                      "")
                  .exitStatus,
              0);
    auto mailServer = std::make_unique<testsupport::LoopbackServer>(
        std::vector<std::string>{"/usr/bin/python3", smtpScript.string(), "--out",
                                 received.string(), "--starttls", cert, key},
        "PORT ");
    ASSERT_TRUE(mailServer->running());

    {
        // The settings are written through an object scoped to this block, which is destroyed
        // before the first brisken run starts.
        vpn::SettingsUserDefaults defaults("brisken");
        defaults.setString("publicAddressURL",
                           "http://127.0.0.1:" + std::to_string(web.port()) + "/ip.html");
        defaults.setBool("sendEmail", true);
        defaults.setString("outEmailAddress", "agent@example.org");
        defaults.setString("inEmailAddress", "admin@example.org");
        defaults.setString("smtpServer", "127.0.0.1");
        defaults.setString("smtpPort", std::to_string(mailServer->port()));
        defaults.setString("smtpCAFile", cert);
    }
    const auto first = brisken("check-address");
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "40.121.183.52\n");
    const std::string mail = testsupport::readFile(received);
    // The recorded mail is stored as JSON, where CR and LF appear escaped. The search therefore
    // looks for the literal text \r\n after the subject.
    EXPECT_NE(mail.find("Subject: VPN Server IP\\r\\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("VPN Server IP: 40.121.183.52"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\"rcpt_tos\": [\"admin@example.org\"]"), std::string::npos) << mail;

    // The same address again: no second mail.
    EXPECT_EQ(brisken("check-address").exitCode, 0);
    // The recorded file staying byte for byte the same proves that no second mail was sent.
    EXPECT_EQ(testsupport::readFile(received), mail);

    // An unknown security name is an error and changes nothing.
    vpn::SettingsUserDefaults("brisken").setString("ipPublicAddress", "192.0.2.1");
    vpn::SettingsUserDefaults("brisken").setString("smtpSecurity", "STARTTLS");
    const auto unknown = brisken("check-address");
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("the mail security \"STARTTLS\" is not one of none, starttls, tls"),
              std::string::npos)
        << unknown.err;
    // An unknown security value leaves the stored address and the stored security exactly as they
    // were, and sends nothing.
    EXPECT_EQ(testsupport::readFile(received), mail);
    EXPECT_EQ(vpn::SettingsUserDefaults("brisken").stringForKey("ipPublicAddress"), "192.0.2.1");
    EXPECT_EQ(vpn::SettingsUserDefaults("brisken").stringForKey("smtpSecurity"), "STARTTLS");
    vpn::SettingsUserDefaults("brisken").removeKey("smtpSecurity");

    // A changed address with the mail server down: reported, and the change kept
    // unstored, so that the next check mails it.
    vpn::SettingsUserDefaults("brisken").setString("ipPublicAddress", "192.0.2.1");
    mailServer->stop();
    const auto failed = brisken("check-address");
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("notice mail was not sent"), std::string::npos) << failed.err;
    EXPECT_EQ(vpn::SettingsUserDefaults("brisken").stringForKey("ipPublicAddress"), "192.0.2.1");

    // With the web server also stopped, the address itself cannot be fetched, which is a separate
    // failure with exit code 1.
    web.stop();
    const auto down = brisken("check-address");
    EXPECT_EQ(down.exitCode, 1);
    EXPECT_NE(down.err.find("could not be found"), std::string::npos);
}

/// A port on 127.0.0.1 that takes connections and never says a word (the kernel
/// completes the handshake; nobody accepts), or, once closed, refuses them.
class SilentPort
{
public:
    // Binding to port 0 lets the system choose a free port, and getsockname reads it back. If any
    // step fails, m_port stays 0, which the test rejects. With a backlog of 8, connections
    // complete their handshake without ever being accepted.
    SilentPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), size) == 0 &&
            ::listen(m_fd, 8) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentPort() { close(); }
    // std::exchange sets m_fd to -1 before closing, so the destructor after an explicit close()
    // closes nothing twice.
    void close()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

/// The agent over the real web client and mail sender with a short time-out, as
/// the program builds it.
struct RealNetworkAgent
{
    // The 1 passed with the paths is the time-out that the error messages below report as "within
    // 1 seconds".
    explicit RealNetworkAgent(const simtest::Sandbox &sandbox)
        : platform(vpn::SystemPaths(sandbox.root.str()), 1),
          agent(platform.services(nullptr, nullptr))
    {
    }
    brisken::PlatformServices platform;
    brisken::ServerAgent agent;
};

TEST_F(AgentProgramTest, AServerThatHangsOrRefusesIsNamedAndNothingIsLost)
{
    SilentPort silent;
    ASSERT_GT(silent.port(), 0);
    const std::string hanging = "127.0.0.1:" + std::to_string(silent.port());
    RealNetworkAgent rig(sandbox);
    auto &defaults = rig.platform.defaults();
    defaults.setString("publicAddressURL", "http://" + hanging + "/ip");

    // The address service takes the connection and never answers.
    std::ostringstream out, err;
    // runAgentCommand writes to the given streams instead of the process's, so the exact text of
    // stderr can be compared.
    EXPECT_EQ(brisken::runAgentCommand(rig.agent, brisken::AgentCommand::CheckAddress, out, err),
              brisken::Failed);
    EXPECT_EQ(err.str(), "brisken: the public address could not be found: the public-address "
                         "service http://" +
                             hanging + "/ip did not answer within 1 seconds\n");

    // A mail server that takes the connection and never answers: the notice is
    // not sent, says so, and the new address stays due.
    testsupport::TempDir site;
    // The page is the smallest reply of the "Address: ...<" shape from which the agent takes
    // 198.51.100.4.
    testsupport::writeFile(site.path() / "ip", "Address: 198.51.100.4</body>");
    testsupport::LoopbackServer web({"/usr/bin/python3", "-u", "-m", "http.server", "--bind",
                                     "127.0.0.1", "--directory", site.str(), "0"},
                                    " port ");
    ASSERT_TRUE(web.running());
    defaults.setString("publicAddressURL",
                       "http://127.0.0.1:" + std::to_string(web.port()) + "/ip");
    defaults.setString("ipPublicAddress", "192.0.2.1");
    defaults.setBool("sendEmail", true);
    defaults.setString("inEmailAddress", "admin@example.org");
    defaults.setString("smtpServer", "127.0.0.1");
    // The mail port is the silent port, and security is "none", so the agent waits on a plain
    // connection that never greets.
    defaults.setString("smtpPort", std::to_string(silent.port()));
    defaults.setString("smtpSecurity", "none");
    std::ostringstream out2, err2;
    EXPECT_EQ(brisken::runAgentCommand(rig.agent, brisken::AgentCommand::CheckAddress, out2, err2),
              brisken::Failed);
    // The new address is still printed on standard output even though the notice mail fails.
    EXPECT_EQ(out2.str(), "198.51.100.4\n");
    EXPECT_EQ(err2.str(), "brisken: the notice mail was not sent: the mail server " + hanging +
                              " did not answer within 1 seconds\n");
    // The stored address is unchanged, so the change stays due for the next check.
    EXPECT_EQ(defaults.stringForKey("ipPublicAddress"), "192.0.2.1");

    // Once nobody listens there any more, the refusal says so in words.
    silent.close();
    std::ostringstream out3, err3;
    brisken::runAgentCommand(rig.agent, brisken::AgentCommand::CheckAddress, out3, err3);
    EXPECT_NE(
        err3.str().find("cannot reach the mail server " + hanging + ": it refused the connection"),
        std::string::npos)
        << err3.str();
    EXPECT_EQ(defaults.stringForKey("ipPublicAddress"), "192.0.2.1");
}

TEST_F(AgentProgramTest, TlsToAPlainMailServerIsExplainedInWordsNotTheLibrarysCode)
{
    testsupport::TempDir dir;
    const fs::path smtpScript =
        fs::path(std::getenv("SUITE_SOURCE_DIR")) / "tests/platform/smtp_server.py";
    // This server is started without --starttls, while the agent below is set to "tls", so the TLS
    // handshake meets a plain SMTP server.
    testsupport::LoopbackServer plain(
        {"/usr/bin/python3", smtpScript.string(), "--out", (dir.path() / "mail.jsonl").string()},
        "PORT ");
    ASSERT_TRUE(plain.running());
    RealNetworkAgent rig(sandbox);
    auto &defaults = rig.platform.defaults();
    defaults.setString("inEmailAddress", "admin@example.org");
    defaults.setString("smtpServer", "127.0.0.1");
    defaults.setString("smtpPort", std::to_string(plain.port()));
    defaults.setString("smtpSecurity", "tls");
    std::optional<vpn::MailResult> result;
    // The assertion right after this call requires the callback to have run before
    // sendEmailMessage returns.
    rig.agent.sendEmailMessage("192.0.2.7",
                               [&result](const vpn::MailResult &mail) { result = mail; });
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->sent);
    EXPECT_EQ(result->error, "the mail server does not speak TLS on this port; try STARTTLS");
    // None of the TLS library's own error texts may leak into the message meant for the user.
    for (const char *raw : {"OpenSSL", "error:", "SSL routines"})
        EXPECT_EQ(result->error.find(raw), std::string::npos) << raw;
}

TEST(AgentCommandLineTest, UsageErrorsExitWithTwo)
{
    // The three cases are two commands at once, an unknown option, and --system-root with no value
    // after it. Each must exit with 2 and print something on stderr.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"status", "connections"},
                                                 {"status", "--bogus"},
                                                 {"connections", "--system-root"}}) {
        std::vector<std::string> full{(simtest::binDir() / "brisken").string()};
        full.insert(full.end(), args.begin(), args.end());
        const auto run = simtest::runProgram(full);
        // Every case has at least two arguments, so args[1] exists in the failure message.
        EXPECT_EQ(run.exitCode, 2) << args[0] << " " << args[1];
        EXPECT_FALSE(run.err.empty());
    }
    // --help exits with 0 and lists the check-address command.
    const auto help = simtest::runProgram({(simtest::binDir() / "brisken").string(), "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("check-address"), std::string::npos);
}

TEST(SettingsWindowTest, EveryControlOfBothWindowsHasItsOwnAltLetter)
{
    agenttest::AgentRig rig;
    std::unique_ptr<brisken::SettingsWindow> window;
    // The hook hands the test the settings controller, so the test builds and owns the window
    // itself.
    rig.agent->agentSettingsCreated = [&window](brisken::AgentSettings &controller) {
        window = std::make_unique<brisken::SettingsWindow>(controller);
    };
    rig.agent->showWindowSettings();
    ASSERT_NE(window, nullptr);
    // Each problem mnemonicProblems reports becomes a separate failure that names the window.
    for (const auto &problem : testsupport::mnemonicProblems(window.get()))
        ADD_FAILURE() << "settings window: " << problem;
    // The window's form names every field it lays out.
    EXPECT_EQ(window->ui().siteLabel->buddy(), window->ui().siteUrl);

    brisken::StateWindow state(*rig.agent);
    for (const auto &problem : testsupport::mnemonicProblems(&state))
        ADD_FAILURE() << "state window: " << problem;
}

TEST(SettingsWindowTest, AnUnknownStoredSecurityIsShownAsAnErrorNotAsNone)
{
    agenttest::AgentRig rig;
    rig.defaults.setString("smtpSecurity", "STARTTLS");
    std::unique_ptr<brisken::SettingsWindow> window;
    rig.agent->agentSettingsCreated = [&window](brisken::AgentSettings &controller) {
        window = std::make_unique<brisken::SettingsWindow>(controller);
    };
    rig.agent->showWindowSettings();
    ASSERT_NE(window, nullptr);
    auto &ui = window->ui();
    // A stored value outside the three names leaves the combo box with no selection, at index -1.
    EXPECT_EQ(ui.smtpSecurity->currentIndex(), -1); // no choice, rather than a quiet "none"
    EXPECT_TRUE(ui.mailStatus->text().contains(
        QStringLiteral("\"STARTTLS\" is not one of none, starttls, tls")))
        << ui.mailStatus->text().toStdString();
    // Only showing the window does not rewrite the unknown stored value.
    EXPECT_EQ(rig.defaults.stringForKey("smtpSecurity"), "STARTTLS");
    // Index 1 stores "starttls" and clears the error. Index 2, used in the next test, stores
    // "tls".
    ui.smtpSecurity->setCurrentIndex(1);
    EXPECT_EQ(rig.defaults.stringForKey("smtpSecurity"), "starttls");
    EXPECT_EQ(ui.mailStatus->text(), QString());
}

TEST(SettingsWindowTest, WidgetsAndHoldersFollowEachOther)
{
    agenttest::AgentRig rig;
    rig.defaults.setString("timeRefresh", "600");
    std::unique_ptr<brisken::SettingsWindow> window;
    rig.agent->agentSettingsCreated = [&window](brisken::AgentSettings &controller) {
        window = std::make_unique<brisken::SettingsWindow>(controller);
    };
    // The agent is started before the window is shown, so the interval change below applies to a
    // running agent.
    rig.agent->start();
    rig.agent->showWindowSettings();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    auto &ui = window->ui();
    EXPECT_EQ(ui.timeIntervalTextField->text(), QStringLiteral("600"));

    // Edits reach the defaults; ending the edit puts the interval in force.
    ui.timeIntervalTextField->setText(QStringLiteral("30"));
    EXPECT_EQ(rig.defaults.stringForKey("timeRefresh"), "30");
    emit ui.timeIntervalTextField->editingFinished();
    EXPECT_EQ(rig.agent->timeIntervalGlobal, 30);
    ui.sendEmail->setChecked(true);
    EXPECT_TRUE(rig.defaults.boolForKey("sendEmail"));
    ui.smtpSecurity->setCurrentIndex(2);
    EXPECT_EQ(rig.defaults.stringForKey("smtpSecurity"), "tls");
    ui.smtpPassword->setText(QStringLiteral("hunter2"));
    EXPECT_EQ(ui.smtpPassword->echoMode(), QLineEdit::Password);
    // The password is read back through rig.password after it is typed into a field shown masked.
    EXPECT_EQ(rig.password.read(), "hunter2");

    // The test mail's outcome shows in the window.
    rig.serveAddress("Address: 192.0.2.7<");
    ui.inEmailAddress->setText(QStringLiteral("admin@example.org"));
    rig.mail.failWith = "cannot reach the mail server";
    QTest::mouseClick(ui.sendTestMail, Qt::LeftButton);
    EXPECT_EQ(ui.mailStatus->text(),
              QStringLiteral("Test mail not sent: cannot reach the mail server"));

    // Closing stores the interval too; showing again brings the same window back.
    rig.defaults.setString("timeRefresh", "45");
    window->close();
    EXPECT_EQ(rig.agent->timeIntervalGlobal, 45);
    brisken::SettingsWindow *first = window.get();
    // Showing again must not build a new window, so the pointer stays equal to the first one.
    rig.agent->showWindowSettings();
    EXPECT_EQ(window.get(), first);
    EXPECT_TRUE(window->isVisible());
    // The window is destroyed explicitly while the rig and its controller still exist.
    window.reset();
}

TEST(TrayIconTest, CountIsDrawnOntoThePicture)
{
    const QString picture = QStringLiteral(":/brisken/VPNServerActive1.png");
    // A blank title with no colour, and the count "3" in green, are drawn onto the same picture at
    // 64 by 64. The two images must differ.
    const QImage plain =
        vpn::StatusTrayIcon::iconFor(QStringLiteral(" "), {}, picture).pixmap(64, 64).toImage();
    const QImage counted =
        vpn::StatusTrayIcon::iconFor(QStringLiteral("3"), QStringLiteral("#0f8327"), picture)
            .pixmap(64, 64)
            .toImage();
    EXPECT_FALSE(plain.isNull());
    EXPECT_NE(plain, counted);
    // Each of the six tray pictures must load from the resources.
    for (const char *name :
         {"VPNServerOff.png", "VPNServerOn.png", "VPNServerActive1.png", "VPNServerActive2.png",
          "VPNServerActive3.png", "VPNServerActive4.png"})
        EXPECT_FALSE(QPixmap(QStringLiteral(":/brisken/") + QString::fromLatin1(name)).isNull())
            << name;
}

} // namespace

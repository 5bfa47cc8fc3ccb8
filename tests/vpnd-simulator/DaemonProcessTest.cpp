// The two programs run as the configurator and the server agent use them: started
// from a script, seen by `ps`, stopped by a signal, and read through the log and
// `netstat -rn`. Every test runs in its own sandbox root and kills what it started.
#include "PidFile.h"
#include "ProcessHelpers.h"
#include "SimulatorSandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

using namespace std::chrono_literals;
using namespace vpn;
using namespace vpn::simulator;
using namespace vpn::vpnd;

namespace {

// Group 1 is the message after the tab. The zone is letters, digits, '+' or '-'.
const std::regex kDaemonLine(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} [A-Za-z0-9+-]+\t(.*)$)");
// The day of month is space-padded, as in " 3" or "31". Groups 1 and 2 are the day and month
// names, so the message is group 3.
const std::regex kPppLine(
    R"(^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123]\d \d{2}:\d{2}:\d{2} \d{4} : (.*)$)");

/// The message of a daemon line, or nothing when the line lacks the time stamp.
std::optional<std::string> daemonMessage(const std::string &line)
{
    // regex_match must cover the whole line, so a stamp in the middle of a line does not match.
    std::smatch match;
    if (!std::regex_match(line, match, kDaemonLine))
        return std::nullopt;
    return match[1].str();
}

std::optional<std::string> pppMessage(const std::string &line)
{
    std::smatch match;
    if (!std::regex_match(line, match, kPppLine))
        return std::nullopt;
    return match[3].str();
}

/// The server agent's reading of one connection from the log: user, address,
/// label, time (anchor: the latest address line; the rest searched forwards from it).
std::vector<std::string> agentRecord(const std::string &log, const std::string &address)
{
    // The log is split on '\n'. A final line feed leaves an empty last piece, so the list is never
    // empty.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(log.substr(start, end - start));
    lines.push_back(log.substr(start));
    std::size_t i = lines.size() - 1;
    while (i > 0 && lines[i].find("Address given to client = " + address) == std::string::npos)
        --i;
    // Returns the text after the first occurrence of the marker, or empty when the marker is
    // absent.
    const auto after = [](const std::string &text, const std::string &marker) {
        const auto at = text.find(marker);
        return at == std::string::npos ? std::string() : text.substr(at + marker.size());
    };
    // Both scans go forward from the address line and stop at the last line if nothing matches.
    std::size_t j = i;
    while (j + 1 < lines.size() &&
           lines[j].find("authentication succeeded for") == std::string::npos)
        ++j;
    std::size_t k = i;
    while (k + 1 < lines.size() && lines[k].find("connection established") == std::string::npos)
        ++k;
    // In "Sat Dec  3 09:05:00 2011 : L2TP connection established.", the text after ": " is cut at
    // " connection established", which gives "L2TP".
    std::string label = after(lines[k], ": ");
    const auto end = label.find(" connection established");
    label = end == std::string::npos ? std::string() : label.substr(0, end);
    // The time is the first 19 characters of the address line, "YYYY-MM-DD HH:MM:SS".
    return {after(lines[j], "authentication succeeded for "), address, label,
            lines[i].substr(0, 19)};
}

class DaemonProcessTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The daemon leaves its starter; as subreaper the test becomes its parent,
        // so it can collect the daemon's exit status and leaves no zombie.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }

    void SetUp() override
    {
        // VPN_SYSTEM_ROOT points every program the test runs at the sandbox root.
        sandbox.installDefault();
        ::setenv("VPN_SYSTEM_ROOT", sandbox.root.str().c_str(), 1);
    }

    void TearDown() override
    {
        // SIGKILL gives no graceful stop to wait for. The pid file holder goes first, then any
        // other live child, and then ended children are reaped so no zombie carries over to the
        // next test.
        if (const auto pid = PidFile::holder(sandbox.paths.pidFile)) {
            ::kill(*pid, SIGKILL);
            simtest::waitForExit(*pid);
        }
        for (const pid_t child : simtest::liveChildren()) {
            ::kill(child, SIGKILL);
            simtest::waitForExit(child);
        }
        simtest::reapEndedChildren();
        ::unsetenv("VPN_SYSTEM_ROOT");
    }

    static simtest::RunResult vpnd(std::vector<std::string> args, const std::string &input = {})
    {
        // The simulator's path becomes argv[0], ahead of the given options.
        args.insert(args.begin(), (simtest::binDir() / "vpnd-simulator").string());
        return simtest::runProgram(args, input);
    }

    static simtest::RunResult netstat(std::vector<std::string> args)
    {
        args.insert(args.begin(), (simtest::binDir() / "netstat-simulator").string());
        return simtest::runProgram(args);
    }

    /// Starts the daemon and gives its pid.
    pid_t start()
    {
        // A failed start is recorded by EXPECT and gives pid 0, so a test can go on and report
        // more.
        const auto result = vpnd({});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto pid = PidFile::holder(sandbox.paths.pidFile);
        EXPECT_TRUE(pid.has_value()) << "no daemon holds the pid file";
        return pid.value_or(0);
    }

    /// The server agent's route query, run through the shell as the agent runs it.
    static std::string agentRoutes()
    {
        const auto result =
            simtest::runShell("'" + (simtest::binDir() / "netstat-simulator").string() +
                              "' -rn | grep default | grep ppp | awk '{printf $2\";\"}'");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out;
    }

    std::vector<std::string> logLines() const { return simtest::splitLines(sandbox.log()); }

    simtest::Sandbox sandbox;
};

TEST_F(DaemonProcessTest, StartsFromThePublishedConfigurationAndRunsDetachedAsVpnd)
{
    const auto result = vpnd({});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The starter must return at once and leave the daemon running detached.
    EXPECT_LT(result.took, 10s) << "the starting script must go on without waiting for the daemon";
    const auto pid = PidFile::holder(sandbox.paths.pidFile);
    ASSERT_TRUE(pid);

    EXPECT_EQ(testsupport::readFile(sandbox.paths.pidFile), std::to_string(*pid) + "\n");
    // The only live child is the daemon. As subreaper the test became its parent once the starter
    // exited.
    EXPECT_EQ(simtest::liveChildren(), std::vector<pid_t>{*pid}) << "the starter has exited";
    EXPECT_EQ(::getsid(*pid), *pid) << "the daemon leads a session of its own";
    // fd 1 of the daemon must point to /dev/null, so its standard output goes nowhere.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(*pid) + "/fd/1"),
              "/dev/null");
    EXPECT_EQ(testsupport::readFile("/proc/" + std::to_string(*pid) + "/comm"), "vpnd-simulator\n");

    const auto ps = simtest::runShell("ps -A -o ucomm=");
    ASSERT_EQ(ps.exitCode, 0);
    EXPECT_NE(ps.out.find("vpnd"), std::string::npos);

    const auto lines = logLines();
    // Four lines: the two headers, the starting line and the listening line.
    ASSERT_EQ(lines.size(), 4u) << sandbox.log();
    EXPECT_TRUE(lines[0].starts_with("#Start-Date: "));
    EXPECT_EQ(lines[1], "#Fields: date time s-comment");
    EXPECT_EQ(daemonMessage(lines[2]), "Server 'com.apple.ppp.l2tp' starting...");
    EXPECT_EQ(daemonMessage(lines[3]), "Listening for connections...");

    const auto status = vpnd({"--status"});
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_EQ(status.out, "running (pid " + std::to_string(*pid) + ")\n");
}

TEST_F(DaemonProcessTest, SecondStartIsRefusedWhileOneRuns)
{
    const pid_t first = start();
    // A second start exits with 1 and gives the reason on stderr and in the log. The first daemon
    // keeps the pid file and stays the only child.
    const auto second = vpnd({});
    EXPECT_EQ(second.exitCode, 1);
    const std::string reason = "already running (pid " + std::to_string(first) + ")";
    EXPECT_NE(second.err.find(reason), std::string::npos) << second.err;
    EXPECT_EQ(daemonMessage(logLines().back()), "Server not started: " + reason);
    EXPECT_EQ(PidFile::holder(sandbox.paths.pidFile), first);
    EXPECT_EQ(simtest::liveChildren(), std::vector<pid_t>{first});
}

TEST_F(DaemonProcessTest, SigtermStopsTheDaemonDropsItsRoutesAndLogsTheStop)
{
    const pid_t pid = start();
    // --connect reads the password from standard input.
    ASSERT_EQ(vpnd({"--connect", "alice"}, "pw-alice\n").exitCode, 0);
    ASSERT_EQ(agentRoutes(), "192.168.1.150;");

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // A SIGTERM exit is clean, with status 0. The pid file and the routes go, and --status then
    // exits with 3.
    EXPECT_EQ(simtest::waitForExit(pid), 0);
    EXPECT_EQ(daemonMessage(logLines().back()), "Server 'com.apple.ppp.l2tp' stopped");
    EXPECT_FALSE(std::filesystem::exists(sandbox.paths.pidFile));
    EXPECT_EQ(agentRoutes(), "");
    EXPECT_EQ(vpnd({"--status"}).exitCode, 3);
}

TEST_F(DaemonProcessTest, StopCommandReturnsOnceTheDaemonIsGone)
{
    const pid_t pid = start();
    // --stop returns only after the daemon has released the pid file.
    const auto stop = vpnd({"--stop"});
    EXPECT_EQ(stop.exitCode, 0) << stop.err;
    EXPECT_FALSE(PidFile::holder(sandbox.paths.pidFile));
    EXPECT_EQ(simtest::waitForExit(pid), 0);
    EXPECT_EQ(daemonMessage(logLines().back()), "Server 'com.apple.ppp.l2tp' stopped");

    // Stopping when nothing runs exits with 1.
    const auto again = vpnd({"--stop"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("not running"), std::string::npos);
}

TEST_F(DaemonProcessTest, ConnectedClientShowsInTheLogAndTheRoutingTable)
{
    start();
    const auto connect = vpnd({"--connect", "alice"}, "pw-alice\n");
    ASSERT_EQ(connect.exitCode, 0) << connect.err;
    EXPECT_EQ(connect.out, "192.168.1.150\n");

    const std::string log = sandbox.log();
    const auto lines = simtest::splitLines(log);
    ASSERT_GE(lines.size(), 3u);
    const std::size_t n = lines.size();
    // A connection writes three lines: the daemon's address line, then two pppd-style lines.
    EXPECT_EQ(daemonMessage(lines[n - 3]),
              "Incoming call... Address given to client = 192.168.1.150");
    EXPECT_EQ(pppMessage(lines[n - 2]), "CHAP peer authentication succeeded for alice");
    EXPECT_EQ(pppMessage(lines[n - 1]), "L2TP connection established.");

    // The stamp is local time: read back as local time it is now, give or take.
    std::tm parts{};
    // The first 19 characters parse as local time. tm_isdst = -1 lets mktime pick daylight saving,
    // and the result must be within 300 s of now.
    ASSERT_NE(::strptime(lines[n - 3].substr(0, 19).c_str(), "%Y-%m-%d %H:%M:%S", &parts), nullptr);
    parts.tm_isdst = -1;
    EXPECT_LT(std::abs(std::difftime(std::mktime(&parts), std::time(nullptr))), 300.0);

    EXPECT_EQ(agentRoutes(), "192.168.1.150;");
    const auto compact = netstat({"-rn"});
    const auto spread = netstat({"-r", "-n"});
    EXPECT_EQ(compact.exitCode, 0);
    // -rn and -r -n give the same output.
    EXPECT_EQ(spread.out, compact.out);
    // The route table has a default row with the client's address as gateway.
    EXPECT_NE(compact.out.find("\ndefault            192.168.1.150 "), std::string::npos)
        << compact.out;

    EXPECT_EQ(
        agentRecord(log, "192.168.1.150"),
        (std::vector<std::string>{"alice", "192.168.1.150", "L2TP", lines[n - 3].substr(0, 19)}));
}

TEST_F(DaemonProcessTest, DisconnectRemovesTheRouteAndLogsTheHangUp)
{
    start();
    ASSERT_EQ(vpnd({"--connect", "alice"}, "pw-alice\n").exitCode, 0);
    // Clients get addresses in order from the range, so bob gets .151.
    ASSERT_EQ(vpnd({"--connect", "bob", "--protocol", "l2tp"}, "pw-bob\n").exitCode, 0);
    ASSERT_EQ(agentRoutes(), "192.168.1.150;192.168.1.151;");

    const auto hangup = vpnd({"--disconnect", "alice"});
    EXPECT_EQ(hangup.exitCode, 0) << hangup.err;
    EXPECT_EQ(hangup.out, "192.168.1.150\n");
    EXPECT_EQ(agentRoutes(), "192.168.1.151;");
    EXPECT_EQ(daemonMessage(logLines().back()),
              "   --> Client with address = 192.168.1.150 has hungup");

    // Disconnecting alice again fails. Disconnect accepts an address as well as a name.
    EXPECT_EQ(vpnd({"--disconnect", "alice"}).exitCode, 1);
    EXPECT_EQ(vpnd({"--disconnect", "192.168.1.151"}).exitCode, 0);
    EXPECT_EQ(agentRoutes(), "");
}

TEST_F(DaemonProcessTest, RefusedClientsGetNoRoute)
{
    start();
    // The cases are a wrong password, an unknown user and a protocol with no active service. Each
    // exits with 1 and prints nothing.
    const struct
    {
        std::vector<std::string> args;
        const char *password;
        const char *reason;
    } cases[] = {
        {{"--connect", "bob"}, "pw-alice\n", "wrong password"},
        {{"--connect", "mallory"}, "pw-bob\n", "unknown user"},
        {{"--connect", "bob", "--protocol", "pptp"}, "pw-bob\n", "no active pptp service"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        const auto result = vpnd(c.args, c.password);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    }
    EXPECT_EQ(agentRoutes(), "");
    // A refused client leaves no address line and no success line in the log.
    EXPECT_EQ(sandbox.log().find("Address given"), std::string::npos);
    EXPECT_EQ(sandbox.log().find("succeeded"), std::string::npos);
}

TEST_F(DaemonProcessTest, AKilledDaemonLeavesNoRouteAndDoesNotBlockTheNextStart)
{
    const pid_t pid = start();
    ASSERT_EQ(vpnd({"--connect", "alice"}, "pw-alice\n").exitCode, 0);
    ::kill(pid, SIGKILL);
    simtest::waitForExit(pid);
    ASSERT_TRUE(std::filesystem::exists(sandbox.paths.clientTable)) << "the table outlives a kill";
    EXPECT_EQ(agentRoutes(), "") << "but the routes of a dead daemon are gone";

    start();
    EXPECT_EQ(agentRoutes(), "");
    const auto again = vpnd({"--connect", "alice"}, "pw-alice\n");
    EXPECT_EQ(again.out, "192.168.1.150\n");
}

TEST_F(DaemonProcessTest, CommandsWithoutARunningDaemonFailClearly)
{
    for (const auto &args : std::vector<std::vector<std::string>>{
             {"--connect", "alice"}, {"--disconnect", "alice"}, {"--stop"}}) {
        // Each command exits with 1 and says "not running". netstat still prints an empty table.
        const auto result = vpnd(args, "pw-alice\n");
        EXPECT_EQ(result.exitCode, 1) << args[0];
        EXPECT_NE(result.err.find("not running"), std::string::npos) << result.err;
    }
    const auto routes = netstat({"-rn"});
    EXPECT_EQ(routes.exitCode, 0);
    EXPECT_TRUE(routes.out.starts_with("Routing tables\n")) << routes.out;
    EXPECT_EQ(agentRoutes(), "");

    // An unknown protocol or option exits with 2, apart from the exit 1 used for runtime failures.
    EXPECT_EQ(vpnd({"--connect", "alice", "--protocol", "sstp"}).exitCode, 2);
    EXPECT_EQ(vpnd({"--bogus"}).exitCode, 2);
    EXPECT_NE(netstat({"-a"}).exitCode, 0);
    // netstat -r without -n fails, like -a.
    EXPECT_NE(netstat({"-r"}).exitCode, 0) << "only the numeric table is simulated";
    const auto help = vpnd({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("simulator"), std::string::npos);
    EXPECT_FALSE(PidFile::holder(sandbox.paths.pidFile)) << "--help starts nothing";
}

// Each broken configuration keeps the daemon from starting, with the reason in its log.
struct BrokenCase
{
    const char *name;
    // Damages the freshly installed sandbox before the start.
    std::function<void(simtest::Sandbox &)> breakIt;
    const char *reason;
};

// This derives from DaemonProcessTest, so SetUp installs the defaults before breakIt runs and
// TearDown kills anything that was started.
class RefusedStartTest : public DaemonProcessTest, public ::testing::WithParamInterface<BrokenCase>
{
};

TEST_P(RefusedStartTest, RefusesWithTheReasonAndLeavesNoProcess)
{
    GetParam().breakIt(sandbox);
    const auto result = vpnd({});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(GetParam().reason), std::string::npos) << result.err;
    const auto message = daemonMessage(logLines().back());
    ASSERT_TRUE(message) << sandbox.log();
    EXPECT_TRUE(message->starts_with("Server not started: ")) << *message;
    EXPECT_NE(message->find(GetParam().reason), std::string::npos) << *message;
    EXPECT_EQ(sandbox.log().find("starting..."), std::string::npos);
    // The password-file case puts "/etc/shadow" in chap-secrets, and the log must not contain it.
    EXPECT_EQ(sandbox.log().find("/etc/shadow"), std::string::npos) << "a password is logged";

    EXPECT_FALSE(PidFile::holder(sandbox.paths.pidFile));
    EXPECT_TRUE(simtest::liveChildren().empty());
}

void removeFile(const std::filesystem::path &path)
{
    // An ASSERT in a void helper returns from the helper only. It fails the test when there was no
    // file to remove.
    ASSERT_TRUE(std::filesystem::remove(path));
}

void editSettings(simtest::Sandbox &s, const std::function<void(PlistValue &)> &edit)
{
    // The edit starts from the fixture, not from the file in the sandbox.
    PlistValue settings = simtest::fixtureSettings();
    edit(settings);
    s.writeSettings(settings);
}

// The last argument names each case after its name field, so a failure reports which file was
// broken.
INSTANTIATE_TEST_SUITE_P(
    BrokenFiles, RefusedStartTest,
    ::testing::Values(
        BrokenCase{"SettingsMissing",
                   [](simtest::Sandbox &s) { removeFile(s.paths.remoteAccessSettings); },
                   "com.apple.RemoteAccessServers.plist is missing"},
        BrokenCase{"AccountsMissing", [](simtest::Sandbox &s) { removeFile(s.paths.accounts); },
                   "users.plist is missing"},
        BrokenCase{"ChapSecretsMissing",
                   [](simtest::Sandbox &s) { removeFile(s.paths.chapSecrets); },
                   "chap-secrets is missing"},
        // Files that are not what they seem: refused at once, never waited on.
        BrokenCase{"SettingsIsAFolder",
                   [](simtest::Sandbox &s) {
                       removeFile(s.paths.remoteAccessSettings);
                       // A folder where the file should be must be refused rather than read.
                       std::filesystem::create_directory(s.paths.remoteAccessSettings);
                   },
                   "com.apple.RemoteAccessServers.plist is not a regular file"},
        BrokenCase{"AccountsIsAFifo",
                   [](simtest::Sandbox &s) {
                       removeFile(s.paths.accounts);
                       // Opening a FIFO for reading would block until a writer came. The start
                       // must refuse it instead.
                       ASSERT_EQ(::mkfifo(s.paths.accounts.c_str(), 0600), 0);
                   },
                   "users.plist is not a regular file"},
        BrokenCase{"ChapSecretsIsAFolder",
                   [](simtest::Sandbox &s) {
                       removeFile(s.paths.chapSecrets);
                       std::filesystem::create_directory(s.paths.chapSecrets);
                   },
                   "chap-secrets is not a regular file"},
        BrokenCase{"ForgedLogLineInAServiceName",
                   [](simtest::Sandbox &s) {
                       editSettings(s, [](PlistValue &v) {
                           // A service name holding a line break and a pppd-style stamp must not
                           // reach the log as a line of its own. The reason shows the break
                           // escaped as \x0a.
                           v.setAt({"ActiveServers"},
                                   PlistValue::Array{"x\nMon Jan  1 00:00:00 2024 : forged"});
                       });
                   },
                   "names 'x\\x0aMon Jan"},
        BrokenCase{"SettingsNotAPropertyList",
                   [](simtest::Sandbox &s) {
                       // The plist is cut short, so it cannot be parsed.
                       testsupport::writeFile(s.paths.remoteAccessSettings, "<plist><dict>");
                   },
                   "is not a readable property list"},
        BrokenCase{"SettingsNotADictionary",
                   [](simtest::Sandbox &s) { s.writeSettings(PlistValue::Array{"x"}); },
                   "are not a dictionary"},
        BrokenCase{"NoServers",
                   [](simtest::Sandbox &s) {
                       editSettings(s, [](PlistValue &v) { v.asDictionary()->erase("Servers"); });
                   },
                   "no \"Servers\" dictionary"},
        BrokenCase{"ActiveServersNamesNoService",
                   [](simtest::Sandbox &s) {
                       editSettings(s, [](PlistValue &v) {
                           v.setAt({"ActiveServers"}, PlistValue::Array{"com.apple.ppp.pptp"});
                       });
                   },
                   "names 'com.apple.ppp.pptp'"},
        BrokenCase{"RangeNotDottedIpv4",
                   [](simtest::Sandbox &s) {
                       editSettings(s, [](PlistValue &v) {
                           v.setAt({"Servers", "com.apple.ppp.l2tp", "IPv4", "DestAddressRanges"},
                                   PlistValue::Array{"192.168.1.150", "192.168.1"});
                       });
                   },
                   "not two dotted IPv4 addresses"},
        BrokenCase{"AccountsNotAnArray",
                   [](simtest::Sandbox &s) { s.writeAccounts(PlistValue::Dictionary{}); },
                   "not an array of accounts"},
        BrokenCase{"ChapSecretsLineUnparseable",
                   [](simtest::Sandbox &s) {
                       // bob's password has no closing quote.
                       s.writeChapSecrets("\"alice\" * \"pw\" *\n\"bob\" * \"pw\n");
                   },
                   "line 2 has a quote that is not closed"},
        // Hand edits pppd would misread: a password read from a file, a name that
        // matches every client. The password never reaches the log.
        BrokenCase{"ChapSecretsPasswordNamesAFile",
                   [](simtest::Sandbox &s) {
                       s.writeChapSecrets(
                           "\"alice\" * \"pw\" *\n# bob\n\"bob\" * @/etc/shadow *\n");
                   },
                   "line 3: the password of the account \"bob\" starts with \"@\""},
        BrokenCase{"ChapSecretsWildcardAccount",
                   [](simtest::Sandbox &s) { s.writeChapSecrets("* * \"pw\" *\n"); },
                   "line 1: the account name is \"*\", which the VPN server takes as any "
                   "account name"}),
    [](const ::testing::TestParamInfo<BrokenCase> &info) { return std::string(info.param.name); });

} // namespace

// vpnd with the real engines, each run in a network namespace the test creates and
// removes. Needs root and the Debian engines; this machine's kernel may lack PPP,
// L2TP and ESP, so the tests stop at what the engines do before a client's data.
#include "PidFile.h"
#include "KernelIpsec.h"
#include "Keychain.h"
#include "ProcessHelpers.h"
#include "SimulatorSandbox.h"
#include "VpnEngines.h"
#include "VpndPaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using simtest::runProgram;

// Runs the built vpnd in a fresh network namespace with the real charon, swanctl, xl2tpd and
// pptpd. The tests check what it starts, the modes of its files, log rotation on SIGHUP, teardown
// on --stop or when one engine dies, and refusals that start nothing. SetUp skips without root,
// without the engine programs, or when a charon pid file already exists. It then creates a
// namespace named after the test's pid and derives the paths from a sandbox root that every vpnd
// call also gets through --system-root. TearDown does its work only when m_ns was set, so a
// skipped test leaves nothing to stop.
bool holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Whether something listens on the port inside the namespace.
bool listensIn(const std::string &ns, const char *table, const char *hexPort)
{
    const auto result = runProgram({"/usr/sbin/ip", "netns", "exec", ns, "cat", table});
    return holds(result.out, std::string(":") + hexPort + " ");
}

bool alive(pid_t pid)
{
    // Signal 0 only probes whether the process exists. A pid of 0 from an unreadable pid file
    // counts as dead, rather than probing the test's own process group.
    return pid > 0 && ::kill(pid, 0) == 0;
}

// Yields 0 when the file is missing or holds no number.
pid_t pidIn(const fs::path &file)
{
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

class VpndEngines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "vpnd's engines need root (network namespaces, charon)";
        for (const char *program :
             {vpn::engines::kCharon, vpn::engines::kSwanctl, vpn::engines::kXl2tpd,
              vpn::engines::kPptpd, vpn::engines::kPppd, "/usr/sbin/ip"}) {
            if (::access(program, X_OK) != 0)
                GTEST_SKIP() << program << " is missing: run scripts/setup-debian.sh";
        }
        if (fs::exists(vpn::engines::kCharonPidFile))
            GTEST_SKIP() << "another charon runs on this machine";
        m_ns = "vpndtest-" + std::to_string(::getpid());
        // The pid in the name keeps concurrent test processes apart, and ip netns add fails if the
        // name is taken.
        ASSERT_EQ(runProgram({"/usr/sbin/ip", "netns", "add", m_ns}).exitCode, 0);
        // A new namespace starts with its loopback down.
        runProgram({"/usr/sbin/ip", "-n", m_ns, "link", "set", "lo", "up"});
        // Built from the sandbox root that vpnd receives, so the test reads the very files vpnd
        // writes.
        paths = vpn::vpnd::VpndPaths::from(vpn::SystemPaths(sandbox.root.str()));
    }

    void TearDown() override
    {
        if (m_ns.empty())
            return;
        // Runs even when a test failed midway, so the engines do not outlive the namespace.
        vpnd({"--stop"});
        runProgram({"/usr/sbin/ip", "netns", "del", m_ns});
    }

    simtest::RunResult vpnd(std::vector<std::string> args)
    {
        std::vector<std::string> command{
            "/usr/sbin/ip",  "netns",           "exec", m_ns, (simtest::binDir() / "vpnd").string(),
            "--system-root", sandbox.root.str()};
        command.insert(command.end(), args.begin(), args.end());
        // 60 seconds bounds a start or a stop that hangs.
        return runProgram(command, {}, std::chrono::seconds(60));
    }

    // Adds the generic keychain item that vpnd takes the L2TP shared secret from, under the
    // service and account names below. An empty secret is stored as is, and the refusal case
    // relies on that.
    void storeSharedSecret(const std::string &secret)
    {
        fs::create_directories(paths.keychain.parent_path());
        vpn::Keychain keychain;
        ASSERT_EQ(vpn::Keychain::openForUpdate(paths.keychain.string(), keychain), 0);
        vpn::KeychainItem item;
        item.service = "com.apple.net.racoon";
        item.account = "com.apple.ppp.l2tp";
        item.label = "com.apple.net.racoon";
        item.data = secret;
        ASSERT_EQ(keychain.addItem(item), 0);
        ASSERT_EQ(keychain.save(), 0);
    }

    std::string log() const { return testsupport::readFile(paths.log); }

    simtest::Sandbox sandbox;
    vpn::vpnd::VpndPaths paths;
    std::string m_ns;
};

TEST_F(VpndEngines, StartsTheEnginesOfBothServicesAndLeavesNothingAfterStop)
{
    sandbox.writeSettings(
        simtest::fixtureSettingsWithPptp({"com.apple.ppp.l2tp", "com.apple.ppp.pptp"}));
    sandbox.writeAccounts(simtest::accounts({{"alice", "pw-alice"}}));
    sandbox.writeChapSecrets(simtest::chapSecrets({{"alice", "pw-alice"}}));
    // Quotes and blanks in the key test the hex form in swanctl.conf. The word "quotes" is later
    // checked to stay out of vpnd's log.
    storeSharedSecret("shared secret with \"quotes\"");

    const auto started = vpnd({});
    ASSERT_EQ(started.exitCode, 0) << started.err << log();

    // charon took the connection and the key that swanctl loaded.
    const std::string uri = "unix://" + (paths.runtimeFolder / "charon.vici").string();
    const auto conns = runProgram({"/usr/sbin/ip", "netns", "exec", m_ns, vpn::engines::kSwanctl,
                                   "--list-conns", "--uri", uri});
    EXPECT_TRUE(holds(conns.out, "l2tp-psk")) << conns.out << conns.err;
    EXPECT_TRUE(holds(conns.out, "TRANSPORT")) << conns.out;
    EXPECT_TRUE(listensIn(m_ns, "/proc/net/udp", "06A5")) << "xl2tpd on UDP 1701";
    EXPECT_TRUE(listensIn(m_ns, "/proc/net/tcp", "06BB")) << "pptpd on TCP 1723";
    // charon loaded the list vpnd gave it, whatever else is installed (the setup
    // installs the extra and EAP plugins too).
    const std::string charonLog = testsupport::readFile(paths.engineLog);
    // The loaded plugins must begin with the list vpnd gives, in its order.
    EXPECT_TRUE(holds(charonLog, "loaded plugins: charon kernel-netlink socket-default vici "))
        << charonLog;
    for (const char *other : {"kernel-libipsec", "eap-radius", "xauth-pam", "dhcp", "farp"})
        EXPECT_FALSE(holds(charonLog, std::string(" ") + other)) << other;

    // The key and the passwords' files are root's only.
    struct stat info
    {
    };
    // The runtime folder must be 0700 exactly, and swanctl.conf must have no group or other bits.
    ASSERT_EQ(::stat(paths.runtimeFolder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((paths.runtimeFolder / "swanctl.conf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
    EXPECT_FALSE(holds(log(), "quotes")) << "the key never reaches the log";

    const pid_t charon = pidIn(vpn::engines::kCharonPidFile);
    const pid_t xl2tpd = pidIn(paths.runtimeFolder / "xl2tpd.pid");
    EXPECT_TRUE(alive(charon));
    EXPECT_TRUE(alive(xl2tpd));
    EXPECT_EQ(vpnd({"--status"}).exitCode, 0);

    // Log rotation: the log moves away and SIGHUP makes vpnd go on in a new file at
    // its path, with its modes, while the server keeps running.
    const fs::path rotated = paths.log.string() + ".1";
    // After the rename, vpnd's open descriptor still points at the moved file, so lines go to the
    // .1 file until SIGHUP reopens the path.
    fs::rename(paths.log, rotated);
    const auto daemon = vpn::vpnd::PidFile::holder(paths.pidFile);
    ASSERT_TRUE(daemon.has_value());
    ASSERT_EQ(::kill(*daemon, SIGHUP), 0);
    // Polls up to 100 times at 50 ms, about five seconds, for the reopen line in the new file.
    for (int i = 0; i < 100 && !holds(log(), "Log reopened"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(holds(log(), "Log reopened")) << testsupport::readFile(rotated);
    EXPECT_EQ(vpnd({"--status"}).exitCode, 0) << "SIGHUP must not stop the server";
    EXPECT_TRUE(alive(charon));
    ASSERT_EQ(::stat(paths.log.c_str(), &info), 0);
    // The reopened log gets 0640.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_TRUE(holds(testsupport::readFile(rotated), "Listening for connections..."));

    const auto stopped = vpnd({"--stop"});
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err;
    // A zombie still answers kill(pid, 0), so ended children are reaped before the liveness
    // checks.
    simtest::reapEndedChildren();
    EXPECT_FALSE(alive(charon));
    EXPECT_FALSE(alive(xl2tpd));
    EXPECT_FALSE(fs::exists(paths.runtimeFolder)) << "no rendered file is left";
    EXPECT_FALSE(fs::exists(paths.ipUpHook));
    // --status answers 3 once nothing runs.
    EXPECT_EQ(vpnd({"--status"}).exitCode, 3);
    // charon's own log stays for reading after the stop, with the engines' output.
    EXPECT_TRUE(holds(testsupport::readFile(paths.engineLog), "[DMN] Starting IKE charon"))
        << testsupport::readFile(paths.engineLog);

    // The rotated file holds the start lines and the new log the stop lines, so both are joined
    // for the search.
    const std::string text = testsupport::readFile(rotated) + log();
    for (const char *line :
         {"Server 'com.apple.ppp.l2tp' starting...", "Server 'com.apple.ppp.pptp' starting...",
          "Engine charon started", "Engine xl2tpd started", "Engine pptpd started",
          "Listening for connections...", "Engine pptpd stopped", "Engine charon stopped",
          "Server 'com.apple.ppp.l2tp' stopped", "Server 'com.apple.ppp.pptp' stopped"})
        EXPECT_TRUE(holds(text, line)) << line << "\n" << text;
    // The ESP back end, and why: this kernel's own answer decides it.
    EXPECT_TRUE(holds(text, vpn::kernelHasEsp() ? "IPsec through kernel-netlink: the kernel has ESP"
                                                : "IPsec through kernel-netlink: the kernel has no "
                                                  "ESP and charon's own ESP cannot do transport"))
        << text;
}

TEST_F(VpndEngines, OneEngineEndingStopsThemAll)
{
    sandbox.writeSettings(
        simtest::fixtureSettingsWithPptp({"com.apple.ppp.l2tp", "com.apple.ppp.pptp"}));
    sandbox.writeAccounts(simtest::accounts({{"alice", "pw-alice"}}));
    sandbox.writeChapSecrets(simtest::chapSecrets({{"alice", "pw-alice"}}));
    storeSharedSecret("psk");
    ASSERT_EQ(vpnd({}).exitCode, 0) << log();
    const pid_t charon = pidIn(vpn::engines::kCharonPidFile);
    const pid_t xl2tpd = pidIn(paths.runtimeFolder / "xl2tpd.pid");
    ASSERT_TRUE(alive(xl2tpd));

    ::kill(xl2tpd, SIGKILL);
    // Polls up to 200 times at 100 ms, about twenty seconds, until --status stops answering 0.
    for (int i = 0; i < 200 && vpnd({"--status"}).exitCode == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(vpnd({"--status"}).exitCode, 0) << log();
    simtest::reapEndedChildren();
    EXPECT_FALSE(alive(charon));
    EXPECT_FALSE(fs::exists(paths.runtimeFolder));
    EXPECT_TRUE(holds(log(), "Engine xl2tpd ended by itself (signal 9)")) << log();
}

TEST_F(VpndEngines, RefusalsAreLoggedAndStartNothing)
{
    struct Case
    {
        const char *name;
        std::string chap;
        std::string psk;
        const char *reason;
    };
    // One case has a quoted password with backslashes, the other an empty shared secret while L2TP
    // is active.
    const Case cases[] = {
        {"password the engines cannot carry", "\"alice\" * \"pw\\\\x\" *\n", "psk",
         "contains a backslash"},
        {"no shared secret for L2TP", simtest::chapSecrets({{"alice", "pw"}}), "",
         "no IPsec shared secret"},
    };
    for (const Case &c : cases) {
        sandbox.writeSettings(simtest::fixtureSettings());
        sandbox.writeAccounts(simtest::accounts({{"alice", "pw"}}));
        sandbox.writeChapSecrets(c.chap);
        // Removing the keychain first makes the case's secret the only item, instead of one beside
        // the previous case's.
        fs::remove(paths.keychain);
        storeSharedSecret(c.psk);
        const auto result = vpnd({});
        // A refusal ends vpnd with exit code 1.
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_TRUE(holds(log(), std::string("Server not started: ") + "")) << c.name;
        EXPECT_TRUE(holds(log(), c.reason)) << c.name << "\n" << log();
        // A refusal must leave neither rendered files nor a charon pid file behind.
        EXPECT_FALSE(fs::exists(paths.runtimeFolder)) << c.name;
        EXPECT_FALSE(fs::exists(vpn::engines::kCharonPidFile)) << c.name;
    }
}

} // namespace

// An IPsec client against vpnd over a wire of the test's own: vpnd runs in one
// network namespace, a second charon in another, joined by a veth pair
// (10.77.0.1 and 10.77.0.2, seen by no one else). The client charon gets a /run of
// its own (a bind mount inside its mount namespace), so its pid file and sockets
// never meet vpnd's charon. Needs root and the Debian engines. This machine's
// kernel may lack ESP: the IKE SA is the proof, the CHILD SA is reported.
#include "Keychain.h"
#include "ProcessHelpers.h"
#include "SimulatorSandbox.h"
#include "VpnEngines.h"
#include "VpndPaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using simtest::runProgram;

// Runs vpnd in one namespace and a second charon as an IKEv1 client in another, then drives the
// client with swanctl to test the shared secret end to end. SetUp builds both namespaces and the
// veth wire between them, and installServer writes the settings, accounts and keychain item. After
// vpnd starts, startClient writes the client's strongswan.conf and swanctl.conf, forks charon into
// the client namespace, and loads the connection once its vici socket answers. The tests read the
// outcome from swanctl --list-sas and from both charons' logs. TearDown stops the client, then
// vpnd, then removes the namespaces, each step guarded so a skip in SetUp leaves it nothing to do.
constexpr const char *kIp = "/usr/sbin/ip";
// charon's legacy control socket when nothing names another place.
constexpr const char *kSharedStrokeSocket = "/run/charon.ctl";
constexpr const char *kServerAddress = "10.77.0.1";
constexpr const char *kClientAddress = "10.77.0.2";
// What vpnd offers the built-in L2TP clients, and what such a client asks for.
constexpr const char *kClientIkeProposals = "aes256-sha256-modp2048,aes128-sha1-modp2048";
constexpr const char *kClientEspProposals = "aes256-sha256,aes128-sha1";

bool holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Writes 0x and then two lower-case hex digits per byte. Bytes are read as unsigned char so that
// high bytes do not print sign-extended.
std::string hex(const std::string &bytes)
{
    std::ostringstream out;
    out << "0x" << std::hex << std::setfill('0');
    for (unsigned char byte : bytes)
        out << std::setw(2) << static_cast<int>(byte);
    return out.str();
}

// The shared secret as the client side gets it: from the server's keychain item,
// the one the exported client configuration carries.
std::string installedSharedSecret(const fs::path &keychainFile)
{
    vpn::Keychain keychain;
    if (vpn::Keychain::open(keychainFile.string(), keychain) != 0)
        return {};
    vpn::Keychain::ItemRef ref = 0;
    if (keychain.findGenericPassword("com.apple.net.racoon", &ref) != 0)
        return {};
    const vpn::KeychainItem *item = keychain.item(ref);
    return item ? item->data : std::string();
}

class VpndIkeClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the IPsec client test needs root (network namespaces, charon)";
        for (const char *program : {vpn::engines::kCharon, vpn::engines::kSwanctl,
                                    vpn::engines::kXl2tpd, vpn::engines::kPppd, kIp, "/bin/mount"}) {
            if (::access(program, X_OK) != 0)
                GTEST_SKIP() << program << " is missing: run scripts/setup-debian.sh";
        }
        if (fs::exists(vpn::engines::kCharonPidFile))
            GTEST_SKIP() << "another charon runs on this machine";
        // Recorded before anything starts, so the last check of the first test only applies when
        // no such socket existed beforehand.
        m_hadStrokeSocket = fs::exists(kSharedStrokeSocket);

        const std::string id = std::to_string(::getpid());
        m_serverNs = "vpndike-s-" + id;
        ASSERT_EQ(runProgram({kIp, "netns", "add", m_serverNs}).exitCode, 0);
        m_clientNs = "vpndike-c-" + id;
        ASSERT_EQ(runProgram({kIp, "netns", "add", m_clientNs}).exitCode, 0);
        // Made inside the namespaces, the pair goes with them.
        ASSERT_EQ(runProgram({kIp, "-n", m_serverNs, "link", "add", "wire0", "type", "veth",
                              "peer", "name", "wire0", "netns", m_clientNs})
                      .exitCode,
                  0);
        // Both ends may share the name wire0 since each lives in its own namespace, and both sit
        // in one /24.
        for (const auto &[ns, address] :
             {std::pair{m_serverNs, kServerAddress}, std::pair{m_clientNs, kClientAddress}}) {
            ASSERT_EQ(runProgram({kIp, "-n", ns, "addr", "add", std::string(address) + "/24",
                                  "dev", "wire0"})
                          .exitCode,
                      0);
            ASSERT_EQ(runProgram({kIp, "-n", ns, "link", "set", "wire0", "up"}).exitCode, 0);
            ASSERT_EQ(runProgram({kIp, "-n", ns, "link", "set", "lo", "up"}).exitCode, 0);
        }
        paths = vpn::vpnd::VpndPaths::from(vpn::SystemPaths(sandbox.root.str()));
    }

    void TearDown() override
    {
        // The client goes first, then vpnd, then the namespaces that host them.
        stopClient();
        if (!m_serverNs.empty()) {
            vpnd({"--stop"});
            runProgram({kIp, "netns", "del", m_serverNs});
        }
        if (!m_clientNs.empty())
            runProgram({kIp, "netns", "del", m_clientNs});
        simtest::reapEndedChildren();
    }

    simtest::RunResult vpnd(std::vector<std::string> args)
    {
        std::vector<std::string> command{kIp, "netns", "exec", m_serverNs,
                                         (simtest::binDir() / "vpnd").string(), "--system-root",
                                         sandbox.root.str()};
        command.insert(command.end(), args.begin(), args.end());
        return runProgram(command, {}, std::chrono::seconds(60));
    }

    // The installed files of a saved L2TP server with this shared secret.
    void installServer(const std::string &sharedSecret)
    {
        sandbox.writeSettings(simtest::fixtureSettings());
        sandbox.writeAccounts(simtest::accounts({{"anna", "pw-a"}}));
        sandbox.writeChapSecrets(simtest::chapSecrets({{"anna", "pw-a"}}));
        fs::create_directories(paths.keychain.parent_path());
        vpn::Keychain keychain;
        ASSERT_EQ(vpn::Keychain::openForUpdate(paths.keychain.string(), keychain), 0);
        vpn::KeychainItem item;
        item.service = "com.apple.net.racoon";
        item.account = "com.apple.ppp.l2tp";
        item.label = "com.apple.net.racoon";
        item.data = sharedSecret;
        ASSERT_EQ(keychain.addItem(item), 0);
        ASSERT_EQ(keychain.save(), 0);
    }

    // The vici socket lies at a path in the client's folder, so swanctl run outside the namespace
    // still reaches it, as the --stats and --list-sas calls do.
    std::string clientUri() const { return "unix://" + (client.path() / "charon.vici").string(); }

    // The client's charon: an L2TP client's IPsec layer, IKEv1 main mode with the PSK.
    void startClient(const std::string &presharedKey)
    {
        const fs::path dir = client.path();
        fs::create_directories(dir / "run");
        // vici listens at clientUri, and filelog writes charon.log at level 1, flushed per line so
        // the test reads complete lines while charon runs.
        testsupport::writeFile(dir / "strongswan.conf",
                               "charon {\n"
                               "  plugins {\n"
                               "    vici {\n"
                               "      socket = " + clientUri() + "\n"
                               "    }\n"
                               "  }\n"
                               "  filelog {\n"
                               "    client {\n"
                               "      path = " + (dir / "charon.log").string() + "\n"
                               "      default = 1\n"
                               "      flush_line = yes\n"
                               "    }\n"
                               "  }\n"
                               "}\n");
        // IKEv1 main mode to the server with a PSK both ways, and a transport-mode child from any
        // local UDP port to the server's UDP 1701. The secret is written in hex, as vpnd writes
        // its own.
        testsupport::writeFile(dir / "swanctl.conf",
                               std::string("connections {\n"
                                           "  server {\n"
                                           "    version = 1\n"
                                           "    aggressive = no\n"
                                           "    remote_addrs = ") + kServerAddress + "\n"
                               "    proposals = " + kClientIkeProposals + "\n"
                               "    local {\n"
                               "      auth = psk\n"
                               "    }\n"
                               "    remote {\n"
                               "      auth = psk\n"
                               "    }\n"
                               "    children {\n"
                               "      l2tp {\n"
                               "        mode = transport\n"
                               "        local_ts = dynamic[udp]\n"
                               "        remote_ts = dynamic[udp/1701]\n"
                               "        esp_proposals = " + kClientEspProposals + "\n"
                               "      }\n"
                               "    }\n"
                               "  }\n"
                               "}\n"
                               "secrets {\n"
                               "  ike-server {\n"
                               "    secret = " + hex(presharedKey) + "\n"
                               "  }\n"
                               "}\n");
        ::chmod(dir.c_str(), 0700);

        // putenv keeps a pointer to this buffer, which stays valid because the child only execs or
        // exits.
        const std::string conf = "STRONGSWAN_CONF=" + (dir / "strongswan.conf").string();
        const std::string output = (dir / "charon.out").string();
        // The shell runs in the client namespace, bind-mounts the private run folder ($0) over
        // /run and execs charon ($1). charon's pid file and control socket therefore land in that
        // folder, inside the mount namespace of ip netns exec.
        std::vector<std::string> command{kIp, "netns", "exec", m_clientNs, "/bin/sh", "-c",
                                         "mount --bind \"$0\" /run && exec \"$1\"",
                                         (dir / "run").string(), vpn::engines::kCharon};
        // Taken before fork so the child can tell whether its parent has already changed.
        const pid_t parent = ::getpid();
        m_clientCharon = ::fork();
        ASSERT_GE(m_clientCharon, 0);
        if (m_clientCharon == 0) {
            // Goes with the test, should the test die first.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the test died before prctl took effect, the child already has another parent and
            // would never get the signal, so it leaves.
            if (::getppid() != parent)
                ::_exit(127);
            // charon's output goes to charon.out, which the listening check prints on failure.
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (out >= 0) {
                ::dup2(out, STDOUT_FILENO);
                ::dup2(out, STDERR_FILENO);
            }
            ::putenv(const_cast<char *>(conf.c_str()));
            std::vector<char *> argv;
            for (auto &arg : command)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // Polls up to 200 times at 50 ms, about ten seconds, until swanctl --stats answers through
        // the vici socket.
        bool listening = false;
        for (int i = 0; i < 200 && !listening; ++i) {
            listening = runProgram({vpn::engines::kSwanctl, "--stats", "--uri", clientUri()})
                            .exitCode == 0;
            if (!listening)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(listening) << "the client charon did not open its control socket\n"
                               << testsupport::readFile(output);
        const auto loaded = runProgram({vpn::engines::kSwanctl, "--load-all", "--file",
                                        (dir / "swanctl.conf").string(), "--uri", clientUri()});
        ASSERT_EQ(loaded.exitCode, 0) << loaded.out << loaded.err;
    }

    // Sends SIGTERM and waits up to about five seconds with WNOHANG. If the pid still answers a
    // probe, it sends SIGKILL and waits blocking. Resetting m_clientCharon to -1 makes a second
    // call do nothing.
    void stopClient()
    {
        if (m_clientCharon <= 0)
            return;
        ::kill(m_clientCharon, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && ::waitpid(m_clientCharon, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::kill(m_clientCharon, 0) == 0) {
            ::kill(m_clientCharon, SIGKILL);
            ::waitpid(m_clientCharon, &status, 0);
        }
        m_clientCharon = -1;
    }

    // Brings the connection up from the client; what swanctl said.
    simtest::RunResult initiate(int timeoutSeconds)
    {
        // runProgram gets ten seconds more than swanctl's own timeout, so swanctl ends first and
        // its output is kept.
        return runProgram({kIp, "netns", "exec", m_clientNs, vpn::engines::kSwanctl,
                           "--initiate", "--child", "l2tp", "--timeout",
                           std::to_string(timeoutSeconds), "--uri", clientUri()},
                          {}, std::chrono::seconds(timeoutSeconds + 10));
    }

    std::string clientSas()
    {
        return runProgram({vpn::engines::kSwanctl, "--list-sas", "--uri", clientUri()}).out;
    }
    std::string clientLog() const { return testsupport::readFile(client.path() / "charon.log"); }
    std::string serverLog() const
    {
        // The runtime folder goes away on --stop, so this log is read while vpnd still runs.
        return testsupport::readFile(paths.runtimeFolder / "charon.log");
    }

    simtest::Sandbox sandbox;
    testsupport::TempDir client;
    vpn::vpnd::VpndPaths paths;
    std::string m_serverNs;
    std::string m_clientNs;
    pid_t m_clientCharon = -1;
    bool m_hadStrokeSocket = false;
};

TEST_F(VpndIkeClient, ClientWithTheInstalledSecretEstablishesTheIkeSa)
{
    installServer("installed secret");
    const auto started = vpnd({});
    ASSERT_EQ(started.exitCode, 0) << started.err << testsupport::readFile(paths.log);
    // The client takes its key from the server's keychain item, the way an exported client
    // configuration carries it.
    const std::string psk = installedSharedSecret(paths.keychain);
    ASSERT_EQ(psk, "installed secret");
    startClient(psk);

    const auto initiated = initiate(20);
    const std::string sas = clientSas();
    EXPECT_TRUE(holds(sas, "ESTABLISHED")) << sas << initiated.out << clientLog();
    EXPECT_TRUE(holds(sas, "IKEv1")) << sas;
    EXPECT_TRUE(holds(clientLog(), "IKE_SA server[1] established between 10.77.0.2"))
        << clientLog();
    EXPECT_TRUE(holds(serverLog(), "IKE_SA l2tp-psk[1] established between 10.77.0.1"))
        << serverLog();

    // Quick mode agreed; only the kernel may refuse the ESP SAs.
    const std::string log = clientLog();
    // INSTALLED appears only when the kernel took the ESP SAs. Otherwise the log must show the
    // agreed ESP proposal and an install failure for lack of the protocol, and any other failure
    // fails the test.
    if (holds(sas, "INSTALLED")) {
        std::cout << "[   INFO   ] CHILD SA installed: this kernel has ESP\n";
    } else {
        EXPECT_TRUE(holds(log, "selected proposal: ESP:")) << log;
        const bool kernelLacksEsp = holds(log, "unable to install inbound and outbound IPsec SA") &&
                                    holds(log, "Protocol not supported");
        ASSERT_TRUE(kernelLacksEsp) << "CHILD SA failed for another reason\n" << log;
        std::cout << "[   INFO   ] IKE SA established; CHILD SA negotiated but not installed: "
                     "this kernel lacks ESP (xfrm)\n";
    }

    // vpnd's charon leaves nothing in the machine's /run (the client's has its own).
    EXPECT_EQ(vpnd({"--stop"}).exitCode, 0);
    // Checked only when the socket was absent before the test, since another program may own it.
    if (!m_hadStrokeSocket) {
        EXPECT_FALSE(fs::exists(kSharedStrokeSocket));
    }
}

TEST_F(VpndIkeClient, ClientWithAWrongSecretFailsAuthentication)
{
    installServer("installed secret");
    const auto started = vpnd({});
    ASSERT_EQ(started.exitCode, 0) << started.err << testsupport::readFile(paths.log);
    // The client gets the installed key with extra text appended, a secret that differs from the
    // server's.
    startClient(installedSharedSecret(paths.keychain) + " but wrong");

    // Six seconds suffice because the attempt is expected to fail, with a nonzero exit code.
    const auto initiated = initiate(6);
    EXPECT_NE(initiated.exitCode, 0) << initiated.out;
    const std::string sas = clientSas();
    EXPECT_FALSE(holds(sas, "ESTABLISHED")) << sas;
    EXPECT_FALSE(holds(clientLog(), "established between")) << clientLog();
    // The keys both sides derive differ, so the identity message does not decrypt.
    EXPECT_TRUE(holds(serverLog(), "decryption failed")) << serverLog();
    EXPECT_FALSE(holds(serverLog(), "established between")) << serverLog();
}

} // namespace

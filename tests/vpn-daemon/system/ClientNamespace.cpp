/*
 * Builds a throwaway client machine for the system tests: the constructor makes a network
 * namespace named after the test's pid, joined to the test's own namespace by a veth pair, and
 * records in m_problem the first ip step that fails. Each client engine (charon, xl2tpd or pptp)
 * is launched through spawn, which runs it inside the namespace in a process group of its own,
 * over a /run bind-mounted from the temporary folder. The charon starters write swanctl.conf
 * first; startClientWith then writes strongswan.conf, and startWrittenCharon starts charon and
 * loads swanctl.conf over its vici socket. stopEngines, which the destructor also runs, ends each
 * engine's group before the namespace is deleted.
 */
#include "ClientNamespace.h"

#include "VpnEngines.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <iomanip>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace systemtest {

namespace fs = std::filesystem;
using simtest::runProgram;

namespace {

constexpr const char *kIp = "/usr/sbin/ip";
// Debian's pptp-linux.
constexpr const char *kPptp = "/usr/sbin/pptp";

// Writes each byte as two lowercase hex digits after a "0x" prefix, so "ab" becomes 0x6162. A key
// or password holding quotes, spaces or braces can then stand unquoted in swanctl.conf.
std::string hex(const std::string &bytes)
{
    std::ostringstream out;
    out << "0x" << std::hex << std::setfill('0');
    // Going through unsigned char keeps bytes above 0x7f from being sign-extended: 0xff prints as
    // ff, not as a negative int.
    for (unsigned char byte : bytes)
        out << std::setw(2) << static_cast<int>(byte);
    return out.str();
}

// The text with each placeholder replaced by its value.
std::string filled(std::string text, const std::vector<std::pair<std::string, std::string>> &values)
{
    // Placeholders are applied in list order, so a later placeholder that appears inside an
    // earlier value is replaced too.
    for (const auto &[placeholder, value] : values) {
        // The next search starts just past the inserted value. A value that contains its own
        // placeholder, such as "@A@" replaced by "x@A@", is therefore not expanded again, and the
        // loop ends.
        for (auto at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + value.size()))
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

// Stops the engine and whatever it started (its process group).
void stopProcess(pid_t &pid)
{
    // -1 means never started or already stopped. Without this guard, kill(-pid) with pid -1 or 0
    // would signal pid 1 or the test's own process group.
    if (pid <= 0)
        return;
    ::kill(-pid, SIGTERM);
    int status = 0;
    // Gives the leader up to 100 polls of 50 ms, about five seconds, to exit after SIGTERM. The
    // SIGKILL that follows goes to the whole group either way, for any member still running.
    for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(-pid, SIGKILL);
    // If the leader was not reaped during the polling, this blocks until SIGKILL has ended it.
    // Resetting pid to -1 makes a second call, from the destructor after stopEngines, do nothing.
    if (::waitpid(pid, &status, WNOHANG) == 0)
        ::waitpid(pid, &status, 0);
    pid = -1;
}

} // namespace

// The pid in the name keeps namespaces of test processes running at the same time apart.
ClientNamespace::ClientNamespace() : m_name("vpnclient-" + std::to_string(::getpid()))
{
    // Order matters: the namespace must exist before the veth peer is moved into it, and each end
    // gets its /24 address before it is set up.
    const std::vector<std::vector<std::string>> steps{
        {kIp, "netns", "add", m_name},
        // Made here, the client's end moves into its namespace and goes with it.
        {kIp, "link", "add", "wire0", "type", "veth", "peer", "name", "wire0", "netns", m_name},
        {kIp, "addr", "add", std::string(kServerAddress) + "/24", "dev", "wire0"},
        {kIp, "link", "set", "wire0", "up"},
        {kIp, "-n", m_name, "addr", "add", std::string(kClientAddress) + "/24", "dev", "wire0"},
        {kIp, "-n", m_name, "link", "set", "wire0", "up"},
        {kIp, "-n", m_name, "link", "set", "lo", "up"},
    };
    for (const auto &step : steps) {
        const auto done = runProgram(step);
        // Stops at the first failing step, leaving m_problem as step[1] and step[2] plus ip's
        // stderr, for example "netns add: ...". The destructor still deletes whatever was made.
        if (done.exitCode != 0) {
            m_problem = step[1] + " " + step[2] + ": " + done.err;
            return;
        }
    }
    // The run folder is what spawn bind-mounts over the engines' /run. chmod 0700 leaves the
    // client folder to its owner.
    fs::create_directories(m_dir.path() / "run");
    ::chmod(m_dir.path().c_str(), 0700);
}

// Engines are stopped first, then the namespace is deleted; the veth pair's server end goes with
// its peer. Finally any children that have ended are collected.
ClientNamespace::~ClientNamespace()
{
    stopEngines();
    runProgram({kIp, "netns", "del", m_name});
    simtest::reapEndedChildren();
}

// Returns the child's pid, or fork's -1. The child runs ip netns exec with sh -c, and sh takes the
// run folder as $0 and the command as "$@". It bind-mounts $0 over /run, then execs the command in
// place, so the pid stays the engine's.
pid_t ClientNamespace::spawn(std::vector<std::string> command, const fs::path &output,
                             const std::string &environment)
{
    // In the namespace, over a /run of the client's own.
    std::vector<std::string> wrapped{kIp,
                                     "netns",
                                     "exec",
                                     m_name,
                                     "/bin/sh",
                                     "-c",
                                     "mount --bind \"$0\" /run && exec \"$@\"",
                                     (m_dir.path() / "run").string()};
    // The command follows the run folder, so it becomes sh's "$@".
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    // setpgid is called from both sides of the fork. Whichever runs first, the group exists before
    // fork returns here, so a stopProcess right away reaches it with kill(-pid).
    if (child > 0)
        ::setpgid(child, child); // also from here: no race with an early stop
    // A failed fork returns -1 to the caller, and the parent returns the child's pid. Only the
    // child continues below.
    if (child != 0)
        return child;
    // A group of its own, stopped as one; goes with the test, should the test die first.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the test died between fork and prctl, the death signal would never arrive, so the child
    // exits at once instead of outliving it.
    if (::getppid() != parent)
        ::_exit(127);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Output is appended to the file. If it cannot be opened, the child keeps the test's own
    // stdout and stderr.
    if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
    }
    if (!environment.empty())
        ::putenv(const_cast<char *>(environment.c_str()));
    std::vector<char *> argv;
    for (auto &arg : wrapped)
        argv.push_back(arg.data());
    // execv needs a null-terminated array. The pointers refer into wrapped's strings, which live
    // until exec. If execv returns, the child exits with 127.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// One path names charon's vici socket, both in strongswan.conf and in every swanctl --uri.
std::string ClientNamespace::charonUri() const
{
    return "unix://" + (m_dir.path() / "charon.vici").string();
}

// Writes an L2TP/IPsec client, meaning ESP in transport mode for UDP to the server's port 1701, in
// a child named "l2tp" that initiateIpsec brings up. The default IpsecOffer is IKEv1 with two IKE
// and two ESP proposals. The plugin list has no kernel-libipsec, so ESP is left to the kernel.
std::string ClientNamespace::startCharon(const std::string &presharedKey, const IpsecOffer &offer)
{
    const fs::path dir = m_dir.path();
    testsupport::writeFile(dir / "swanctl.conf",
                           filled(R"(connections {
  server {
    version = @VERSION@
    aggressive = no
    remote_addrs = @SERVER@
    proposals = @IKE@
    local {
      auth = psk
    }
    remote {
      auth = psk
    }
    children {
      l2tp {
        mode = transport
        local_ts = dynamic[udp]
        remote_ts = dynamic[udp/1701]
        esp_proposals = @ESP@
      }
    }
  }
}
secrets {
  ike-server {
    secret = @PSK@
  }
}
)",
                                  {{"@VERSION@", std::to_string(offer.ikeVersion)},
                                   {"@SERVER@", kServerAddress},
                                   {"@IKE@", offer.ikeProposals},
                                   {"@ESP@", offer.espProposals},
                                   {"@PSK@", hex(presharedKey)}}));
    // The empty swanctlConf keeps the file just written, and log level 1 is passed explicitly.
    return startClientWith("kernel-netlink socket-default vici random nonce openssl kdf aes sha1 "
                           "sha2 hmac pem pkcs1 x509 pubkey",
                           {}, 1);
}

// Returns "" once charon answers on its socket and swanctl has loaded the config, otherwise the
// reason, with charon's output when the socket never opened.
std::string ClientNamespace::startWrittenCharon()
{
    const fs::path dir = m_dir.path();
    // Each start's log on its own.
    std::error_code error;
    // The error_code overload keeps a missing log from throwing on the first start.
    fs::remove(dir / "charon.log", error);
    m_charon = spawn({vpn::engines::kCharon}, dir / "charon.out",
                     "STRONGSWAN_CONF=" + (dir / "strongswan.conf").string());
    // Only a failed fork lands here. A failed exec shows up instead as the socket never opening.
    if (m_charon < 0)
        return "cannot start the client's charon";
    bool listening = false;
    // Polls swanctl --stats up to 200 times at 50 ms, about ten seconds, until charon's vici
    // socket answers.
    for (int i = 0; i < 200 && !listening; ++i) {
        listening =
            runProgram({vpn::engines::kSwanctl, "--stats", "--uri", charonUri()}).exitCode == 0;
        if (!listening)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!listening)
        return "the client's charon did not open its control socket:\n" +
               testsupport::readFile(dir / "charon.out");
    // Loads the connections and secrets of the swanctl.conf written by the starter that called
    // this.
    const auto loaded = runProgram({vpn::engines::kSwanctl, "--load-all", "--file",
                                    (dir / "swanctl.conf").string(), "--uri", charonUri()});
    if (loaded.exitCode != 0)
        return "swanctl did not load the client's connection:\n" + loaded.out + loaded.err;
    return {};
}

simtest::RunResult ClientNamespace::initiateIpsec(int timeoutSeconds)
{
    // "l2tp" is the child name in startCharon's config.
    return initiateChild("l2tp", timeoutSeconds);
}

std::string ClientNamespace::startIkev2Client(const std::string &caCertificate,
                                              const std::string &account,
                                              const std::string &password,
                                              const std::string &remoteNetwork)
{
    const fs::path dir = m_dir.path();
    fs::create_directories(dir / "x509ca");
    testsupport::writeFile(dir / "x509ca" / "server-ca.pem", caCertificate);
    testsupport::writeFile(dir / "swanctl.conf",
                           filled(R"(connections {
  ikev2 {
    version = 2
    remote_addrs = @SERVER@
    vips = 0.0.0.0
    local {
      auth = eap-mschapv2
      eap_id = @ACCOUNT@
    }
    remote {
      auth = pubkey
      id = @SERVER@
      cacerts = @CA@
    }
    children {
      tunnel {
        remote_ts = @LAN@
      }
    }
  }
}
secrets {
  eap-account {
    id = @ACCOUNT@
    secret = @PASSWORD@
  }
}
)",
                                  {{"@SERVER@", kServerAddress},
                                   {"@ACCOUNT@", account},
                                   {"@PASSWORD@", hex(password)},
                                   {"@CA@", (dir / "x509ca" / "server-ca.pem").string()},
                                   {"@LAN@", remoteNetwork}}));
    // ESP in user space, as on a kernel without it; the same as on a phone.
    return startClientWith("kernel-libipsec kernel-netlink socket-default vici random nonce "
                           "openssl kdf aes sha1 sha2 hmac gcm pem pkcs1 x509 pubkey revocation "
                           "constraints eap-identity eap-mschapv2",
                           {}, 1);
}

// The config has two local rounds: PSK in IKEv1 main mode, then XAuth as the account. Both secrets
// are hex-encoded. The child "tunnel" is brought up through initiateChild.
std::string ClientNamespace::startXauthClient(const std::string &presharedKey,
                                              const std::string &account,
                                              const std::string &password,
                                              const std::string &remoteNetwork)
{
    const fs::path dir = m_dir.path();
    testsupport::writeFile(dir / "swanctl.conf", filled(R"(connections {
  xauth {
    version = 1
    aggressive = no
    remote_addrs = @SERVER@
    vips = 0.0.0.0
    local {
      auth = psk
    }
    local-xauth {
      auth = xauth
      xauth_id = @ACCOUNT@
    }
    remote {
      auth = psk
    }
    children {
      tunnel {
        remote_ts = @LAN@
      }
    }
  }
}
secrets {
  ike-server {
    secret = @PSK@
  }
  xauth-account {
    id = @ACCOUNT@
    secret = @PASSWORD@
  }
}
)",
                                                        {{"@SERVER@", kServerAddress},
                                                         {"@ACCOUNT@", account},
                                                         {"@PSK@", hex(presharedKey)},
                                                         {"@PASSWORD@", hex(password)},
                                                         {"@LAN@", remoteNetwork}}));
    // xauth-generic answers the XAuth round from the secrets section.
    return startClientWith("kernel-libipsec kernel-netlink socket-default vici random nonce "
                           "openssl kdf aes sha1 sha2 hmac gcm xauth-generic",
                           {}, 1);
}

// load_modular = no with an explicit load list loads only the named plugins. flush_line makes each
// log line reach charon.log as it is written, for charonLog.
std::string ClientNamespace::startClientWith(const std::string &plugins,
                                             const std::string &swanctlConf, int logLevel)
{
    const fs::path dir = m_dir.path();
    // A client of its own plugins, whatever else the machine has installed.
    testsupport::writeFile(dir / "strongswan.conf",
                           filled(R"(charon {
  load_modular = no
  load = @PLUGINS@
  plugins {
    vici {
      socket = @URI@
    }
  }
  filelog {
    client {
      path = @LOG@
      default = @LEVEL@
      flush_line = yes
    }
  }
}
)",
                                  {{"@URI@", charonUri()},
                                   {"@LOG@", (dir / "charon.log").string()},
                                   {"@PLUGINS@", plugins},
                                   {"@LEVEL@", std::to_string(logLevel)}}));
    // An empty swanctlConf leaves the file an earlier starter wrote. Without one, the load in
    // startWrittenCharon fails.
    if (!swanctlConf.empty())
        testsupport::writeFile(dir / "swanctl.conf", swanctlConf);
    return startWrittenCharon();
}

// Runs inside the namespace but without spawn's /run bind mount, and gives up after
// timeoutSeconds.
simtest::RunResult ClientNamespace::run(const std::vector<std::string> &command, int timeoutSeconds)
{
    std::vector<std::string> inNamespace{kIp, "netns", "exec", m_name};
    inNamespace.insert(inNamespace.end(), command.begin(), command.end());
    return runProgram(inNamespace, {}, std::chrono::seconds(timeoutSeconds));
}

// runProgram's own limit is ten seconds past swanctl's --timeout, so swanctl can report its own
// timeout before it is cut off.
simtest::RunResult ClientNamespace::initiateChild(const std::string &child, int timeoutSeconds)
{
    return runProgram({kIp, "netns", "exec", m_name, vpn::engines::kSwanctl, "--initiate",
                       "--child", child, "--timeout", std::to_string(timeoutSeconds), "--uri",
                       charonUri()},
                      {}, std::chrono::seconds(timeoutSeconds + 10));
}

// Runs from the test's namespace: charon is reached through the socket file in the client folder.
std::string ClientNamespace::ipsecSas()
{
    return runProgram({vpn::engines::kSwanctl, "--list-sas", "--uri", charonUri()}).out;
}

// Holds only the latest start's log, since startWrittenCharon removes the old file.
std::string ClientNamespace::charonLog() const
{
    return testsupport::readFile(m_dir.path() / "charon.log");
}

// Dials the LNS at kServerAddress once, at once (autodial, no redial). The PPP options refuse PAP,
// CHAP and MS-CHAP as listed; the password sits in plain text in options.l2tp, hence its 0600
// mode.
std::string ClientNamespace::startXl2tpd(const std::string &account, const std::string &password)
{
    const fs::path dir = m_dir.path();
    testsupport::writeFile(dir / "xl2tpd.conf",
                           filled(R"([lac server]
lns = @SERVER@
require authentication = no
name = @ACCOUNT@
length bit = yes
autodial = yes
redial = no
pppoptfile = @OPTIONS@
)",
                                  {{"@SERVER@", kServerAddress},
                                   {"@ACCOUNT@", account},
                                   {"@OPTIONS@", (dir / "options.l2tp").string()}}));
    // What a built-in client's PPP layer does: MS-CHAPv2 as the account.
    testsupport::writeFile(dir / "options.l2tp",
                           filled(R"(noauth
refuse-pap
refuse-chap
refuse-mschap
name @ACCOUNT@
password @PASSWORD@
)",
                                  {{"@ACCOUNT@", account}, {"@PASSWORD@", password}}));
    ::chmod((dir / "options.l2tp").c_str(), 0600);
    // -D keeps xl2tpd in the foreground, so the pid is the daemon's own. The pid file and control
    // pipe stay in the client folder.
    m_xl2tpd = spawn({vpn::engines::kXl2tpd, "-D", "-c", (dir / "xl2tpd.conf").string(), "-p",
                      (dir / "xl2tpd.pid").string(), "-C", (dir / "l2tp-control").string()},
                     dir / "xl2tpd.out", {});
    return m_xl2tpd < 0 ? "cannot start the client's xl2tpd" : "";
}

std::string ClientNamespace::xl2tpdOutput() const
{
    return testsupport::readFile(m_dir.path() / "xl2tpd.out");
}

// sleep 60 keeps pptp's standard input open for up to a minute. The sh pipeline shares spawn's
// process group, so stopProcess ends sleep along with pptp.
std::string ClientNamespace::startPptp()
{
    // A PPTP client whose PPP layer has not begun to speak: its standard input stays
    // open (pppd would be on the other end), so the call stays up.
    m_pptp = spawn({"/bin/sh", "-c",
                    std::string("sleep 60 | exec ") + kPptp + " " + kServerAddress +
                        " --nolaunchpppd --loglevel 2"},
                   m_dir.path() / "pptp.out", {});
    return m_pptp < 0 ? "cannot start the PPTP client" : "";
}

// Each pid is reset by stopProcess, so the destructor's second call after an explicit one does
// nothing.
void ClientNamespace::stopEngines()
{
    stopProcess(m_pptp);
    stopProcess(m_xl2tpd);
    stopProcess(m_charon);
}

} // namespace systemtest

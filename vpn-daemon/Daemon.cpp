/*
 * Turns the installed remote-access settings into a running VPN server and offers the commands
 * that stop it, clean up after it, reopen its log and report its status. startDaemon checks root,
 * the configuration, the pid file, certificates, engine programs, a foreign charon and busy ports,
 * then forks into serve. serve holds the pid file, clears what a killed daemon left, lets
 * RunningServer start the engines and tells the starter "OK" or the reason. It then waits on
 * signals until told to stop or until an engine ends. The other commands act only through
 * whichever process holds the pid file.
 */
#include "Daemon.h"
#include "SettingsKeys.h"

#include "AtomicFile.h"
#include "DaemonLog.h"
#include "DaemonStart.h"
#include "Engine.h"
#include "EngineConfigRenderer.h"
#include "FirewallAdvice.h"
#include "InstalledConfiguration.h"
#include "KernelIpsec.h"
#include "Keychain.h"
#include "ListeningSockets.h"
#include "LogFormat.h"
#include "PidFile.h"
#include "ProcessRunner.h"
#include "ServerCertificates.h"
#include "ServiceEngineTable.h"
#include "VpnEngines.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vpn::vpnd {

namespace fs = std::filesystem;

namespace {

constexpr const char *kIpForward = "/proc/sys/net/ipv4/ip_forward";
constexpr const char *kSecretService = vpn::keys::kSecretService;
constexpr const char *kSecretAccount = vpn::keys::kSecretAccount;

// Any failure, whether the keychain does not open or the item is not found, gives an empty secret,
// which startDaemon passes on as the IPsec shared secret.
std::string readSharedSecret(const fs::path &keychainPath)
{
    vpn::Keychain keychain;
    if (vpn::Keychain::open(keychainPath.string(), keychain) != 0)
        return {};
    vpn::KeychainQuery query;
    query.service = kSecretService;
    query.account = kSecretAccount;
    vpn::Keychain::ItemRef ref = 0;
    if (keychain.findItem(query, &ref) != 0)
        return {};
    const vpn::KeychainItem *item = keychain.item(ref);
    return item ? item->data : std::string();
}

// What the forwarding switch held before vpnd turned it on, in the runtime folder.
constexpr const char *kForwardingBefore = "ip_forward.before";

// charon keeps one pid file wherever it runs; a second one would not start.
bool charonRuns()
{
    // A missing file, a value that is not a number, zero or a negative pid all give false. Signal
    // 0 only asks whether the process exists.
    std::ifstream in(vpn::engines::kCharonPidFile);
    pid_t pid = 0;
    return in >> pid && pid > 0 && ::kill(pid, 0) == 0;
}

bool isExecutable(const char *program)
{
    return ::access(program, X_OK) == 0;
}

// IKE's ports, which charon binds for every service that uses IPsec.
constexpr std::array<ServicePort, 2> kIkePorts{
    ServicePort{false, 500, "IKE", "strongswan-starter"},
    ServicePort{false, 4500, "IKE", "strongswan-starter"}};

bool listens(const ServicePort &port)
{
    return port.tcp ? vpn::listensOnTcp(port.number) : vpn::listensOnUdp(port.number);
}

std::string portName(const ServicePort &port)
{
    return std::string(port.tcp ? "TCP" : "UDP") + " port " + std::to_string(port.number);
}

// Polls every 50 ms and checks the condition before the deadline, so a condition that already
// holds returns at once. A 10000 ms wait makes about 200 checks, and the result can come up to 50
// ms after the deadline.
template <typename Condition> bool waitFor(Condition condition, int milliseconds)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

/// Everything the running daemon set up, undone in reverse by its destructor:
/// engines, NAT table, forwarding, hooks and the runtime folder with every secret.
class RunningServer
{
public:
    // Keeps references only, so paths and log must outlive the server. serve reassigns the same
    // log object on SIGHUP, and through this reference the server then writes into the reopened
    // file.
    RunningServer(const VpndPaths &paths, DaemonLog &log) : m_paths(paths), m_log(log) {}
    RunningServer(const RunningServer &) = delete;
    RunningServer &operator=(const RunningServer &) = delete;
    // stop clears its lists and flags as it goes, so serve's explicit stop followed by this
    // destructor undoes nothing twice.
    ~RunningServer() { stop(); }

    /// "" when everything runs, else why not.
    std::string start(const EnginePlan &plan)
    {
        std::error_code error;
        // Whatever an earlier run left in the folder goes first, and errors are ignored; the
        // create and chmod below decide success.
        fs::remove_all(m_paths.runtimeFolder, error);
        // The chmod also narrows a folder that createFolders found or made wider than 0700.
        if (!vpn::createFolders(m_paths.runtimeFolder, 0700) ||
            ::chmod(m_paths.runtimeFolder.c_str(), 0700) != 0)
            return "cannot create the runtime folder " + m_paths.runtimeFolder.string();
        // Set before any file is written, so after a failed write stop still removes the folder
        // and the secrets already in it.
        m_folderMade = true;
        for (const RenderedFile &file : plan.files) {
            // Credentials sit in folders of their own beside swanctl's file.
            if (const fs::path folder = fs::path(file.name).parent_path(); !folder.empty())
                vpn::createFolders(m_paths.runtimeFolder / folder, 0700);
            if (!vpn::writeFileAtomically((m_paths.runtimeFolder / file.name).string(), file.text,
                                          file.mode))
                return "cannot write " + (m_paths.runtimeFolder / file.name).string();
        }
        // Hooks and forwarding are in place before any engine starts, and stop undoes both even
        // when a launch fails.
        installHooks();
        enableForwarding();

        const fs::path run = m_paths.runtimeFolder;
        // charon starts before the per-service engines.
        if (plan.ipsec) {
            m_log.daemonLine("IPsec through " + plan.backend.plugin + ": " + plan.backend.reason);
            if (auto why = startCharon(run); !why.empty())
                return why;
        }
        for (const ServiceEngines *service : plan.services) {
            for (EngineLaunch &launched : service->launches(run.string())) {
                // The port is copied before the launch because the command and environment are
                // moved out of the same launch record.
                const ServicePort ready = launched.ready;
                if (auto why =
                        launch(std::make_unique<Engine>(launched.name, std::move(launched.command),
                                                        std::move(launched.environment)));
                    !why.empty())
                    return why;
                // On a timeout the engine stays in m_engines, so stop ends it.
                if (!waitFor([&] { return listens(ready); }, 10000))
                    return m_engines.back()->name() + " does not listen on " + portName(ready);
            }
        }
        // NAT comes last, and its failure is only logged: start still reports success.
        loadNat(run / EngineConfigRenderer::kNftables);
        return {};
    }

    /// The first engine that ended by itself, or nullptr.
    const Engine *endedEngine()
    {
        // running() reaps engines that have ended, so this call also records each one's ending.
        // Engines are checked in launch order.
        for (auto &engine : m_engines) {
            if (!engine->running())
                return engine.get();
        }
        return nullptr;
    }

    void stop()
    {
        // Reverse launch order: the service engines end before charon.
        for (auto it = m_engines.rbegin(); it != m_engines.rend(); ++it) {
            (*it)->stop();
            m_log.daemonLine("Engine " + (*it)->name() + " stopped");
        }
        m_engines.clear();
        if (m_natLoaded) {
            runToEnd({vpn::engines::kNft, "delete", "table", "ip", EngineConfigRenderer::kNatTable},
                     m_paths.engineLog);
            m_natLoaded = false;
        }
        // Empty means forwarding was already on or left unchanged, so nothing is written back.
        if (!m_forwardingBefore.empty()) {
            std::ofstream(kIpForward) << m_forwardingBefore;
            m_forwardingBefore.clear();
        }
        std::error_code error;
        for (const auto &hook : m_hooks)
            fs::remove(hook, error);
        m_hooks.clear();
        // The runtime folder goes only if start made it, but the IPsec clients' folder is removed
        // on every stop.
        if (m_folderMade)
            fs::remove_all(m_paths.runtimeFolder, error);
        fs::remove_all(m_paths.ipsecClients, error);
        m_folderMade = false;
    }

private:
    // charon first, then its connections and keys through swanctl.
    std::string startCharon(const fs::path &run)
    {
        // STRONGSWAN_CONF points charon at the settings rendered into the runtime folder.
        auto charon = std::make_unique<Engine>(
            "charon", std::vector<std::string>{vpn::engines::kCharon},
            std::vector<std::string>{"STRONGSWAN_CONF=" +
                                     (run / EngineConfigRenderer::kCharonSettings).string()});
        if (auto why = launch(std::move(charon)); !why.empty())
            return why;
        const fs::path vici = run / EngineConfigRenderer::kViciSocket;
        // The wait also ends when charon dies, and the second check tells a socket that appeared
        // apart from a charon that ended.
        if (!waitFor([&] { return fs::exists(vici) || !m_engines.back()->running(); }, 10000) ||
            !m_engines.back()->running())
            return "charon did not open its control socket";
        // The keys stay in the file: never on a command line.
        const int loaded = runToEnd({vpn::engines::kSwanctl, "--load-all", "--file",
                                     (run / EngineConfigRenderer::kSwanctlConf).string(), "--uri",
                                     "unix://" + vici.string()},
                                    m_paths.engineLog);
        if (loaded != 0)
            return "swanctl could not load the IPsec connections into charon";
        return {};
    }

    // The engine is kept even when it ends at start, so that stop reaps it and its process group.
    std::string launch(std::unique_ptr<Engine> engine)
    {
        if (!engine->start(m_paths.engineLog))
            return "cannot start " + engine->name();
        m_log.daemonLine("Engine " + engine->name() + " started (pid " +
                         std::to_string(engine->pid()) + ")");
        m_engines.push_back(std::move(engine));
        // An engine that refuses its configuration ends at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!m_engines.back()->running())
            return m_engines.back()->name() + " ended at start (" + m_engines.back()->ending() +
                   "); see " + m_paths.engineLog.string();
        return {};
    }

    // Copies the rendered ip-up and ip-down hooks to pppd's paths with mode 0755. Only hooks that
    // were copied are recorded, and only those are removed by stop.
    void installHooks()
    {
        const std::pair<const char *, fs::path> hooks[] = {
            {EngineConfigRenderer::kIpUpHook, m_paths.ipUpHook},
            {EngineConfigRenderer::kIpDownHook, m_paths.ipDownHook}};
        for (const auto &[name, target] : hooks) {
            std::error_code error;
            if (!fs::is_directory(target.parent_path(), error))
                continue; // no ppp package: there are no links to report anyway
            if (fs::copy_file(m_paths.runtimeFolder / name, target,
                              fs::copy_options::overwrite_existing, error)) {
                ::chmod(target.c_str(), 0755);
                m_hooks.push_back(target);
            } else {
                m_log.daemonLine("cannot install the link hook " + target.string());
            }
        }
    }

    // An unreadable switch or one already at "1" leaves nothing to restore. Example: "0" is saved
    // to ip_forward.before, then "1" is written, and stop writes "0" back. m_forwardingBefore is
    // set only when that write succeeds.
    void enableForwarding()
    {
        std::ifstream in(kIpForward);
        std::string before;
        if (!(in >> before) || before == "1")
            return;
        // Kept beside the engines' files too: should vpnd end without stopping, the
        // next start or stop puts it back.
        if (!vpn::writeFileAtomically((m_paths.runtimeFolder / kForwardingBefore).string(), before))
            return;
        if (std::ofstream(kIpForward) << "1")
            m_forwardingBefore = before;
    }

    // nft must be executable and must load the rendered rules with exit status 0, or NAT stays
    // unloaded.
    void loadNat(const fs::path &rules)
    {
        // Clients still reach the server itself without it; the log says why not more.
        if (!isExecutable(vpn::engines::kNft) ||
            runToEnd({vpn::engines::kNft, "-f", rules.string()}, m_paths.engineLog) != 0) {
            m_log.daemonLine("NAT for the client pools not set up: nft could not load " +
                             rules.string());
            return;
        }
        m_natLoaded = true;
    }

    const VpndPaths &m_paths;
    DaemonLog &m_log;
    // In launch order; charon, when started, comes first.
    std::vector<std::unique_ptr<Engine>> m_engines;
    std::vector<fs::path> m_hooks;
    std::string m_forwardingBefore;
    bool m_natLoaded = false;
    bool m_folderMade = false;
};

/// The first port the active services need that another program holds, said for
/// the administrator ("" when all are free). The distribution's own services of the
/// engines start by themselves once installed, and an engine of ours that cannot
/// bind its port would serve nobody.
std::vector<ServicePort> neededPorts(const EnginePlan &plan)
{
    // The IKE ports come first when IPsec is planned, then each service's ports in plan order.
    std::vector<ServicePort> needed;
    if (plan.ipsec)
        needed = {kIkePorts.begin(), kIkePorts.end()};
    for (const ServiceEngines *service : plan.services) {
        for (const ServicePort &port : service->ports())
            needed.push_back(port);
    }
    return needed;
}

// Runs before the fork, so no engine of ours listens yet. Example: a busy UDP 500 gives "UDP port
// 500 (IKE) is in use by another program; … systemctl disable --now strongswan-starter".
std::string takenPort(const EnginePlan &plan)
{
    for (const ServicePort &port : neededPorts(plan)) {
        if (listens(port)) {
            return portName(port) + " (" + port.what +
                   ") is in use by another program; vpnd runs the engines itself (on Debian: "
                   "systemctl disable --now " +
                   port.heldBy + ")";
        }
    }
    return {};
}

/// The machine's firewall front ends as they stand: ufw's rules and forwarding
/// policy, firewalld's open ports and masquerading. Each read only where installed.
FirewallState readFirewall()
{
    FirewallState state;
    constexpr const char *kUfw = "/usr/sbin/ufw";
    constexpr const char *kFirewallCmd = "/usr/bin/firewall-cmd";
    if (isExecutable(kUfw)) {
        state.ufwStatus = vpn::ProcessRunner::run(kUfw, {"status"}).output;
        std::ifstream defaults("/etc/default/ufw");
        for (std::string line; std::getline(defaults, line);) {
            if (line.starts_with("DEFAULT_FORWARD_POLICY=")) {
                // Keeps the text after the first '=' with its quotes removed, so
                // DEFAULT_FORWARD_POLICY="DROP" gives DROP. When several lines match, the last one
                // wins.
                state.ufwForwardPolicy = line.substr(line.find('=') + 1);
                std::erase(state.ufwForwardPolicy, '"');
            }
        }
    }
    // firewalld is queried only when its state output starts with "running".
    if (isExecutable(kFirewallCmd) &&
        vpn::ProcessRunner::run(kFirewallCmd, {"--state"}).output.starts_with("running")) {
        state.firewalldRunning = true;
        state.firewalldPorts = vpn::ProcessRunner::run(kFirewallCmd, {"--list-ports"}).output;
        // The masquerade query reports through its exit status: 0 means on.
        state.firewalldMasquerade =
            vpn::ProcessRunner::run(kFirewallCmd, {"--query-masquerade"}).exitStatus == 0;
    }
    return state;
}

/// What a vpnd that ended without stopping (killed, or the machine's power) left:
/// its runtime folder with the secrets, the pppd hooks, the NAT table and the
/// forwarding it turned on. Its engines went with it (they die with their parent).
/// Whether there was anything.
bool clearLeftovers(const VpndPaths &paths)
{
    std::error_code error;
    // The runtime folder is the sign of leftovers; without it nothing else is touched.
    if (!fs::exists(paths.runtimeFolder, error))
        return false;
    std::ifstream before(paths.runtimeFolder / kForwardingBefore);
    // Only "0" or "1" is written back to the switch; anything else in the saved file is ignored.
    if (std::string value; before >> value && (value == "0" || value == "1"))
        std::ofstream(kIpForward) << value;
    // Output goes to /dev/null, and a missing table is not an error here.
    if (isExecutable(vpn::engines::kNft))
        runToEnd({vpn::engines::kNft, "delete", "table", "ip", EngineConfigRenderer::kNatTable},
                 "/dev/null");
    for (const fs::path &hook : {paths.ipUpHook, paths.ipDownHook})
        fs::remove(hook, error);
    fs::remove_all(paths.runtimeFolder, error);
    fs::remove_all(paths.ipsecClients, error);
    return true;
}

// The daemon's life after the fork; returns its exit status.
int serve(const VpndPaths &paths, const InstalledConfiguration &installed, const EnginePlan &plan,
          DaemonLog &log, int toParent)
{
    ::setsid();
    // The signals are blocked so that they queue for sigtimedwait instead of taking their default
    // actions. SIGCHLD is in the set so that an ending engine wakes the loop.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&signals, signal);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    vpn::createFolders(paths.pidFile.parent_path(), 0755);
    // Acquired after setsid in the forked process, so the file names the daemon itself. A refusal
    // goes both to the log and to the starter.
    auto pidFile = PidFile::acquire(paths.pidFile);
    if (!pidFile) {
        log.daemonLine(logformat::serverRefused(pidFile.error()));
        vpn::vpnd::tellStarter(toParent, pidFile.error());
        return 1;
    }
    // Runs only once this process holds the pid file, so it never removes a live daemon's folder.
    if (clearLeftovers(paths))
        log.daemonLine("Removed what an earlier vpnd left when it ended without stopping");
    RunningServer server(paths, log);
    for (const auto &service : installed.server.services)
        log.daemonLine(logformat::serverStarting(service.id));
    if (const std::string why = server.start(plan); !why.empty()) {
        // Engines end before the starter hears the reason.
        server.stop();
        log.daemonLine(logformat::serverRefused(why));
        for (const auto &service : installed.server.services)
            log.daemonLine(logformat::serverStopped(service.id));
        vpn::vpnd::tellStarter(toParent, why);
        return 1;
    }
    log.daemonLine(logformat::listening());
    [[maybe_unused]] const int changed = ::chdir("/");
    vpn::vpnd::closeStandardStreams();
    // The starter hears "OK" only after every engine listens.
    vpn::vpnd::tellStarter(toParent, "OK");

    int status = 0;
    for (;;) {
        // The one-second timeout makes the loop notice an ended engine within about a second even
        // without a SIGCHLD.
        const timespec timeout{1, 0};
        siginfo_t info{};
        const int signal = sigtimedwait(&signals, &info, &timeout);
        if (signal == SIGTERM || signal == SIGINT)
            break;
        // Log rotation: the file moved away; go on in a new one at the log's path.
        if (signal == SIGHUP) {
            if (auto reopened = DaemonLog::open(paths.log)) {
                // Replaces the object that RunningServer also refers to, so both continue in the
                // new file.
                log = std::move(reopened.value());
                log.daemonLine("Log reopened");
            } else {
                log.daemonLine("Log not reopened: " + reopened.error());
            }
            continue;
        }
        // One engine gone leaves a server that half works: stop the rest too.
        if (const Engine *ended = server.endedEngine()) {
            log.daemonLine("Engine " + ended->name() + " ended by itself (" + ended->ending() +
                           "); stopping every engine");
            // An engine ending by itself makes the daemon exit with status 1.
            status = 1;
            break;
        }
    }
    server.stop();
    for (const auto &service : installed.server.services)
        log.daemonLine(logformat::serverStopped(service.id));
    return status;
}

} // namespace

// Every check happens before the fork, so a refusal reaches standard error directly.
int startDaemon(const VpndPaths &paths, const std::string &program, const std::string &systemRoot,
                bool checkOnly)
{
    auto log = DaemonLog::open(paths.log);
    if (!log) {
        std::fprintf(stderr, "vpnd: %s\n", log.error().c_str());
        return 1;
    }
    // Logs the reason, prints it escaped and returns 1. It is also handed to the fork helper for
    // failures there.
    auto refuse = [&](const std::string &reason) {
        log.value().daemonLine(logformat::serverRefused(reason));
        std::fprintf(stderr, "vpnd: %s\n", DaemonLog::escaped(reason).c_str());
        return 1;
    };
    if (::geteuid() != 0)
        return refuse("vpnd must run as root to start the VPN engines");
    auto installed =
        InstalledConfiguration::load(paths.remoteAccessSettings, paths.accounts, paths.chapSecrets);
    if (!installed)
        return refuse(installed.error());
    // A held pid file means a daemon runs; a stale file is not held and does not block.
    if (const auto running = PidFile::holder(paths.pidFile))
        return refuse("already running (pid " + std::to_string(*running) + ")");

    const ServerConfig &server = installed->server;
    // True when any service's engines use IPsec. A label with no engines counts as no IPsec.
    const bool ipsec = std::ranges::any_of(server.services, [](const ServiceConfig &service) {
        const ServiceEngines *engines = serviceEnginesFor(service.label);
        return engines && engines->ipsecUse() != IpsecUse::None;
    });
    // The keychain and kernel are probed only when IPsec is planned; otherwise the secret is empty
    // and the abilities are default.
    EngineInput input{
        server, installed->secrets, ipsec ? readSharedSecret(paths.keychain) : std::string(),
        ipsec ? KernelAbilities{vpn::kernelHasEsp(), vpn::hasTunDevice()} : KernelAbilities{}};
    // The certificate that names the server name, made or renewed here: the
    // administrator never handles one.
    for (const ServiceConfig &service : server.services) {
        const ServiceEngines *engines = serviceEnginesFor(service.label);
        if (!engines || !engines->usesServerCertificate())
            continue;
        // Every service that uses a certificate ensures and reads the same files under
        // paths.certificates, so the last read stands.
        const ServerCertificates certificates(paths.certificates);
        const auto made = certificates.ensure(service.serverName, std::time(nullptr));
        if (!made)
            return refuse(made.error());
        // A non-empty value describes what was made or renewed.
        if (!made->empty())
            log.value().daemonLine("Certificates: " + made.value());
        input.serverCertificate = certificates.read(certificates.serverCertificate());
        input.serverKey = certificates.read(certificates.serverKey());
    }
    auto plan =
        EngineConfigRenderer::plan(
            input, {paths.runtimeFolder.string(), program, systemRoot, paths.engineLog.string()});
    if (!plan)
        return refuse(plan.error());

    // charon and swanctl when IPsec is planned, then each service's programs.
    std::vector<const char *> needed;
    if (plan->ipsec)
        needed = {vpn::engines::kCharon, vpn::engines::kSwanctl};
    for (const ServiceEngines *service : plan->services) {
        for (const char *engine : service->programs())
            needed.push_back(engine);
    }
    for (const char *engine : needed) {
        if (!isExecutable(engine))
            return refuse(std::string("the VPN engine ") + engine + " is not installed");
    }
    if (plan->ipsec && charonRuns())
        return refuse("another charon runs already (pid file " +
                      std::string(vpn::engines::kCharonPidFile) +
                      "); vpnd runs its own (on Debian: systemctl disable --now "
                      "strongswan-starter)");
    if (const std::string taken = takenPort(plan.value()); !taken.empty())
        return refuse(taken);
    // Another front end's firewall is the administrator's: said, not changed. Only for
    // the real system, whose firewall it is, and once per start.
    if (systemRoot.empty() && !checkOnly) {
        for (const std::string &advice : firewallAdvice(readFirewall(), neededPorts(plan.value())))
            log.value().daemonLine(advice);
    }
    // Reached only after every check has passed.
    if (checkOnly) {
        std::puts("vpnd: the server can start");
        return 0;
    }

    // The forked process sets umask 077, so every file the daemon creates afterwards is closed to
    // others. serve's return value becomes its exit status.
    return vpn::vpnd::startDaemon(
        "vpnd",
        [&](int channel) {
            ::umask(077);
            return serve(paths, installed.value(), plan.value(), log.value(), channel);
        },
        refuse);
}

// Returns 0 when nothing runs. Returns 1 when the signal cannot be sent or the daemon still holds
// the pid file after 30 seconds.
int stopDaemon(const VpndPaths &paths)
{
    const auto pid = PidFile::holder(paths.pidFile);
    if (!pid) {
        if (!clearLeftovers(paths)) {
            std::puts("vpnd is not running");
            return 0;
        }
        // Its pid file too, which nobody holds any more.
        std::error_code error;
        // Checked again: a daemon started meanwhile may now hold the file.
        if (!PidFile::holder(paths.pidFile))
            fs::remove(paths.pidFile, error);
        std::puts("vpnd is not running; removed what it left when it ended without stopping");
        return 0;
    }
    if (::kill(*pid, SIGTERM) != 0) {
        std::fprintf(stderr, "vpnd: cannot stop pid %d: %s\n", *pid, std::strerror(errno));
        return 1;
    }
    // Each engine gets a few seconds before it is killed.
    if (!waitFor([&] { return !PidFile::holder(paths.pidFile); }, 30000)) {
        std::fprintf(stderr, "vpnd: pid %d did not stop\n", *pid);
        return 1;
    }
    return 0;
}

// Always returns 0. The pid file is removed only when leftovers were found.
int cleanUpAfterDaemon(const VpndPaths &paths)
{
    if (const auto pid = PidFile::holder(paths.pidFile)) {
        std::printf("vpnd is running (pid %d); nothing to clean up\n", *pid);
        return 0;
    }
    if (clearLeftovers(paths)) {
        std::error_code error;
        fs::remove(paths.pidFile, error);
        std::puts("removed what a vpnd that ended without stopping left");
    }
    return 0;
}

// The daemon's loop reopens the log on SIGHUP.
int reopenDaemonLog(const VpndPaths &paths)
{
    const auto pid = PidFile::holder(paths.pidFile);
    if (!pid) {
        std::puts("vpnd is not running");
        return 1;
    }
    if (::kill(*pid, SIGHUP) != 0) {
        std::fprintf(stderr, "vpnd: cannot signal pid %d: %s\n", *pid, std::strerror(errno));
        return 1;
    }
    return 0;
}

int daemonStatus(const VpndPaths &paths)
{
    if (const auto pid = PidFile::holder(paths.pidFile)) {
        std::printf("vpnd is running (pid %d)\n", *pid);
        return 0;
    }
    std::puts("vpnd is not running");
    // The init scripts' code for a program that is not running.
    return 3;
}

} // namespace vpn::vpnd

#include "Daemon.h"

#include "AtomicFile.h"
#include "DaemonLog.h"
#include "DaemonStart.h"
#include "InstalledConfiguration.h"
#include "LogFormat.h"
#include "PidFile.h"
#include "Spool.h"
#include "VpnServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vpn::simulator {

namespace {

void serveSpool(VpnServer &server, const std::filesystem::path &folder)
{
    for (const auto &requestPath : spool::pending(folder)) {
        const auto text = vpn::readRegularFile(requestPath);
        std::error_code error;
        std::filesystem::remove(requestPath, error);
        if (!text)
            continue;
        const auto request = spool::decodeRequest(*text);
        const Reply reply = request ? server.handle(*request) : Reply{false, "garbled request"};
        vpn::writeFileAtomically(spool::replyPathFor(requestPath), spool::encode(reply), 0600);
    }
    // Replies whose client gave up waiting would otherwise pile up.
    const auto oldest = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code entryError;
        if (entry.path().extension() == ".reply" && entry.last_write_time(entryError) < oldest &&
            !entryError)
            std::filesystem::remove(entry.path(), entryError);
    }
}

// The daemon's life after the fork; returns its exit status. Everything it owns,
// the pid file first, is released when it returns.
int serve(const SimulatorPaths &paths, ServerConfig config, DaemonLog &log, int toParent)
{
    ::setsid();
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
        sigaddset(&signals, signal);
    // Blocked and taken with sigtimedwait: no handler runs in the middle of a write.
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    auto fail = [&](const std::string &reason) {
        log.daemonLine(logformat::serverRefused(reason));
        vpn::vpnd::tellStarter(toParent, reason);
        return 1;
    };
    auto pidFile = PidFile::acquire(paths.pidFile);
    if (!pidFile)
        return fail(pidFile.error());
    VpnServer server(std::move(config), paths.chapSecrets, paths.clientTable, log);
    if (!server.start())
        return fail("cannot write the client table " + paths.clientTable.string());

    // Keeps no mount busy; failing only leaves the starting folder in use.
    [[maybe_unused]] const int changed = ::chdir("/");
    ::umask(022);
    vpn::vpnd::closeStandardStreams();
    vpn::vpnd::tellStarter(toParent, "OK");

    for (;;) {
        const timespec timeout{1, 0};
        siginfo_t info{};
        const int signal = sigtimedwait(&signals, &info, &timeout);
        if (signal == SIGTERM || signal == SIGINT)
            break;
        // SIGUSR1 says a request waits; the timeout is the safety net for a signal
        // that a client could not send.
        serveSpool(server, paths.spool);
    }
    server.stop();
    return 0;
}

} // namespace

Checked<ServerConfig> loadConfiguration(const SimulatorPaths &paths)
{
    auto installed =
        InstalledConfiguration::load(paths.remoteAccessSettings, paths.accounts, paths.chapSecrets);
    if (!installed)
        return Checked<ServerConfig>::failure(installed.error());
    return std::move(installed.value().server);
}

int startDaemon(const SimulatorPaths &paths)
{
    auto log = DaemonLog::open(paths.log);
    if (!log) {
        std::fprintf(stderr, "vpnd-simulator: %s\n", log.error().c_str());
        return 1;
    }
    auto refuse = [&](const std::string &reason) {
        log.value().daemonLine(logformat::serverRefused(reason));
        std::fprintf(stderr, "vpnd-simulator: %s\n", DaemonLog::escaped(reason).c_str());
        return 1;
    };

    auto config = loadConfiguration(paths);
    if (!config)
        return refuse(config.error());
    if (const auto running = PidFile::holder(paths.pidFile))
        return refuse("already running (pid " + std::to_string(*running) + ")");

    // The spool carries passwords on their way to the daemon.
    if (!vpn::createFolders(paths.runFolder, 0755) || !vpn::createFolders(paths.spool, 0700) ||
        ::chmod(paths.spool.c_str(), 0700) != 0)
        return refuse("cannot set up the folder " + paths.spool.string());

    return vpn::vpnd::startDaemon(
        "vpnd-simulator",
        [&](int channel) { return serve(paths, std::move(config.value()), log.value(), channel); },
        refuse);
}

} // namespace vpn::simulator

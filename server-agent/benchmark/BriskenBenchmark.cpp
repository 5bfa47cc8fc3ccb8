// Measures the agent's two hot paths (not a test; run by hand on a release build):
//
//  menu   the connection submenu's rebuild with a 200 MB log in the daemon's formats
//         and 128 active connections (the server's session limit), against the plain
//         reading that splits the whole log once per connection; both must give the
//         same lines.
//  tick   the one-second status tick (process check and connection count) with the
//         daemon simulator serving 20 clients, in CPU time of the agent and its
//         children.
//
// Usage: brisken-benchmark [menu|tick|all] [--log-mb N] [--work DIR]
#include "ActiveRoutes.h"
#include "ConnectionLineText.h"
#include "DisplayText.h"
#include "NaiveConnectionLog.h"
#include "PlistValue.h"
#include "PropertyList.h"
#include "ServerAgent.h"
#include "ServerFiles.h"
#include "UserDefaults.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Uses the steady clock, so changes to the wall clock during a run cannot skew a timing; the
// result keeps fractions of a millisecond.
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A routing table whose listing is whatever text was stored in `listing`, so the menu benchmark
// needs no real routes or programs.
class ListingRoutes : public vpn::RoutingTable
{
public:
    std::string numericListing() const override { return listing; }
    std::string listing;
};

// The header and the en0 default route hold neither "ppp" nor "ipsec", so activeRoutesText drops
// them. Each client gets its own line with interface ppp<i>, so the active addresses come back in
// the order of `clients`.
std::string routeListing(const std::vector<std::string> &clients)
{
    std::string text = "Routing tables\n\nInternet:\n"
                       "Destination        Gateway            Flags        Refs      Use   Netif\n"
                       "default            192.168.1.1        UGSc           12      300     en0\n";
    for (size_t i = 0; i < clients.size(); ++i)
        text += "default            " + clients[i] + "           UGScI    1   0   ppp" +
                std::to_string(i) + "\n";
    return text;
}

// Maps a running second count onto a clock time within one day: second 3725 gives 01:02:05. Hours
// wrap at 24, so stamps repeat every 86400 seconds. The tab ends the daemon's date field.
std::string stamp(int second)
{
    char text[64];
    std::snprintf(text, sizeof text, "2026-03-14 %02d:%02d:%02d CET\t", (second / 3600) % 24,
                  (second / 60) % 60, second % 60);
    return text;
}
// Same clock fields as stamp, in the PPP daemon's own date layout, ending in " : ".
std::string pppStamp(int second)
{
    char text[64];
    std::snprintf(text, sizeof text, "Sat Mar 14 %02d:%02d:%02d 2026 : ", (second / 3600) % 24,
                  (second / 60) % 60, second % 60);
    return text;
}

/// One connection's lines in the daemon's and the PPP daemon's formats, with the
/// verbose lines between them that months of logging are mostly made of.
std::string connectionLines(int second, const std::string &address, const std::string &user,
                            bool pptp, bool hangUp)
{
    std::string text;
    text += stamp(second) + "Incoming call... Address given to client = " + address + "\n";
    text += pppStamp(second) + "pppd 2.4.2 (Apple version 596) started by root, uid 0\n";
    text += pppStamp(second) + "using channel " + std::to_string(second % 997) + "\n";
    text += pppStamp(second) + "Using interface ppp" + std::to_string(second % 128) + "\n";
    text += pppStamp(second) + "Connect: ppp0 <--> socket[34:18]\n";
    text += pppStamp(second) + "CHAP peer authentication succeeded for " + user + "\n";
    text += pppStamp(second) + "MPPE 128-bit stateless compression enabled\n";
    text += pppStamp(second) + "local  IP address 192.168.1.1\n";
    text += pppStamp(second) + "remote IP address " + address + "\n";
    text += pppStamp(second) + (pptp ? "PPTP" : "L2TP") + " connection established.\n";
    // Only the long-gone clients get the hang-up line, stamped 600 seconds later; active
    // connections never get one.
    if (hangUp)
        text += stamp(second + 600) + "   --> Client with address = " + address + " has hungup\n";
    return text;
}

/// Writes the log; the active connections' anchors fall in its last `tailMb`.
void writeLog(const fs::path &path, size_t totalMb, size_t tailMb,
              const std::vector<std::string> &active)
{
    // Truncates, so the second pass of benchmarkMenu replaces the first pass's log instead of
    // growing it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The first chunk starts with the two header lines.
    std::string chunk = "#Start-Date: 2026-01-01 00:00:00 CET\n#Fields: date time s-comment\n";
    // Sizes are in MiB: 200 becomes 209715200 bytes.
    const size_t total = totalMb << 20;
    // When tailMb equals totalMb this is 0, and the anchors are spread over the whole log.
    const size_t tailStart = total - (tailMb << 20);
    size_t written = 0;
    int second = 0;
    size_t nextActive = 0;
    // Spreads the anchors evenly over the tail, leaving a gap after the last one: a 10 MiB tail
    // and 128 addresses give 10485760 / 129 = 81284 bytes.
    const size_t activeGap = (tailMb << 20) / (active.size() + 1);
    while (written + chunk.size() < total) {
        // `written` only grows when a chunk of over 1 MiB is flushed. Right after each flush,
        // several anchors can therefore satisfy this test and follow one another.
        if (written >= tailStart && nextActive < active.size() &&
            written >= tailStart + nextActive * activeGap) {
            chunk +=
                connectionLines(second, active[nextActive], "user" + std::to_string(nextActive),
                                nextActive % 3 == 0, false);
            ++nextActive;
        } else {
            // Earlier clients, long gone, from a pool of addresses of their own.
            const int client = second % 200;
            chunk += connectionLines(second,
                                     "10.1." + std::to_string(client / 100) + "." +
                                         std::to_string(client % 100 + 2),
                                     "old" + std::to_string(client), client % 2, true);
        }
        ++second;
        // Flushes once the chunk passes 1 MiB, keeping memory bounded for a log of hundreds of
        // MiB.
        if (chunk.size() > (1 << 20)) {
            out << chunk;
            written += chunk.size();
            chunk.clear();
        }
    }
    // Anchors the size limit left unplaced go at the very end, so all of `active` appears in the
    // log. The comma operator keeps both steps in the loop body.
    while (nextActive < active.size())
        chunk += connectionLines(second++, active[nextActive], "user" + std::to_string(nextActive),
                                 false, false),
            ++nextActive;
    // The final chunk is written unconditionally, so the file may run past `total` by part of a
    // chunk.
    out << chunk;
}

// Runs two passes over a sandboxed agent: first with the anchors in the last 10 MiB, then with
// them spread over the whole log. The timed fast path is checked against the plain reading, and
// the function returns 1 on the first difference.
int benchmarkMenu(const fs::path &work, size_t logMb)
{
    std::vector<std::string> active;
    // The active clients' addresses are all of one length, so that none finds
    // another's line by the substring rule and each anchor is its own.
    for (int i = 0; i < 128; ++i)
        active.push_back("10.0.1." + std::to_string(100 + i));

    vpn::MemoryUserDefaults defaults;
    ListingRoutes routes;
    routes.listing = routeListing(active);
    brisken::AgentServices services;
    // The agent's paths are mapped under work/root, so kLogFile resolves to a file inside the
    // sandbox.
    services.paths = vpn::SystemPaths((work / "root").string());
    services.defaults = &defaults;
    services.routes = &routes;
    brisken::ServerAgent agent(services);
    const std::string logPath = services.paths.map(brisken::ServerAgent::kLogFile);
    // The log's folder must exist before writeLog opens the file.
    fs::create_directories(fs::path(logPath).parent_path());

    for (const size_t tailMb : {size_t(10), logMb}) {
        std::printf("log of %zu MB, 128 active connections, anchors in the last %zu MB\n", logMb,
                    tailMb);
        const auto writing = Clock::now();
        writeLog(logPath, logMb, tailMb, active);
        std::printf("  written in %.0f ms (%ju bytes)\n", millisecondsSince(writing),
                    static_cast<uintmax_t>(fs::file_size(logPath)));

        std::vector<double> ours;
        std::vector<std::string> fastLines;
        // Takes 21 runs and sorts them, so ours[10] is the median. The first run, with cold
        // caches, tends to end up as the worst.
        for (int run = 0; run < 21; ++run) {
            const auto start = Clock::now();
            fastLines = agent.activeConnectionLines();
            ours.push_back(millisecondsSince(start));
        }
        std::sort(ours.begin(), ours.end());

        // Times a single run only: the plain reading rereads and splits the entire log for each of
        // the 128 addresses.
        const auto naiveStart = Clock::now();
        std::vector<std::string> naiveLines;
        // Derives the addresses from the same listing through the same two functions the agent
        // uses, so both readings cover the same addresses.
        for (const std::string &address :
             brisken::activeAddresses(brisken::activeRoutesText(routes.numericListing()))) {
            const auto r = brisken::reference::naiveRecord(logPath, address);
            naiveLines.push_back(brisken::connectionLineForDisplay(r));
        }
        const double naive = millisecondsSince(naiveStart);

        // Vector equality requires the same count, the same order and identical strings.
        const bool same = naiveLines == fastLines;
        std::printf("  ours:  median %.2f ms, best %.2f ms, worst %.2f ms (21 runs)\n", ours[10],
                    ours.front(), ours.back());
        std::printf("  naive: %.0f ms (one run)\n", naive);
        std::printf("  ratio: %.0f times faster; menu lines identical: %s\n", naive / ours[10],
                    same ? "yes" : "NO");
        std::printf("  first line: %s\n  last line:  %s\n",
                    fastLines.empty() ? "" : fastLines.front().c_str(),
                    fastLines.empty() ? "" : fastLines.back().c_str());
        // A mismatch returns at once and skips the remaining pass.
        if (!same)
            return 1;
    }
    return 0;
}

// Builds a sandbox from the fixture settings with 20 accounts and starts the daemon simulator
// through the shell. It connects 20 clients, then measures 300 status ticks through the real
// process list and routing table.
int benchmarkTick(const fs::path &work, const fs::path &fixtures)
{
    const fs::path root = work / "tick-root";
    const vpn::SystemPaths paths(root.string());
    // The result is tested and dereferenced like an optional, so an unreadable or unparsable
    // fixture ends the benchmark with status 1.
    auto settings = vpn::PropertyList::readFile(
        fixtures / "vpnd/peel_blog_2012_com.apple.RemoteAccessServers.plist");
    if (!settings) {
        std::fprintf(stderr, "cannot read the fixture settings under %s\n", fixtures.c_str());
        return 1;
    }
    vpn::PlistValue::Array accounts;
    std::string secrets;
    // Accounts user0 to user19 with password pw-userN are written twice: once as a users property
    // list and once as chap-secrets lines such as "user0" * "pw-user0" *.
    for (int i = 0; i < 20; ++i) {
        const std::string user = "user" + std::to_string(i);
        accounts.push_back(vpn::PlistValue::Dictionary{{"User", user}, {"Password", "pw-" + user}});
        secrets += "\"" + user + "\" * \"pw-" + user + "\" * \n";
    }
    const fs::path settingsPath = paths.map(vpn::kRemoteAccessFile);
    fs::create_directories(fs::path(settingsPath).parent_path());
    fs::create_directories(fs::path(paths.map(vpn::kUsersFile)).parent_path());
    vpn::PropertyList::writeFile(settingsPath, *settings, vpn::PropertyList::Format::Xml);
    vpn::PropertyList::writeFile(paths.map(vpn::kUsersFile), accounts,
                                 vpn::PropertyList::Format::Xml);
    // The temporary stream writes the secrets and closes at the end of this statement, before the
    // simulator reads them.
    std::ofstream(paths.map(vpn::kChapSecretsFile)) << secrets;

    const std::string simulator = vpn::SystemPaths::executableDir() + "/vpnd-simulator";
    // The root is single-quoted so the shell keeps a path with spaces as one argument.
    const std::string rootArg = " --system-root '" + root.string() + "'";
    if (std::system(("'" + simulator + "'" + rootArg).c_str()) != 0) {
        std::fprintf(stderr, "cannot start %s\n", simulator.c_str());
        return 1;
    }
    for (int i = 0; i < 20; ++i) {
        const std::string user = "user" + std::to_string(i);
        // The password goes in on standard input and the simulator's output is discarded. A failed
        // connection is reported but does not stop the benchmark.
        const std::string command = "echo pw-" + user + " | '" + simulator + "'" + rootArg +
                                    " --connect " + user + " > /dev/null";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "cannot connect %s\n", user.c_str());
    }

    vpn::MemoryUserDefaults defaults;
    // Unlike the menu benchmark, the tick goes through the real process list and routing table,
    // mapped to the sandbox paths.
    auto processes = vpn::createProcessList(paths);
    auto routes = vpn::createRoutingTable(paths, vpn::SystemPaths::executableDir());
    brisken::AgentServices services;
    services.paths = paths;
    services.defaults = &defaults;
    services.processes = processes.get();
    services.routes = routes.get();
    brisken::ServerAgent agent(services);

    // Adds user and system time of this process and of its children. RUSAGE_CHILDREN counts only
    // children that have ended and been waited for, so programs a tick starts count once they
    // finish.
    const auto cpuNow = [] {
        rusage self{};
        rusage children{};
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_CHILDREN, &children);
        const auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
        return ms(self.ru_utime) + ms(self.ru_stime) + ms(children.ru_utime) +
               ms(children.ru_stime);
    };
    constexpr int kTicks = 300;
    const double before = cpuNow();
    const auto wall = Clock::now();
    for (int i = 0; i < kTicks; ++i)
        agent.setControlVPN();
    // Average CPU milliseconds per tick, out of 300 ticks.
    const double cpu = (cpuNow() - before) / kTicks;
    std::printf("status tick, daemon simulator with 20 clients: %.3f ms CPU per tick "
                "(agent and children), %.3f ms wall; title \"%s\"\n",
                cpu, millisecondsSince(wall) / kTicks, agent.statusItem.title().c_str());

    // The whole machine's process list, as the agent reads it outside a sandbox.
    vpn::ProcProcessList machine;
    // The name matches nothing, so each call has to read every process's name.
    const double procBefore = cpuNow();
    for (int i = 0; i < kTicks; ++i)
        machine.hasProcessNameContaining("no-such-process-name");
    std::printf("reading every process name from /proc: %.3f ms CPU per tick\n",
                (cpuNow() - procBefore) / kTicks);

    // Failure to stop the simulator is reported but leaves the status at 0.
    if (std::system(("'" + simulator + "'" + rootArg + " --stop").c_str()) != 0)
        std::fprintf(stderr, "cannot stop the simulator\n");
    return 0;
}

} // namespace

// Exits with 2 on an unknown word or a log under 20 MiB. Otherwise it returns the OR of the chosen
// benchmarks' statuses.
int main(int argc, char **argv)
{
    std::string what = "all";
    size_t logMb = 200;
    fs::path work;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--log-mb" && i + 1 < argc)
            logMb = std::stoul(argv[++i]);
        else if (arg == "--work" && i + 1 < argc)
            work = argv[++i];
        else if (arg == "menu" || arg == "tick" || arg == "all")
            what = arg;
        else {
            std::fprintf(stderr,
                         "usage: brisken-benchmark [menu|tick|all] [--log-mb N] [--work DIR]\n");
            return 2;
        }
    }
    // Keeps the first pass's 10 MiB tail at no more than half of the log.
    if (logMb < 20) {
        std::fprintf(stderr, "brisken-benchmark: the log must be at least 20 MB\n");
        return 2;
    }
    // Without --work, a fresh temporary folder is made and then removed at the end; a folder given
    // with --work is left in place.
    const bool ownWork = work.empty();
    if (ownWork) {
        std::string pattern = (fs::temp_directory_path() / "brisken-benchmark-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in `pattern` in place and creates the folder.
        work = ::mkdtemp(pattern.data());
    }
    int status = 0;
    if (what == "menu" || what == "all")
        status |= benchmarkMenu(work, logMb);
    if (what == "tick" || what == "all")
        status |= benchmarkTick(work, BRISKEN_FIXTURES_DIR);
    if (ownWork)
        fs::remove_all(work);
    return status;
}

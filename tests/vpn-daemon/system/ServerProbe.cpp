/*
 * Reads what a VPN server has left on the private system, the way its administrator would check
 * it. processNames reads the stat line in each process folder; serverProcesses keeps the names
 * that equal one of five fixed daemon names; serverLeftovers adds those processes to runtime and
 * pid files, pppd hook files, the nftables NAT table and the IPv4 forwarding switch. daemonLog
 * reads the daemon's log whole, and linesOutOfFormat returns each line that matches none of the
 * header, daemon or pppd patterns. No state is kept between calls: each one reads the system
 * afresh.
 */
#include "ServerProbe.h"

#include "EngineConfigRenderer.h"
#include "ProcessHelpers.h"
#include "ProcessTexts.h"
#include "VpnEngines.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace systemtest {

namespace fs = std::filesystem;

namespace {

constexpr const char *kServerProcesses[] = {"vpnd", "charon", "xl2tpd", "pptpd", "pppd"};

} // namespace

std::multiset<std::string> processNames()
{
    std::multiset<std::string> names;
    for (const fs::path &folder : testsupport::processFolders()) {
        // "pid (comm) state ...": the name may hold blanks and parentheses.
        std::ifstream in(folder / "stat");
        std::string stat;
        std::getline(in, stat);
        // The first '(' and the last ')' keep a name with parentheses whole: in "12 (a) b) S 1",
        // open is 3 and close is 8, so the name is "a) b" and stat[10] is the state 'S'.
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        // This skips a folder whose stat was empty or could not be read, for example a process
        // that ended meanwhile, and a line too short to reach the state letter two places after
        // ')'.
        if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size())
            continue;
        // State 'Z' is a zombie. It has ended but has not been collected, so it is not counted as
        // live.
        if (stat[close + 2] == 'Z')
            continue;
        names.insert(stat.substr(open + 1, close - open - 1));
    }
    return names;
}

std::multiset<std::string> serverProcesses()
{
    std::multiset<std::string> found;
    for (const std::string &name : processNames()) {
        // A multiset keeps duplicates, so two pppd processes are counted twice.
        for (const char *server : kServerProcesses) {
            if (name == server)
                found.insert(name);
        }
    }
    return found;
}

std::vector<std::string> serverLeftovers()
{
    std::vector<std::string> left;
    for (const std::string &name : serverProcesses())
        left.push_back("process " + name);
    const std::string hooks[] = {std::string(vpn::engines::kIpUpFolder) + "/vpnd",
                                 std::string(vpn::engines::kIpDownFolder) + "/vpnd"};
    for (const std::string &path : {std::string("/run/vpnd"), std::string("/run/vpnd.pid"),
                                    std::string(vpn::engines::kCharonPidFile),
                                    std::string("/run/charon.ctl"), hooks[0], hooks[1]}) {
        std::error_code error;
        // symlink_status also counts a dangling symlink as left. A path whose status cannot be
        // read gives an unknown status, which exists() reads as absent.
        if (fs::exists(fs::symlink_status(path, error)))
            left.push_back("file " + path);
    }
    const auto table = simtest::runProgram(
        {vpn::engines::kNft, "list", "table", "ip", vpn::vpnd::EngineConfigRenderer::kNatTable});
    // nft lists a missing table with a non-zero exit, and any other failure is also taken as no
    // table.
    if (table.exitCode == 0)
        left.push_back("nftables table ip " +
                       std::string(vpn::vpnd::EngineConfigRenderer::kNatTable));
    // If the file cannot be read, the extraction fails and nothing is reported.
    std::ifstream forwarding("/proc/sys/net/ipv4/ip_forward");
    std::string value;
    // A new network namespace starts without forwarding.
    if (forwarding >> value && value != "0")
        left.push_back("IPv4 forwarding on");
    return left;
}

std::string daemonLog()
{
    std::ifstream in("/var/log/ppp/vpnd.log", std::ios::binary);
    // Binary mode and whole-stream iterators return the bytes exactly as written. A missing log
    // gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> linesOutOfFormat(const std::string &log)
{
    // The two raw pieces join into one pattern, "start-date line | fields line". It matches either
    // header wherever it appears in the log.
    static const std::regex header(R"(#Start-Date: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \S+|)"
                                   R"(#Fields: date time s-comment)");
    // After the stamp and zone comes a tab, then text whose first character is not blank.
    static const std::regex daemonLine(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \S+\t\S.*)");
    // pppd's lines, from the link hooks: "Sat Dec  3 09:05:00 2011 : text".
    static const std::regex pppLine(
        R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d \d{4} : .+)");
    std::vector<std::string> wrong;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        // A line is wrong only if it fails all three patterns. An empty line in the middle of the
        // log is therefore listed.
        if (!std::regex_match(line, header) && !std::regex_match(line, daemonLine) &&
            !std::regex_match(line, pppLine))
            wrong.push_back(line);
    }
    return wrong;
}

} // namespace systemtest

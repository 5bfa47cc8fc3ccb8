#pragma once

#include <set>
#include <string>
#include <vector>

/// What the VPN server left on the (private) system, as its administrator would
/// look: the processes, the listening ports, the files and the kernel's settings.
namespace systemtest {

/// The names of the live processes (zombies not counted).
std::multiset<std::string> processNames();

/// The live engines and daemons among them: vpnd, charon, xl2tpd, pptpd, pppd.
std::multiset<std::string> serverProcesses();

/// Everything a running server sets up that is still there: engine processes,
/// the runtime folder, pid files, pppd hooks, the NAT table, forwarding. Empty
/// when nothing is left.
std::vector<std::string> serverLeftovers();

/// The daemon's log, and the lines of it that are not in its format
/// ("YYYY-MM-DD HH:MM:SS ZONE<TAB>text", after the two header lines).
std::string daemonLog();
std::vector<std::string> linesOutOfFormat(const std::string &log);

} // namespace systemtest

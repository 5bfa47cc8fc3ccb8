/*
 * Reads what ufw and firewalld report and writes log advice for the ports the services need and
 * for the forwarding of client traffic. firewallAdvice handles each front end on its own: it
 * collects the needed ports that front end does not allow, joins them into one message with the
 * commands that would open them, and adds a separate line when forwarded or masqueraded traffic
 * would be dropped. The helpers parse `ufw status` lines and the firewalld port list, and they
 * only read the text, never changing the firewall.
 */
#include "FirewallAdvice.h"

#include <algorithm>
#include <sstream>

namespace vpn::vpnd {

namespace {

std::string portText(const ServicePort &port)
{
    // For example, port 500 over UDP gives "500/udp", the same form ufw and firewalld use.
    return std::to_string(port.number) + (port.tcp ? "/tcp" : "/udp");
}

// ufw lists a rule as "500/udp    ALLOW    Anywhere" (also "(v6)" lines, and ranges
// or lists such as "500,4500/udp"); a port counts as open when a line allows it.
bool ufwAllows(const std::string &status, const ServicePort &port)
{
    std::istringstream lines(status);
    const std::string wanted = std::to_string(port.number);
    const std::string protocol = port.tcp ? "tcp" : "udp";
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string target;
        std::string action;
        // Only the first two words are read; a line such as "500/udp (v6) ALLOW Anywhere" has
        // "(v6)" as its action and is passed over, while the header "To Action From" fails the
        // ALLOW test.
        words >> target >> action;
        if (action != "ALLOW")
            continue;
        const auto slash = target.find('/');
        const std::string ports = target.substr(0, slash);
        // A target without "/" stands for both protocols and so is checked against either.
        if (slash != std::string::npos && target.substr(slash + 1) != protocol)
            continue;
        std::istringstream list(ports);
        for (std::string item; std::getline(list, item, ',');) {
            const auto colon = item.find(':');
            // A single port must match as text; a range "1000:2000" covers the port when it lies
            // between its ends, and the "0" prefix makes an empty end read as 0.
            if (colon == std::string::npos ? item == wanted
                                           : std::stoul("0" + item.substr(0, colon)) <= port.number &&
                                                 port.number <= std::stoul("0" + item.substr(colon + 1)))
                return true;
        }
    }
    return false;
}

bool firewalldOpens(const std::string &ports, const ServicePort &port)
{
    std::istringstream words(ports);
    // A port counts only when it appears as its own word, such as "4500/udp".
    for (std::string word; words >> word;) {
        if (word == portText(port))
            return true;
    }
    return false;
}

std::string joined(const std::vector<std::string> &items, const std::string &between)
{
    std::string text;
    for (const std::string &item : items)
        text += (text.empty() ? "" : between) + item;
    return text;
}

} // namespace

std::vector<std::string> firewallAdvice(const FirewallState &state,
                                        const std::vector<ServicePort> &needed)
{
    std::vector<std::string> advice;
    // ufw is only advised on when its status says it is active; an empty status means there is no
    // ufw and yields nothing.
    if (state.ufwStatus.find("Status: active") != std::string::npos) {
        std::vector<std::string> closed;
        for (const ServicePort &port : needed) {
            if (!ufwAllows(state.ufwStatus, port))
                closed.push_back(portText(port));
        }
        if (!closed.empty()) {
            std::vector<std::string> commands;
            for (const std::string &port : closed)
                commands.push_back("ufw allow " + port);
            advice.push_back("ufw is active and does not allow " + joined(closed, ", ") +
                             ": clients cannot reach the server. Open them with: " +
                             joined(commands, "; "));
        }
        // Anything other than exactly "ACCEPT", including an empty policy, is reported as dropping
        // forwarded traffic.
        if (state.ufwForwardPolicy != "ACCEPT")
            advice.push_back("ufw is active and drops forwarded traffic (DEFAULT_FORWARD_POLICY=\"" +
                             state.ufwForwardPolicy +
                             "\"): clients reach only this machine. Let them through with: ufw "
                             "default allow routed");
    }
    if (state.firewalldRunning) {
        std::vector<std::string> closed;
        for (const ServicePort &port : needed) {
            if (!firewalldOpens(state.firewalldPorts, port))
                closed.push_back(portText(port));
        }
        if (!closed.empty()) {
            // All missing ports go into one permanent command, for example "firewall-cmd
            // --permanent --add-port=500/udp --add-port=4500/udp", followed by a reload so they
            // also take effect now.
            std::string command = "firewall-cmd --permanent";
            for (const std::string &port : closed)
                command += " --add-port=" + port;
            advice.push_back("firewalld runs and does not open " + joined(closed, ", ") +
                             ": clients cannot reach the server. Open them with: " + command +
                             " && firewall-cmd --reload");
        }
        if (!state.firewalldMasquerade)
            advice.push_back("firewalld runs without masquerading in its default zone: clients "
                             "reach only this machine. Let them through with: firewall-cmd "
                             "--permanent --add-masquerade && firewall-cmd --reload");
    }
    return advice;
}

} // namespace vpn::vpnd

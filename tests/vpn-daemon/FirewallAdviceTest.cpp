// What vpnd says of an active ufw or firewalld that would keep clients out.
#include "FirewallAdvice.h"

#include <gtest/gtest.h>

namespace {

using vpn::vpnd::firewallAdvice;
using vpn::vpnd::FirewallState;
using vpn::vpnd::ServicePort;

// Checks firewallAdvice against ufw and firewalld states for the IKE ports 500 and 4500 over UDP
// and PPTP's 1723 over TCP. A FirewallState carries ufw's status text and forward policy, or
// firewalld's running flag, open ports and masquerading. The advice has one sentence per problem,
// each with the commands that solve it, and an empty list means nothing is in the way. In kNeeded
// the first field marks TCP, as the advice texts show.
const std::vector<ServicePort> kNeeded{
    {false, 500, "IKE", ""}, {false, 4500, "IKE", ""}, {true, 1723, "PPTP", ""}};

// Prepends the header lines of ufw's status output to the given rule rows.
std::string ufw(const std::string &rules)
{
    return "Status: active\n\nTo                         Action      From\n"
           "--                         ------      ----\n" +
           rules;
}

TEST(FirewallAdvice, NamesWhatIsClosedWithTheCommandThatOpensIt)
{
    struct Case
    {
        const char *what;
        FirewallState state;
        std::vector<std::string> said;
    };
    // What counts as open: a comma list of ports, a colon range such as 400:4600 covering 500 and
    // 4500, and a port without a protocol covering 1723/tcp. An ALLOW for the wrong protocol or a
    // DENY leaves the port closed. Closed ports are named in kNeeded's order, and a DROP forward
    // policy or missing masquerading adds a second sentence.
    const Case cases[] = {
        {"no front end", {}, {}},
        {"ufw inactive", {"Status: inactive\n", "DROP"}, {}},
        {"ufw allows all, forwards",
         {ufw("500,4500/udp               ALLOW       Anywhere\n"
              "1723/tcp                   ALLOW       Anywhere\n"
              "1723/tcp (v6)              ALLOW       Anywhere (v6)\n"),
          "ACCEPT"},
         {}},
        {"ufw with a port range and a port without protocol",
         {ufw("400:4600/udp               ALLOW       Anywhere\n"
              "1723                       ALLOW       Anywhere\n"),
          "ACCEPT"},
         {}},
        {"ufw denies one, allows the other protocol, drops forwarding",
         {ufw("500/udp                    ALLOW       Anywhere\n"
              "4500/tcp                   ALLOW       Anywhere\n"
              "1723/tcp                   DENY        Anywhere\n"),
          "DROP"},
         {"ufw is active and does not allow 4500/udp, 1723/tcp: clients cannot reach the server. "
          "Open them with: ufw allow 4500/udp; ufw allow 1723/tcp",
          "ufw is active and drops forwarded traffic (DEFAULT_FORWARD_POLICY=\"DROP\"): clients "
          "reach only this machine. Let them through with: ufw default allow routed"}},
        {"firewalld without ports or masquerading",
         {"", "", true, "1723/tcp\n", false},
         {"firewalld runs and does not open 500/udp, 4500/udp: clients cannot reach the server. "
          "Open them with: firewall-cmd --permanent --add-port=500/udp --add-port=4500/udp && "
          "firewall-cmd --reload",
          "firewalld runs without masquerading in its default zone: clients reach only this "
          "machine. Let them through with: firewall-cmd --permanent --add-masquerade && "
          "firewall-cmd --reload"}},
        {"firewalld open and masquerading", {"", "", true, "500/udp 4500/udp 1723/tcp", true}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(firewallAdvice(c.state, kNeeded), c.said) << c.what;
}

} // namespace

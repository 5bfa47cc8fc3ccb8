#pragma once

#include "ServiceEngines.h"

#include <string>
#include <vector>

namespace vpn::vpnd {

/// What the machine's own firewall front end says, as vpnd reads it at start.
struct FirewallState
{
    /// `ufw status` ("Status: active" and its rules); empty without ufw.
    std::string ufwStatus;
    /// DEFAULT_FORWARD_POLICY of /etc/default/ufw ("DROP", "ACCEPT", ...).
    std::string ufwForwardPolicy;
    /// firewalld runs (`firewall-cmd --state` said "running").
    bool firewalldRunning = false;
    /// `firewall-cmd --list-ports` of the default zone: "500/udp 4500/udp ...".
    std::string firewalldPorts;
    /// `firewall-cmd --query-masquerade` said yes.
    bool firewalldMasquerade = false;
};

/// Lines for vpnd's log when an active ufw or firewalld would drop the ports the
/// services need or the clients' forwarded traffic, each with the command that opens
/// them; nothing when neither is active or nothing is missing. vpnd's own NAT table
/// does not open ports in another front end's chains: the administrator decides.
std::vector<std::string> firewallAdvice(const FirewallState &state,
                                        const std::vector<ServicePort> &needed);

} // namespace vpn::vpnd

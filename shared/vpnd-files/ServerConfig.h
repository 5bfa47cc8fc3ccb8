#pragma once

#include "Checked.h"
#include "Ipv4Address.h"
#include "PlistValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vpn::vpnd {

/// One active service of the remote-access settings, as far as the simulator needs it.
struct ServiceConfig
{
    std::string id;    ///< e.g. "com.apple.ppp.l2tp"
    std::string label; ///< its protocol's label as the protocol spells it ("L2TP", "IKEv2")
    /// Address pool: pairs of first and last address, as DestAddressRanges lists them.
    std::vector<std::pair<Ipv4Address, Ipv4Address>> ranges;
    /// Server / MaximumSessions; 0 when not given (the pool is then the only limit).
    std::int64_t maximumSessions = 0;
    /// "DNS"/"OfferedServerAddresses": the DNS servers offered to clients.
    std::vector<Ipv4Address> dnsServers;
    /// "DNS"/"OfferedSearchDomains", as they stand.
    std::vector<std::string> searchDomains;
    /// "PPP"/"MPPEKeySize128" is 1: 128-bit MPPE; otherwise 40-bit.
    bool mppe128 = false;
    /// "IPSec"/"LocalIdentifier": the name clients dial, for the services that prove
    /// the server under it (required there).
    std::string serverName;
};

/// The services that the remote-access property list makes active, in the order of
/// ActiveServers.
struct ServerConfig
{
    std::vector<ServiceConfig> services;

    /// Refuses what the real daemon could not serve: a root that is no dictionary,
    /// no "Servers" dictionary, an "ActiveServers" that is missing, empty or names an
    /// entry "Servers" lacks, and an active service whose "IPv4"/"DestAddressRanges"
    /// is not pairs of dotted IPv4 addresses, first not after last, or whose offered
    /// DNS servers are not dotted IPv4 addresses.
    static Checked<ServerConfig> fromPlist(const PlistValue &root);

    /// The first active service with that label ("L2TP"/"PPTP", any case), or nullptr.
    const ServiceConfig *findByLabel(std::string_view label) const;
};

} // namespace vpn::vpnd

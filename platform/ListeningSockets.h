#pragma once

#include <string>

namespace vpn {

/// Whether a socket of this network namespace listens on the port: a bound UDP
/// socket, or a TCP socket in LISTEN, IPv4 or IPv6. Read from the kernel's tables
/// (/proc/net/udp, udp6, tcp, tcp6), so no `ss` or `netstat` is needed. `procNet`
/// is for tests.
bool listensOnUdp(unsigned port, const std::string &procNet = "/proc/net");
bool listensOnTcp(unsigned port, const std::string &procNet = "/proc/net");

} // namespace vpn

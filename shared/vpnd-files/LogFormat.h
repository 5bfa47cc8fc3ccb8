#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace vpn::vpnd {

/// The texts of the server log, in the formats the server daemon and its per-client
/// PPP daemon write and the server agent reads back. Times are local time.
namespace logformat {

/// "YYYY-MM-DD HH:MM:SS ZONE\t": the daemon's own lines start with this, so their
/// first 19 characters are the time stamp.
std::string daemonPrefix(std::time_t when);

/// strftime("%c : ") in the C locale whatever the process locale is, e.g.
/// "Sat Dec  3 09:05:00 2011 : " (day of month padded with a blank).
std::string pppPrefix(std::time_t when);

/// "#Start-Date: ...\n#Fields: date time s-comment\n", written on opening the file.
std::string fileHeader(std::time_t when);

// The messages, without prefix or line feed.
std::string serverStarting(std::string_view serviceId);
std::string listening();
std::string serverStopped(std::string_view serviceId);
std::string serverRefused(std::string_view reason);
std::string addressGiven(std::string_view address);
std::string clientHungUp(std::string_view address);
std::string authenticationSucceeded(std::string_view user);
std::string authenticationFailed(std::string_view user);
/// "L2TP connection established." / "PPTP connection established."
std::string connectionEstablished(std::string_view label);

} // namespace logformat

} // namespace vpn::vpnd

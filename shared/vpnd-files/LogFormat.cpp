/*
 * Builds the server log's time prefixes, file header and message texts. Times go through
 * localtime_r, so no shared static tm is touched. The PPP prefix and the header use strftime_l
 * with a C locale made once, and the daemon prefix is formatted as numbers with snprintf, so
 * neither depends on the process locale. The message builders only join texts; control characters
 * in what callers pass are escaped later by DaemonLog when the line is written.
 */
#include "LogFormat.h"

#include <array>
#include <cstdio>
#include <locale.h>

namespace vpn::vpnd::logformat {

namespace {

std::tm localTime(std::time_t when)
{
    std::tm parts{};
    localtime_r(&when, &parts);
    return parts;
}

std::string formatInC(const char *format, std::time_t when)
{
    // The log is read by programs; a translated day name would break them.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::tm parts = localTime(when);
    std::array<char, 128> buffer{};
    // strftime_l returns 0 when the text would not fit in 128 bytes, which gives an empty string
    // rather than a partial one.
    const std::size_t length = strftime_l(buffer.data(), buffer.size(), format, &parts, cLocale);
    return std::string(buffer.data(), length);
}

} // namespace

std::string daemonPrefix(std::time_t when)
{
    const std::tm parts = localTime(when);
    std::array<char, 128> buffer{};
    const int length =
        std::snprintf(buffer.data(), buffer.size(), "%04d-%02d-%02d %02d:%02d:%02d %s\t",
                      parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                      parts.tm_min, parts.tm_sec, parts.tm_zone ? parts.tm_zone : "");
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string pppPrefix(std::time_t when)
{
    return formatInC("%c : ", when);
}

std::string fileHeader(std::time_t when)
{
    return "#Start-Date: " + formatInC("%Y-%m-%d %H:%M:%S %Z", when) +
           "\n#Fields: date time s-comment\n";
}

std::string serverStarting(std::string_view serviceId)
{
    return "Server '" + std::string(serviceId) + "' starting...";
}

std::string listening()
{
    return "Listening for connections...";
}

std::string serverStopped(std::string_view serviceId)
{
    return "Server '" + std::string(serviceId) + "' stopped";
}

std::string serverRefused(std::string_view reason)
{
    return "Server not started: " + std::string(reason);
}

std::string addressGiven(std::string_view address)
{
    return "Incoming call... Address given to client = " + std::string(address);
}

std::string clientHungUp(std::string_view address)
{
    return "   --> Client with address = " + std::string(address) + " has hungup";
}

std::string authenticationSucceeded(std::string_view user)
{
    return "CHAP peer authentication succeeded for " + std::string(user);
}

std::string authenticationFailed(std::string_view user)
{
    return "CHAP peer authentication failed for " + std::string(user);
}

std::string connectionEstablished(std::string_view label)
{
    return std::string(label) + " connection established.";
}

} // namespace vpn::vpnd::logformat

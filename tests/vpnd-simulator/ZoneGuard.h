#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace simtest {

/// Puts the process into a fixed time zone for one test (a POSIX rule, so no zone
/// database is needed) and restores the previous one.
class ZoneGuard
{
public:
    explicit ZoneGuard(const char *zone)
    {
        if (const char *old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneGuard()
    {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ZoneGuard(const ZoneGuard &) = delete;
    ZoneGuard &operator=(const ZoneGuard &) = delete;

private:
    std::optional<std::string> m_old;
};

/// Central European time with its summer rule.
inline constexpr const char *kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

/// Seconds since the epoch of a UTC date and time.
inline std::time_t utc(int year, int month, int day, int hour, int minute, int second)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return ::timegm(&parts);
}

} // namespace simtest

#pragma once

#include <chrono>

namespace vpn {

/// The time of day, for rules that fall due at a moment ("check again in 57
/// seconds"). Handed to the logic as a service so that tests can move it.
class Clock
{
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
};

/// The system's wall clock.
class SystemClock : public Clock
{
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
};

} // namespace vpn

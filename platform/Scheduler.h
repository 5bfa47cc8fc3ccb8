#pragma once

#include <functional>

namespace vpn {

/// Timers on the program's main loop.
class Scheduler
{
public:
    virtual ~Scheduler() = default;

    /// Calls `task` every `seconds` from now on; the first call comes after one interval.
    virtual void scheduleRepeating(double seconds, std::function<void()> task) = 0;

    /// Calls `task` once, `seconds` from now.
    virtual void scheduleOnce(double seconds, std::function<void()> task) = 0;
};

} // namespace vpn

#pragma once

#include <functional>

namespace vpn {

/// Runs slow work (network look-ups) away from the main loop, so the window keeps
/// painting, and hands the result back on the main loop.
class BackgroundRunner
{
public:
    virtual ~BackgroundRunner() = default;

    /// Runs `work` on another thread, then `done` on the main loop. `work` must touch
    /// nothing the main loop uses meanwhile.
    virtual void run(std::function<void()> work, std::function<void()> done) = 0;
};

/// Runs the work at once on the calling thread: for command lines and tests.
class ImmediateRunner : public BackgroundRunner
{
public:
    void run(std::function<void()> work, std::function<void()> done) override
    {
        work();
        done();
    }
};

} // namespace vpn

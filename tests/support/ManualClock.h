#pragma once

#include "Clock.h"

#include <chrono>

namespace testsupport {

/// A clock that stands still until the test moves it.
class ManualClock : public vpn::Clock
{
public:
    ManualClock() : m_now(std::chrono::sys_days{std::chrono::year{2026} / 3 / 14}) {}

    TimePoint now() const override { return m_now; }
    void set(TimePoint when) { m_now = when; }
    void advance(double seconds)
    {
        m_now +=
            std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(seconds));
    }

private:
    TimePoint m_now;
};

} // namespace testsupport

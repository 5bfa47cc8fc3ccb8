#pragma once

#include "Scheduler.h"

#include <QObject>

namespace vpn {

/// Timers on the Qt event loop; they stop when the scheduler is destroyed.
class QtScheduler : public Scheduler
{
public:
    QtScheduler();
    ~QtScheduler() override;

    void scheduleRepeating(double seconds, std::function<void()> task) override;
    void scheduleOnce(double seconds, std::function<void()> task) override;

private:
    QObject m_owner;
};

} // namespace vpn

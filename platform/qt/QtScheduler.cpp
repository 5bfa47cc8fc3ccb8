/*
 * Runs tasks on Qt timers owned by a private QObject, so destroying the scheduler destroys the
 * timers and drops every pending task.
 */
#include "QtScheduler.h"

#include <QTimer>

namespace vpn {

QtScheduler::QtScheduler() = default;
QtScheduler::~QtScheduler() = default;

void QtScheduler::scheduleRepeating(double seconds, std::function<void()> task)
{
    auto *timer = new QTimer(&m_owner);
    // Seconds become whole milliseconds, truncated: 0.0015 s gives 1 ms.
    timer->setInterval(static_cast<int>(seconds * 1000));
    QObject::connect(timer, &QTimer::timeout, &m_owner, std::move(task));
    timer->start();
}

void QtScheduler::scheduleOnce(double seconds, std::function<void()> task)
{
    QTimer::singleShot(static_cast<int>(seconds * 1000), &m_owner, std::move(task));
}

} // namespace vpn

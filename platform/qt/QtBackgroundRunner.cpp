#include "QtBackgroundRunner.h"

#include <QCoreApplication>
#include <QThread>

namespace vpn {

void QtBackgroundRunner::run(std::function<void()> work, std::function<void()> done)
{
    QThread *thread = QThread::create(std::move(work));
    // The thread object lives on the main loop, so `finished` is delivered there.
    QObject::connect(thread, &QThread::finished, QCoreApplication::instance(),
                     [thread, done = std::move(done)] {
                         thread->deleteLater();
                         done();
                     });
    thread->start();
}

} // namespace vpn

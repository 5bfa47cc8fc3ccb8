#include "QtBackgroundRunner.h"

#include <QCoreApplication>
#include <QThread>

namespace vpn {

QtBackgroundRunner::QtBackgroundRunner() : m_running(std::make_shared<std::set<QThread *>>()) {}

QtBackgroundRunner::~QtBackgroundRunner()
{
    for (QThread *thread : *m_running) {
        thread->wait();
        delete thread;
    }
    // A `finished` still queued on the main loop now finds the runner gone.
    m_running.reset();
}

void QtBackgroundRunner::run(std::function<void()> work, std::function<void()> done)
{
    QThread *thread = QThread::create(std::move(work));
    m_running->insert(thread);
    // The thread object lives on the main loop, so `finished` is delivered there.
    QObject::connect(thread, &QThread::finished, QCoreApplication::instance(),
                     [thread, running = std::weak_ptr(m_running), done = std::move(done)] {
                         const auto threads = running.lock();
                         if (!threads)
                             return;
                         threads->erase(thread);
                         thread->deleteLater();
                         done();
                     });
    thread->start();
}

} // namespace vpn

#pragma once

#include "BackgroundRunner.h"

#include <memory>
#include <set>

class QThread;

namespace vpn {

/// Work on a thread of its own; the result comes back through the Qt event loop.
class QtBackgroundRunner : public BackgroundRunner
{
public:
    QtBackgroundRunner();
    /// Waits for work still running (it may use services that end after this), and
    /// drops the results it would have handed back.
    ~QtBackgroundRunner() override;
    QtBackgroundRunner(const QtBackgroundRunner &) = delete;
    QtBackgroundRunner &operator=(const QtBackgroundRunner &) = delete;

    void run(std::function<void()> work, std::function<void()> done) override;

private:
    std::shared_ptr<std::set<QThread *>> m_running;
};

} // namespace vpn

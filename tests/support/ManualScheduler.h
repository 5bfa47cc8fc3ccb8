#pragma once

#include "Scheduler.h"

#include <functional>
#include <vector>

namespace testsupport {

/// Timers that fire only when the test says so.
class ManualScheduler : public vpn::Scheduler
{
public:
    struct Task
    {
        double seconds;
        bool repeating;
        std::function<void()> run;
    };

    void scheduleRepeating(double seconds, std::function<void()> task) override
    {
        tasks.push_back({seconds, true, std::move(task)});
    }
    void scheduleOnce(double seconds, std::function<void()> task) override
    {
        tasks.push_back({seconds, false, std::move(task)});
    }

    /// Runs every task once; one-shot tasks are then gone.
    void fireAll()
    {
        auto current = std::move(tasks);
        tasks.clear();
        for (auto &task : current) {
            task.run();
            if (task.repeating)
                tasks.push_back(std::move(task));
        }
    }

    std::vector<Task> tasks;
};

} // namespace testsupport

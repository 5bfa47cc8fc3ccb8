#pragma once

#include "BackgroundRunner.h"

namespace vpn {

/// Work on a thread of its own; the result comes back through the Qt event loop.
class QtBackgroundRunner : public BackgroundRunner
{
public:
    void run(std::function<void()> work, std::function<void()> done) override;
};

} // namespace vpn

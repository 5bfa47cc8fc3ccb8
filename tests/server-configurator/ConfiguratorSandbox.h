#pragma once

#include "KYConfiguratorMain.h"
#include "ManualScheduler.h"
#include "PrivilegedExecutorSandbox.h"
#include "TempDir.h"

#include <memory>

/// A configurator on a sandbox system root in a temporary folder, with memory
/// defaults, a sandbox executor and timers the test fires by hand.
struct ConfiguratorSandbox
{
    explicit ConfiguratorSandbox(const std::string &rootName = "root")
        : root(rootName)
    {
    }

    tarnwick::ConfiguratorServices services()
    {
        tarnwick::ConfiguratorServices s;
        s.paths = vpn::SystemPaths(root.str());
        s.privileges = &privileges;
        s.defaults = &defaults;
        s.scheduler = &scheduler;
        return s;
    }

    tarnwick::KYConfiguratorMain &make()
    {
        main = std::make_unique<tarnwick::KYConfiguratorMain>(services());
        return *main;
    }

    std::filesystem::path workDir() const { return main->getCurrentDir(); }

    testsupport::TempDir root;
    vpn::PrivilegedExecutorSandbox privileges;
    vpn::MemoryUserDefaults defaults;
    testsupport::ManualScheduler scheduler;
    std::unique_ptr<tarnwick::KYConfiguratorMain> main;
};

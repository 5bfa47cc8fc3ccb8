#pragma once

#include "KYConfiguratorMain.h"
#include "ManualScheduler.h"
#include "PrivilegedExecutorSandbox.h"
#include "RecordingAlerts.h"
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
        s.alerts = &alerts;
        s.workspace = &workspace;
        s.panels = &panels;
        s.pasteboard = &pasteboard;
        s.now = [this] { return now; };
        return s;
    }

    tarnwick::KYConfiguratorMain &make()
    {
        main = std::make_unique<tarnwick::KYConfiguratorMain>(services());
        return *main;
    }

    std::filesystem::path workDir() const { return main->getCurrentDir(); }

    /// Where the server's file of that name lives in the sandbox.
    std::filesystem::path system(const char *serverPath) const
    {
        return vpn::SystemPaths(root.str()).map(serverPath);
    }

    /// Installs a file of the server as an earlier save would have.
    void install(const char *serverPath, const std::string &content) const
    {
        testsupport::writeFile(system(serverPath), content);
    }

    testsupport::TempDir root;
    vpn::PrivilegedExecutorSandbox privileges;
    vpn::MemoryUserDefaults defaults;
    testsupport::ManualScheduler scheduler;
    testsupport::RecordingAlerts alerts;
    testsupport::RecordingWorkspace workspace;
    testsupport::ScriptedPanels panels;
    testsupport::RecordingPasteboard pasteboard;
    std::time_t now = std::time(nullptr);
    std::unique_ptr<tarnwick::KYConfiguratorMain> main;
};

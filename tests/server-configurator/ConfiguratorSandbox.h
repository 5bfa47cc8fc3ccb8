#pragma once

#include "ManualScheduler.h"
#include "PrivilegedExecutorSandbox.h"
#include "ProcessRunner.h"
#include "RecordingAlerts.h"
#include "ServerConfigurator.h"
#include "TempDir.h"

#include <cstdlib>
#include <functional>
#include <memory>

/// A configurator on a sandbox system root in a temporary folder, with memory
/// defaults, a sandbox executor and timers the test fires by hand.
struct ConfiguratorSandbox
{
    explicit ConfiguratorSandbox(const std::string &rootName = "root") : root(rootName) {}

    tarnwick::ConfiguratorServices services()
    {
        tarnwick::ConfiguratorServices s;
        s.paths = vpn::SystemPaths(root.str());
        s.workingDir = (root.path() / "work").string();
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

    tarnwick::ServerConfigurator &make()
    {
        main = std::make_unique<tarnwick::ServerConfigurator>(services());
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

    /// Fills the window with a working L2TP server (two accounts, a DNS server, a
    /// shared secret) and saves it, as an administrator would.
    void saveWorkingServer()
    {
        auto &o = main->controls;
        o.service(vpn::keys::kL2tpService).enabled.setState(1);
        o.service(vpn::keys::kL2tpService).firstAddress.setStringValue("10.8.0.10");
        o.service(vpn::keys::kL2tpService).lastAddress.setStringValue("10.8.0.60");
        o.dnsServersTableController.add();
        for (auto [user, password] : {std::pair{"anna", "pw-a"}, {"marek", "pw-m"}})
            o.usersTableController.addObject(std::make_shared<vpn::Users>(user, password));
        main->setSharedSecretValue("installed secret");
        main->saveParam();
    }

    /// A window opened on the sandbox with a working server filled in and saved, as
    /// most tests of a saved server begin.
    tarnwick::ServerConfigurator &makeSavedServer()
    {
        make();
        main->start();
        saveWorkingServer();
        return *main;
    }

    /// Fires the status timer until the status item reads `title`, for a few seconds
    /// at most (the daemon starts and stops in the background). `wait` passes time.
    bool tickUntil(const std::string &title, const std::function<void()> &wait)
    {
        for (int i = 0; i < 50; ++i) {
            scheduler.fireAll();
            if (main->statusItem.title() == title)
                return true;
            wait();
        }
        return false;
    }

    /// Stops this sandbox's daemon, if one runs; nothing of the test outlives it.
    void stopDaemon()
    {
        ::setenv("VPN_SYSTEM_ROOT", root.str().c_str(), 1);
        vpn::ProcessRunner::run(vpn::SystemPaths::executableDir() + "/vpnd-simulator", {"--stop"});
        ::unsetenv("VPN_SYSTEM_ROOT");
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
    std::unique_ptr<tarnwick::ServerConfigurator> main;
};

#pragma once

#include "Alerts.h"
#include "BackgroundRunner.h"
#include "NetworkLookups.h"
#include "Panels.h"
#include "PortMapper.h"
#include "PrivilegedExecutor.h"
#include "ProcessList.h"
#include "Scheduler.h"
#include "SystemPaths.h"
#include "UserDefaults.h"

#include <ctime>
#include <functional>
#include <string>

namespace tarnwick {

/// The platform services the configurator works through. The program hands in the
/// real ones; tests hand in a sandbox root, a sandbox executor, memory defaults and
/// a scheduler they fire by hand. None is owned.
struct ConfiguratorServices
{
    vpn::SystemPaths paths;
    vpn::PrivilegedExecutor *privileges = nullptr;
    vpn::UserDefaults *defaults = nullptr;
    vpn::Scheduler *scheduler = nullptr;
    vpn::Alerts *alerts = nullptr;
    vpn::Workspace *workspace = nullptr;
    vpn::Panels *panels = nullptr;
    vpn::Pasteboard *pasteboard = nullptr;
    /// The network look-ups (DNS servers, public address, reachability) and where
    /// the machine's interface listing comes from.
    NetworkSettings network;
    PortMapper::InterfaceLister interfaces = vpn::listNetworkInterfaces;
    /// Runs the look-ups away from the window; none: they run at once.
    vpn::BackgroundRunner *background = nullptr;
    /// Whether the daemon runs; none: the machine's processes on the real system, the
    /// sandbox daemon's pid file on a sandbox root.
    vpn::ProcessList *processes = nullptr;
    /// Told how far a long operation (the per-user export) has come: done of total,
    /// and done == total at its end. None: nobody watches.
    std::function<void(std::size_t done, std::size_t total)> progress;
    /// The time now; tests set a fixed day.
    std::function<std::time_t()> now = [] { return std::time(nullptr); };
    /// The working folder where commands stage what goes through a file; empty: the
    /// person's own configuration folder. Tests give one of their own.
    std::string workingDir;
    /// Folder of the helper programs (dravik, security); empty: beside the program.
    std::string helperDir;
};

} // namespace tarnwick

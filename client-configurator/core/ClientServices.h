#pragma once

#include "Alerts.h"
#include "NetworkManagerConnections.h"
#include "Panels.h"
#include "UserDefaults.h"

#include <string>

namespace pellory {

/// The platform services the client configurator works through. The program hands
/// in the real ones; tests hand in a temporary data folder, memory defaults and
/// recording alerts, workspace, panels and pasteboard. None is owned; any may be
/// missing (a command line has no panels and no pasteboard).
struct ClientServices
{
    /// The user's folder for application data (on Linux $XDG_DATA_HOME, else
    /// ~/.local/share); the program's support folder is made inside it.
    std::string applicationSupportDirectory;
    vpn::UserDefaults *defaults = nullptr;
    vpn::Alerts *alerts = nullptr;
    vpn::Workspace *workspace = nullptr;
    vpn::Panels *panels = nullptr;
    vpn::Pasteboard *pasteboard = nullptr;
    /// Adds connections to the machine's NetworkManager; missing where there is none.
    vpn::NetworkManagerConnections *networkManager = nullptr;
};

} // namespace pellory

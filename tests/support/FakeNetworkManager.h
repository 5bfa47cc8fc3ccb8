#pragma once

#include "AtomicFile.h"
#include "NetworkManagerConnections.h"
#include "TempDir.h"

#include <filesystem>
#include <string>

namespace testsupport {

/// A NetworkManager of files: an `nmcli` script that answers whether the daemon
/// runs and records every call, a plugin folder and a keyfile folder, all in a
/// temporary folder.
struct FakeNetworkManager
{
    /// `state` is what `nmcli -t -f RUNNING general` prints; `loadStatus` the exit
    /// status of `nmcli connection load`.
    explicit FakeNetworkManager(const std::string &state = "running", int loadStatus = 0,
                                bool plugin = true)
    {
        namespace fs = std::filesystem;
        fs::create_directories(dir.path() / "VPN");
        fs::create_directories(dir.path() / "system-connections");
        if (plugin)
            vpn::writeFileAtomically((dir.path() / "VPN/nm-l2tp-service.name").string(), "", 0644);
        vpn::writeFileAtomically(nmcli(),
                                 "#!/bin/sh\n"
                                 "echo \"$*\" >> '" +
                                     log() +
                                     "'\n"
                                     "case \"$1\" in\n"
                                     "  -t) echo " +
                                     state +
                                     " ;;\n"
                                     "  connection) exit " +
                                     std::to_string(loadStatus) +
                                     " ;;\n"
                                     "esac\n",
                                 0755);
    }

    vpn::NetworkManagerConnections::Places places() const
    {
        return {nmcli(), {(dir.path() / "VPN").string()}, keyfileFolder()};
    }

    std::string nmcli() const { return (dir.path() / "nmcli").string(); }
    std::string log() const { return (dir.path() / "calls").string(); }
    std::string keyfileFolder() const { return (dir.path() / "system-connections").string(); }
    /// Every call of nmcli so far, one line each.
    std::string calls() const { return readFile(log()); }

    TempDir dir{"nm"};
};

} // namespace testsupport

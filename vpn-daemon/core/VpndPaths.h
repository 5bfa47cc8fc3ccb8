#pragma once

#include "SystemPaths.h"

#include <filesystem>

namespace vpn::vpnd {

/// Every file vpnd reads or writes, mapped through the system-paths table (so a
/// system root moves all of them into a sandbox).
struct VpndPaths
{
    std::filesystem::path remoteAccessSettings;
    std::filesystem::path accounts;
    std::filesystem::path chapSecrets;
    std::filesystem::path keychain;
    /// The IPsec certificates (ServerCertificates); the authority's key root's alone.
    std::filesystem::path certificates;
    std::filesystem::path log;
    /// What the engines print, for the administrator; root only.
    std::filesystem::path engineLog;
    /// The engines' rendered configurations; root only, removed on stop.
    std::filesystem::path runtimeFolder;
    /// The connected clients of the IPsec-only services (IpsecClients); removed on stop.
    std::filesystem::path ipsecClients;
    std::filesystem::path pidFile;
    /// vpnd's programs in pppd's ip-up.d and ip-down.d while it runs.
    std::filesystem::path ipUpHook;
    std::filesystem::path ipDownHook;

    static VpndPaths from(const SystemPaths &system);
};

} // namespace vpn::vpnd

#pragma once

#include "ChapSecrets.h"
#include "Checked.h"
#include "ServerConfig.h"

#include <filesystem>

namespace vpn::vpnd {

/// The three installed files a VPN server daemon serves from, read and checked.
struct InstalledConfiguration
{
    ServerConfig server;
    ChapSecrets secrets;

    /// Reads and checks the remote-access settings, the accounts file and the CHAP
    /// secrets, in that order; the first failure wins and its reason names the file.
    /// CHAP secrets with an account that breaks the account rules are refused whole
    /// (ChapSecrets::refusedAccount).
    static Checked<InstalledConfiguration> load(const std::filesystem::path &settings,
                                                const std::filesystem::path &accounts,
                                                const std::filesystem::path &chapSecrets);
};

} // namespace vpn::vpnd

#pragma once

#include "ProgramRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

/// A sandbox system root seeded with the demo server (L2TP on, three accounts, a
/// shared secret in its keychain), and the `tarnwick` program run on it as an
/// administrator would from a shell: no display, rights in the sandbox mode.
struct CommandLineSandbox
{
    static constexpr const char *kSecret = "seeded shared secret";

    CommandLineSandbox()
    {
        namespace fs = std::filesystem;
        const fs::path seed = fs::path(std::getenv("SUITE_SOURCE_DIR")) / "scripts/sandbox-seed";
        fs::create_directories(root.path() / "etc/vpnd");
        fs::create_directories(root.path() / "etc/ppp");
        for (const char *name : {"com.apple.RemoteAccessServers.plist", "hostconfig"})
            fs::copy_file(seed / name, root.path() / "etc/vpnd" / name);
        for (const char *name : {"users.plist", "chap-secrets"})
            fs::copy_file(seed / name, root.path() / "etc/ppp" / name);
        const auto stored =
            runProgram(builtProgram("dravik"), {"-passwordstdin", "1"}, kSecret, environment());
        EXPECT_EQ(stored.exitStatus, 0) << stored.err;
    }

    ~CommandLineSandbox()
    {
        // Nothing of a test outlives it: its daemon, if one was started, stops.
        runProgram(builtProgram("vpnd-simulator"), {"--stop"}, {}, environment());
    }

    /// The environment of every run. A display server that cannot be reached: a
    /// command that made a Qt application would fail.
    std::vector<std::string> environment(const std::string &privileges = "sandbox") const
    {
        return {"VPN_SYSTEM_ROOT=" + root.str(),
                "VPN_PRIVILEGES=" + privileges,
                "XDG_CONFIG_HOME=" + (home.path() / "config").string(),
                "XDG_DATA_HOME=" + (home.path() / "data").string(),
                "VPN_DEFAULTS_DIR=" + (home.path() / "defaults").string(),
                "QT_QPA_PLATFORM=xcb",
                "DISPLAY=",
                "WAYLAND_DISPLAY="};
    }

    ProgramResult tarnwick(const std::vector<std::string> &arguments, const std::string &input = {},
                           const std::string &privileges = "sandbox") const
    {
        return runProgram(builtProgram("tarnwick"), arguments, input, environment(privileges));
    }

    ProgramResult pellory(const std::vector<std::string> &arguments,
                          const std::string &input = {}) const
    {
        return runProgram(builtProgram("pellory"), arguments, input, environment());
    }

    /// The installed file of that name under the root ("etc/ppp/users.plist").
    std::filesystem::path file(const std::string &relative) const { return root.path() / relative; }

    /// A Python expression over the property list `d` read from the file with
    /// plistlib, as JSON ("d['ActiveServers']").
    std::string plist(const std::string &relative, const std::string &expression) const
    {
        const auto result =
            runProgram("/usr/bin/python3",
                       {"-c",
                        "import json, plistlib, sys\n"
                        "d = plistlib.load(open(sys.argv[1], 'rb'), fmt=plistlib.FMT_XML)\n"
                        "print(json.dumps(" +
                            expression + "))",
                        file(relative).string()});
        return result.exitStatus == 0 ? result.out.substr(0, result.out.find_last_not_of('\n') + 1)
                                      : "error: " + result.err;
    }

    testsupport::TempDir root{"root"};
    testsupport::TempDir home{"home"};
};

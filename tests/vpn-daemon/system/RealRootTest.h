#pragma once

#include "PrivateSystem.h"
#include "ProcessHelpers.h"
#include "ServerProbe.h"
#include "VpnEngines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace systemtest {

/// A test of the suite on the real system root of the private system: no
/// --system-root, no sandbox rights, the installed /usr/sbin/vpnd. Each test starts
/// from a machine on which nothing was ever saved, and leaves it so.
class RealRootTest : public ::testing::Test
{
protected:
    static constexpr const char *kIp = "/usr/sbin/ip";

    void SetUp() override
    {
        if (!inside())
            GTEST_SKIP() << whyNotInside();
        for (const char *program :
             {vpn::engines::kCharon, vpn::engines::kSwanctl, vpn::engines::kXl2tpd,
              vpn::engines::kPptpd, vpn::engines::kPppd, vpn::engines::kNft, kIp}) {
            if (::access(program, X_OK) != 0)
                GTEST_SKIP() << program << " is missing: run scripts/setup-debian.sh";
        }
        // The programs run as an administrator's shell would run them, with a home
        // of the test's: its configurator ID and preferences stay there.
        ::unsetenv("VPN_SYSTEM_ROOT");
        ::unsetenv("VPN_PRIVILEGES");
        ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
        ::setenv("VPN_DEFAULTS_DIR", (home.path() / "defaults").c_str(), 1);
        ::setenv("DISPLAY", "", 1);
        ::setenv("WAYLAND_DISPLAY", "", 1);
    }

    void TearDown() override
    {
        if (!inside())
            return;
        simtest::runProgram({"/usr/sbin/vpnd", "--stop"}, {}, std::chrono::seconds(60));
        std::error_code error;
        for (const char *installed :
             {"/etc/vpnd", "/etc/ppp/users.plist", "/etc/ppp/chap-secrets", "/var/log/ppp"})
            std::filesystem::remove_all(installed, error);
    }

    simtest::RunResult tarnwick(const std::vector<std::string> &args, const std::string &input = {})
    {
        return suiteProgram("tarnwick", args, input);
    }

    simtest::RunResult pellory(const std::vector<std::string> &args, const std::string &input = {})
    {
        return suiteProgram("pellory", args, input);
    }

    static bool holds(const std::string &text, const std::string &part)
    {
        return text.find(part) != std::string::npos;
    }

    testsupport::TempDir home;

private:
    simtest::RunResult suiteProgram(const char *name, const std::vector<std::string> &args,
                                    const std::string &input)
    {
        std::vector<std::string> command{(simtest::binDir() / name).string()};
        command.insert(command.end(), args.begin(), args.end());
        return simtest::runProgram(command, input, std::chrono::seconds(90));
    }
};

} // namespace systemtest

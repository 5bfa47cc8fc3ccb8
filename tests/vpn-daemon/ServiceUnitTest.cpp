// The systemd units: vpnd.service, the server itself, which Tarnwick starts and stops,
// and vpnd-boot.service, which starts it at boot on the configurator's switch. systemd
// accepts both, and the boot unit asks the file and line the switch writes.
#include "ProcessHelpers.h"
#include "SystemPaths.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(VpndServiceUnit, SystemdAcceptsThemAndTheBootUnitAsksTheConfiguratorsSwitch)
{
    const std::string server = testsupport::readFile(VPND_SERVICE_UNIT);
    const std::string boot = testsupport::readFile(VPND_BOOT_UNIT);
    ASSERT_FALSE(server.empty()) << VPND_SERVICE_UNIT;
    ASSERT_FALSE(boot.empty()) << VPND_BOOT_UNIT;

    // The configurator writes this line into this file when "Start when the machine
    // starts" is ticked; only the boot unit asks it, so that Tarnwick's ON starts the
    // server whatever the switch says.
    const std::string hostconfig = vpn::SystemPaths().map("/private/etc/hostconfig");
    EXPECT_NE(boot.find("ConditionPathExists=" + hostconfig + "\n"), std::string::npos) << boot;
    EXPECT_NE(boot.find("ExecCondition=/bin/grep -q -F VPNSERVER=-YES- " + hostconfig + "\n"),
              std::string::npos)
        << boot;
    EXPECT_NE(boot.find("ExecStart=/bin/systemctl --no-block start vpnd.service\n"),
              std::string::npos)
        << boot;
    EXPECT_EQ(server.find("ExecCondition"), std::string::npos) << server;
    EXPECT_EQ(server.find("\n[Install]\n"), std::string::npos) << "only the boot unit is enabled";
    // After a crash the unit clears what vpnd left, never a vpnd of another start.
    EXPECT_NE(server.find("ExecStopPost=" VPND_INSTALLED_PROGRAM " --clean-up\n"),
              std::string::npos)
        << server;

    if (::access("/usr/bin/systemd-analyze", X_OK) != 0)
        GTEST_SKIP() << "systemd-analyze is missing";
    // systemd checks the programs too: the units as installed, with the built vpnd.
    testsupport::TempDir dir;
    for (const auto &[name, text] : {std::pair{"vpnd.service", server}, {"vpnd-boot.service", boot}}) {
        std::string local = text;
        EXPECT_EQ(local.find('@'), std::string::npos) << "a placeholder was left\n" << local;
        const std::string installed = VPND_INSTALLED_PROGRAM;
        const std::string built = (simtest::binDir() / "vpnd").string();
        for (auto at = local.find(installed); at != std::string::npos;
             at = local.find(installed, at + built.size()))
            local.replace(at, installed.size(), built);
        const fs::path file = dir.path() / name;
        testsupport::writeFile(file, local);
        // The man page is the package's: not installed while testing the build.
        const auto verified = simtest::runProgram(
            {"/usr/bin/systemd-analyze", "verify", "--man=no", file.string()});
        EXPECT_EQ(verified.exitCode, 0) << name << verified.err;
        EXPECT_EQ(verified.err, "") << local;
    }
}

} // namespace

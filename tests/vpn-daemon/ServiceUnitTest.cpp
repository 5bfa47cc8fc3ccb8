// The systemd unit that starts vpnd at boot: systemd accepts it, and it asks the
// same file and line that the configurator's start-at-boot switch writes.
#include "ProcessHelpers.h"
#include "SystemPaths.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(VpndServiceUnit, SystemdAcceptsItAndItAsksTheConfiguratorsSwitch)
{
    const std::string unit = testsupport::readFile(VPND_SERVICE_UNIT);
    ASSERT_FALSE(unit.empty()) << VPND_SERVICE_UNIT;
    EXPECT_EQ(unit.find('@'), std::string::npos) << "a placeholder was left\n" << unit;

    // The configurator writes this line into this file when "Start when the machine
    // starts" is ticked.
    const std::string hostconfig = vpn::SystemPaths().map("/private/etc/hostconfig");
    EXPECT_NE(unit.find("ConditionPathExists=" + hostconfig + "\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("ExecCondition=/bin/grep -q -F VPNSERVER=-YES- " + hostconfig + "\n"),
              std::string::npos)
        << unit;

    if (::access("/usr/bin/systemd-analyze", X_OK) != 0)
        GTEST_SKIP() << "systemd-analyze is missing";
    // systemd checks the programs too: the unit as installed, with the built vpnd.
    testsupport::TempDir dir;
    std::string local = unit;
    const std::string installed = VPND_INSTALLED_PROGRAM;
    const std::string built = (simtest::binDir() / "vpnd").string();
    for (auto at = local.find(installed); at != std::string::npos;
         at = local.find(installed, at + built.size()))
        local.replace(at, installed.size(), built);
    const fs::path file = dir.path() / "vpnd.service";
    testsupport::writeFile(file, local);
    const auto verified =
        simtest::runProgram({"/usr/bin/systemd-analyze", "verify", file.string()});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_EQ(verified.err, "") << local;
}

} // namespace

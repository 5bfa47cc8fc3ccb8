// vpnd's check of the installed CHAP secrets before it starts anything: pppd reads
// the file itself at each sign-in, so an account it would misread keeps the whole
// server from starting, with the line and the reason in the log. Needs root, as vpnd
// does; no engine is started, so none needs to be installed.
#include "ProcessHelpers.h"
#include "SimulatorSandbox.h"
#include "VpndPaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(VpndInstalledAccounts, HandEditsPppdWouldMisreadKeepTheServerFromStarting)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "vpnd starts as root only";
    struct Case
    {
        const char *name;
        std::string chap;
        const char *reason;
    };
    const Case cases[] = {
        {"password read from a file", "\"alice\" * \"pw-alice\" *\n\"bob\" * \"@/etc/shadow\" *\n",
         "line 2: the password of the account \"bob\" starts with \"@\", which the VPN server "
         "takes as the name of a file to read the password from"},
        {"unquoted too", "alice * @/etc/shadow *\n", "line 1: the password of the account"},
        {"name matching every client", "# any account\n* * \"pw\" *\n",
         "line 2: the account name is \"*\", which the VPN server takes as any account name"},
    };
    for (const Case &c : cases) {
        simtest::Sandbox sandbox;
        sandbox.installDefault();
        sandbox.writeChapSecrets(c.chap);
        const auto paths = vpn::vpnd::VpndPaths::from(vpn::SystemPaths(sandbox.root.str()));
        const auto result = simtest::runProgram(
            {(simtest::binDir() / "vpnd").string(), "--system-root", sandbox.root.str()});
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.name << ": " << result.err;
        const std::string log = testsupport::readFile(paths.log);
        EXPECT_NE(log.find(std::string("Server not started: the CHAP secrets ") +
                           paths.chapSecrets.string() + ", " + c.reason),
                  std::string::npos)
            << c.name << ":\n"
            << log;
        EXPECT_EQ(log.find("/etc/shadow"), std::string::npos) << "a password is logged";
        EXPECT_EQ(result.err.find("/etc/shadow"), std::string::npos);
        EXPECT_FALSE(fs::exists(paths.runtimeFolder)) << c.name;
    }
}

} // namespace

// Adding connections to NetworkManager, against an nmcli of our own that records
// its calls: no daemon runs in the tests.
#include "NetworkManagerConnections.h"
#include "FakeNetworkManager.h"
#include "PrivilegedExecutor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::FakeNetworkManager;

TEST(NetworkManagerConnections, SaysWhatIsMissingAndWhichPackagesBringIt)
{
    // One setting of the fake per case: NetworkManager's state, whether the L2TP plugin is
    // present, and whether nmcli exists.
    struct Case
    {
        const char *what;
        std::string state;
        bool plugin;
        bool nmcli;
        const char *expected; ///< a part of the answer; "" for none
    };
    const Case cases[]{
        {"all there and running", "running", true, true, ""},
        {"no NetworkManager", "running", true, false, "network-manager and network-manager-l2tp"},
        {"no L2TP plugin", "running", false, true, "package network-manager-l2tp"},
        {"daemon stopped", "asleep", true, true, "not running"},
    };
    // IKEv2 needs the strongSwan plugin, which the fake's folder lacks.
    {
        // A fake with default arguments lacks the strongSwan plugin, so asking for that plugin
        // must name its package.
        FakeNetworkManager fake;
        const std::string missing =
            vpn::NetworkManagerConnections(fake.places())
                .missingPieces(vpn::NetworkManagerConnections::Plugin::Strongswan);
        EXPECT_NE(missing.find("package network-manager-strongswan"), std::string::npos) << missing;
    }
    for (const auto &test : cases) {
        // The second argument is 0 here; a non-zero value, as in the last test, makes the load
        // fail.
        FakeNetworkManager fake(test.state, 0, test.plugin);
        auto places = fake.places();
        if (!test.nmcli)
            places.nmcli.clear();
        const std::string missing = vpn::NetworkManagerConnections(places).missingPieces();
        if (*test.expected == '\0')
            EXPECT_EQ(missing, "") << test.what;
        else
            EXPECT_NE(missing.find(test.expected), std::string::npos)
                << test.what << ": " << missing;
    }
}

TEST(NetworkManagerConnections, InstallsTheKeyfileForRootOnlyAndLoadsIt)
{
    FakeNetworkManager fake;
    vpn::NetworkManagerConnections nm(fake.places());
    std::string problem;
    // The keyfile is written with owner-only permissions, and then exactly one "connection load
    // <path>" call is made.
    ASSERT_TRUE(nm.addConnection("anna.nmconnection", "[connection]\nid=x\n", problem)) << problem;
    const std::string path = fake.keyfileFolder() + "/anna.nmconnection";
    EXPECT_EQ(testsupport::readFile(path), "[connection]\nid=x\n");
    struct stat info
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // NetworkManager ignores a keyfile that anyone but its owner can read.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // The fake nmcli records every call it receives, one per line.
    EXPECT_EQ(fake.calls(), "connection load " + path + "\n");
}

TEST(NetworkManagerConnections, AFolderThisProcessCannotWriteTakesAdministratorRights)
{
    FakeNetworkManager fake;
    auto places = fake.places();
    // A folder the direct write cannot reach: the keyfile goes in through a script
    // run with rights, which makes it.
    places.keyfileFolder += "/not-yet";
    std::string problem;
    EXPECT_FALSE(
        vpn::NetworkManagerConnections(places).addConnection("a.nmconnection", "x", problem));
    EXPECT_NE(problem.find("administrator rights"), std::string::npos) << problem;

    // The rest needs root, since the keyfile must end up owned by user 0.
    if (::geteuid() != 0)
        GTEST_SKIP() << "installing a root-owned keyfile needs root";
    const auto refusing = vpn::createPrivilegedExecutor(vpn::PrivilegeMode::SandboxRefuse);
    // An executor that refuses gives failure, and nmcli is never called.
    EXPECT_FALSE(vpn::NetworkManagerConnections(places, refusing.get())
                     .addConnection("a.nmconnection", "x", problem));
    EXPECT_EQ(fake.calls(), "");

    // With a working executor, the folder and keyfile are created, owned by root and mode 0600,
    // and then loaded once.
    const auto rights = vpn::createPrivilegedExecutor(vpn::PrivilegeMode::Sandbox);
    ASSERT_TRUE(vpn::NetworkManagerConnections(places, rights.get())
                    .addConnection("a.nmconnection", "[connection]\n", problem))
        << problem;
    const std::string path = places.keyfileFolder + "/a.nmconnection";
    EXPECT_EQ(testsupport::readFile(path), "[connection]\n");
    struct stat info
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(fake.calls(), "connection load " + path + "\n");
}

TEST(NetworkManagerConnections, AFailedLoadOrABadNameIsNoSuccess)
{
    FakeNetworkManager refusing("running", 4);
    std::string problem;
    // A fake nmcli that exits with 4 makes the load fail, and the problem says the connection did
    // not load.
    EXPECT_FALSE(vpn::NetworkManagerConnections(refusing.places())
                     .addConnection("anna.nmconnection", "x", problem));
    EXPECT_NE(problem.find("did not load"), std::string::npos) << problem;

    FakeNetworkManager fake;
    // An empty name, "..", and a name with a "../" part are refused with a problem.
    for (const char *name : {"", "..", "../escape.nmconnection"}) {
        problem.clear();
        EXPECT_FALSE(
            vpn::NetworkManagerConnections(fake.places()).addConnection(name, "x", problem))
            << name;
        EXPECT_FALSE(problem.empty());
    }
    // None of the refused names reached nmcli.
    EXPECT_EQ(fake.calls(), "");
}

} // namespace

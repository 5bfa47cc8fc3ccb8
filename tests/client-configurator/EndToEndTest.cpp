// A configuration exported by the server configurator on a sandbox server, imported
// by the client configurator's core and by the `pellory` program: the same data.
#include "ClientSandbox.h"
#include "ConfiguratorSandbox.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The ID the server side sets before exporting, and the one the client uses to open the export.
constexpr const char *kID = "Pz8cVn1QyR5tGb6Jw2Ke";

/// Runs the pellory program with the given input; standard output and error together.
vpn::ProcessResult runPellory(const std::vector<std::string> &arguments, const std::string &input,
                              const std::string &dataFolder)
{
    ::setenv("XDG_DATA_HOME", dataFolder.c_str(), 1);
    // XDG_DATA_HOME is set in this process's environment only around the start, so the child
    // inherits it and later tests do not. The final true argument merges both output streams, as
    // the comment above says.
    vpn::ChildProcess child = vpn::ProcessRunner::start(
        vpn::SystemPaths::executableDir() + "/pellory", arguments, input, true);
    ::unsetenv("XDG_DATA_HOME");
    vpn::ProcessResult result;
    result.started = child.isValid();
    result.output = child.readAllOutput();
    // All output is read before waiting for the exit status.
    result.exitStatus = child.wait();
    return result;
}

class ServerToClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // saveWorkingServer gives L2TP, anna and marek, one DNS server and a secret. PPTP with its
        // own address pool, MPPE and a search domain are added on top and saved with saveParam.
        auto &server = server_.make();
        server.start();
        server_.saveWorkingServer(); // L2TP, anna and marek, one DNS server, a secret
        auto &o = server.controls;
        o.service(vpn::keys::kPptpService).enabled.setState(1);
        o.service(vpn::keys::kPptpService).firstAddress.setStringValue("10.9.0.10");
        o.service(vpn::keys::kPptpService).lastAddress.setStringValue("10.9.0.20");
        o.MPPEKeySize.setState(1);
        o.domainsTableController.addObject(std::make_shared<vpn::Domains>("corp.example"));
        server.saveParam();
        // The message after << is evaluated only when the assertion fails, so errors[0] is read
        // only when an error exists.
        ASSERT_TRUE(server_.alerts.errors.empty()) << server_.alerts.errors[0];
        server.setStringValueID(kID);
        server.setIpPublicAddress("203.0.113.7");
        exported = (server_.root.path() / "all").string();
        // saveAnswer is the path the save dialog returns. The export appends ".txt" to it, so
        // `exported` is updated to match.
        server_.panels.saveAnswer = exported;
        server.saveConfigFileForAllUsers();
        exported += ".txt";
        ASSERT_TRUE(fs::exists(exported));
    }

    ConfiguratorSandbox server_;
    ClientSandbox client;
    std::string exported;
};

TEST_F(ServerToClient, CoreAndCommandLineShowWhatTheServerHas)
{
    // The client opens the export through its file dialog. Every field must then match what the
    // server set.
    auto &main = client.start();
    main.setStringValueID(kID);
    client.panels.openAnswer = exported;
    main.loadFromFile();
    ASSERT_TRUE(client.alerts.errors.empty());

    const auto &o = main.controls;
    EXPECT_EQ(o.ipAddressServer.stringValue(), "203.0.113.7");
    EXPECT_TRUE(o.Enable_L2TP.isOn());
    EXPECT_TRUE(o.Enable_PPTP.isOn());
    EXPECT_TRUE(o.MPPEKeySize.isOn());
    ASSERT_EQ(o.dnsServersTableController.count(), 1u);
    EXPECT_EQ(o.dnsServersTableController.arrangedObjects()[0]->dnsServer(), "192.168.1.1");
    ASSERT_EQ(o.domainsTableController.count(), 1u);
    EXPECT_EQ(o.domainsTableController.arrangedObjects()[0]->domain(), "corp.example");
    ASSERT_EQ(o.usersTableController.count(), 2u);
    EXPECT_EQ(o.usersTableController.selectionIndex(), 0);
    EXPECT_EQ(o.userName.stringValue(), "anna");
    EXPECT_EQ(o.userPassword.stringValue(), "pw-a");
    EXPECT_EQ(main.sharedSecretValue(), "installed secret");

    // The program's command line, in its own process, prints the same.
    const auto printed = runPellory({"import", exported, "--id-stdin", "--secrets"},
                                    std::string(kID) + "\n", client.data.str());
    ASSERT_TRUE(printed.started);
    EXPECT_EQ(printed.exitStatus, 0) << printed.output;
    EXPECT_EQ(printed.output, "Server address: 203.0.113.7\n"
                              "L2TP: on\n"
                              "PPTP: on\n"
                              "MPPE 128-bit: on\n"
                              "DNS servers: 192.168.1.1\n"
                              "Search domains: corp.example\n"
                              "Shared secret: installed secret\n"
                              "Accounts:\n"
                              "  anna pw-a (selected)\n"
                              "  marek pw-m\n");

    // The connection documents of both ways are the same file.
    main.createVPN();
    const fs::path fromWindow = client.supportFolder() / pellory::ClientConfigurator::kDocumentName;
    const fs::path fromCommand = client.data.path() / "cli.internetconnect";
    const auto document = runPellory(
        {"document", exported, "--user", "anna", "-o", fromCommand.string(), "--id-stdin"},
        std::string(kID) + "\n", client.data.str());
    EXPECT_EQ(document.exitStatus, 0) << document.output;
    // Both documents are compared after plistlib has parsed them, so layout differences in the XML
    // do not matter.
    EXPECT_EQ(plistlibJson(fromCommand.string()), plistlibJson(fromWindow.string()));
    EXPECT_NE(plistlibJson(fromWindow.string()).find(R"("L2TP")"), std::string::npos);
}

// After a good import, a one-character-off ID leaves the table, the selection moved to marek and
// the secret as they were. The program, run separately, fails with status 1, and its merged output
// is just the message.
TEST_F(ServerToClient, AnIDOneCharacterOffKeepsThePreviousImport)
{
    auto &main = client.start();
    main.setStringValueID(kID);
    client.panels.openAnswer = exported;
    main.loadFromFile();
    ASSERT_EQ(main.controls.usersTableController.count(), 2u);

    main.setStringValueID("Pz8cVn1QyR5tGb6Jw2Kf");
    main.controls.usersTableController.setSelectionIndex(1);
    main.loadFromFile();
    EXPECT_EQ(client.alerts.errors, (std::vector<std::string>{"ID Tarnwick is not correct"}));
    EXPECT_EQ(main.controls.usersTableController.count(), 2u);
    EXPECT_EQ(main.controls.userName.stringValue(), "marek");
    EXPECT_EQ(main.sharedSecretValue(), "installed secret");

    const auto printed =
        runPellory({"import", exported, "--id-stdin"}, "Pz8cVn1QyR5tGb6Jw2Kf\n", client.data.str());
    EXPECT_EQ(printed.exitStatus, 1);
    EXPECT_EQ(printed.output, "ID Tarnwick is not correct\n");
}

} // namespace

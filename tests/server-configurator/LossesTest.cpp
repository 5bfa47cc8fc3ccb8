// Nothing lost or weakened in silence: a running server's settings change through
// no control, and every save or export that would lose or expose something says so.
#include "ConfiguratorSandbox.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using tarnwick::ServerConfigurator;
using testsupport::readFile;

namespace {

class Losses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = &sandbox.makeSavedServer();
        ASSERT_TRUE(sandbox.alerts.errors.empty());
        // Questions from the setup save are cleared so each test counts only its own.
        sandbox.alerts.questions.clear();
    }
    std::string installedSettings() const
    {
        return readFile(sandbox.system(ServerConfigurator::kRemoteAccessFile));
    }

    ConfiguratorSandbox sandbox;
    ServerConfigurator *main = nullptr;
};

TEST_F(Losses, ARunningServersSettingsChangeThroughNoControl)
{
    // The status tick of a running server locks the settings.
    sandbox.privileges.setRefuse(false);
    // tickUntil is given the status text to wait for and a 100 ms pause to run between tries.
    main->menuStartVPN();
    ASSERT_TRUE(sandbox.tickUntil(
        "VPN ON", [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }));
    auto &o = main->controls;
    const std::string secret = main->sharedSecretValue();
    const size_t dns = o.dnsServersTableController.count();
    o.dnsServersTableController.add();
    o.domainsTableController.add();
    main->GenSharedSecret();
    // All three edits are ignored while the server runs: the secret, the DNS count and the empty
    // domain list stay as they were.
    EXPECT_EQ(main->sharedSecretValue(), secret);
    EXPECT_EQ(o.dnsServersTableController.count(), dns);
    EXPECT_EQ(o.domainsTableController.count(), 0u);
    // Every control that could edit or save the settings is disabled; generating is enabled again
    // once the server is off.
    for (const vpn::Control *control : std::initializer_list<const vpn::Control *>{
             &o.btGenSharedSecret, &o.btAddDnsServer, &o.btRemoveDnsServer, &o.btAddDomain,
             &o.btRemoveDomain, &o.btSaveParamStatus})
        EXPECT_FALSE(control->isEnabled());
    EXPECT_EQ(o.serverState.stringValue(), "VPN ON");
    main->menuStopVPN();
    EXPECT_TRUE(sandbox.tickUntil(
        "VPN OFF", [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }));
    EXPECT_EQ(o.serverState.stringValue(), "VPN OFF");
    EXPECT_TRUE(o.btGenSharedSecret.isEnabled());
}

TEST_F(Losses, AnL2tpServerWithAnEmptySecretIsNotSaved)
{
    const std::string before = installedSettings();
    main->setSharedSecretValue("");
    // saveParam returns false and leaves both the installed settings and the keychain secret
    // untouched.
    EXPECT_FALSE(main->saveParam());
    ASSERT_EQ(sandbox.alerts.errors.size(), 1u);
    // The window names its own controls.
    EXPECT_NE(sandbox.alerts.errors[0].find("shared secret is empty. Type one or press Generate."),
              std::string::npos);
    EXPECT_EQ(installedSettings(), before);
    EXPECT_EQ(main->getPasswordKeychain(), "installed secret");
}

TEST_F(Losses, DnsServersThatAreNoAddressesAreSavedOnlyWhenConfirmed)
{
    auto &dns = main->controls.dnsServersTableController;
    dns.add();
    dns.selectedObject()->setDnsServer("dns.example.org");
    const std::string before = installedSettings();
    // A name that is no address is saved only once the question is answered yes; the first save
    // asks once and stops.
    EXPECT_FALSE(main->saveParam());
    ASSERT_EQ(sandbox.alerts.questions.size(), 1u);
    EXPECT_NE(sandbox.alerts.questions[0].find("\"dns.example.org\""), std::string::npos);
    EXPECT_EQ(installedSettings(), before);
    // With the answer set to yes, the second save writes the name.
    sandbox.alerts.answer = true;
    EXPECT_TRUE(main->saveParam());
    EXPECT_NE(installedSettings().find("dns.example.org"), std::string::npos);
    // IPv6 resolvers are addresses too.
    dns.selectedObject()->setDnsServer("2001:db8::53");
    // The answer is set to no, so a successful save here shows that no question was asked for the
    // IPv6 address.
    sandbox.alerts.answer = false;
    sandbox.alerts.questions.clear();
    EXPECT_TRUE(main->saveParam());
    EXPECT_TRUE(sandbox.alerts.questions.empty());
}

TEST_F(Losses, NoClientFileIsWrittenWithoutAConfiguratorID)
{
    // Without an ID, each of the three exports raises its own error and writes nothing.
    main->setStringValueID("");
    const fs::path out = sandbox.root.path() / "out";
    fs::create_directories(out);
    sandbox.panels.saveAnswer = (out / "all").string();
    sandbox.panels.directoryAnswer = out.string();
    main->saveConfigFileForAllUsers();
    main->saveConfigFileForEachUser();
    main->sendConfigFileForAllUsers();
    EXPECT_EQ(sandbox.alerts.errors.size(), 3u);
    for (const auto &error : sandbox.alerts.errors)
        EXPECT_NE(error.find("There is no configurator ID"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_TRUE(sandbox.workspace.opened.empty());
}

} // namespace

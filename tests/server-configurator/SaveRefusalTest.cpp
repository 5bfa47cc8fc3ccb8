// Saves that cannot be carried out whole: every reason is found before the first
// write and named, and nothing of the server changes.
#include "ConfiguratorSandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace fs = std::filesystem;
using tarnwick::ServerConfigurator;
using testsupport::readFile;

namespace {

constexpr const char *kKeychain = "/Library/Keychains/System.keychain";

class SaveRefusal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = &sandbox.makeSavedServer();
        ASSERT_TRUE(sandbox.alerts.errors.empty());
        before = snapshot();
    }

    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const char *path :
             {ServerConfigurator::kRemoteAccessFile, ServerConfigurator::kUsersFile,
              ServerConfigurator::kChapSecretsFile, kKeychain})
            files[path] = readFile(sandbox.system(path));
        return files;
    }

    ConfiguratorSandbox sandbox;
    ServerConfigurator *main = nullptr;
    std::map<std::string, std::string> before;
};

struct BadText
{
    const char *name;
    std::function<void(ServerConfigurator &)> edit;
    const char *reason;
};

class RefusedText : public SaveRefusal, public ::testing::WithParamInterface<BadText>
{
};

void addAccount(ServerConfigurator &main, const std::string &user, const std::string &password)
{
    main.controls.usersTableController.addObject(std::make_shared<vpn::Users>(user, password));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedText,
    ::testing::Values(
        BadText{"AccountNotUtf8", [](auto &m) { addAccount(m, "eve\xff", "pw"); }, "not UTF-8"},
        BadText{"PasswordWithNonCharacter", [](auto &m) { addAccount(m, "eve", "pw\xef\xbf\xbe"); },
                "U+FFFE"},
        BadText{"NameLongerThanAnyClientCarries",
                [](auto &m) { addAccount(m, std::string(1000, 'n'), "pw"); }, "longer than 128"},
        // pppd reads a password that starts with '@' from the file it names, and takes
        // the name "*" as any account.
        BadText{"PasswordNamingAFileForPppd", [](auto &m) { addAccount(m, "eve", "@/etc/shadow"); },
                "The account \"eve\" cannot be saved: its password starts with \"@\""},
        BadText{"NameMatchingEveryClient", [](auto &m) { addAccount(m, "*", "pw"); },
                "The account \"*\" cannot be saved: its name is \"*\""},
        BadText{"NameWithEscapeCodesShownEscaped",
                [](auto &m) { addAccount(m, "eve\x1b]0;owned\x07", "pw"); },
                "The account \"eve\\x1b]0;owned\\x07\" cannot be saved: its name contains a "
                "control character"},
        BadText{"DnsServerWithCarriageReturn",
                [](auto &m) {
                    m.controls.dnsServersTableController.add();
                    m.controls.dnsServersTableController.selectedObject()->setDnsServer(
                        "192.0.2.1\r");
                },
                "A DNS server"},
        BadText{"DomainWithNonCharacter",
                [](auto &m) {
                    m.controls.domainsTableController.add();
                    m.controls.domainsTableController.selectedObject()->setDomain(
                        "corp\xef\xbf\xbf.example");
                },
                "A search domain"},
        BadText{"PoolAddressWithControlCharacter",
                [](auto &m) {
                    m.controls.service(vpn::keys::kPptpService)
                        .firstAddress.setStringValue("10.0.0.1\x1b[2J");
                },
                "first PPTP client address"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(RefusedText, IsNamedBeforeAnythingIsWritten)
{
    GetParam().edit(*main);
    main->setSharedSecretValue("a new secret that must not be stored");
    main->saveParam();
    ASSERT_EQ(sandbox.alerts.errors.size(), 1u);
    EXPECT_NE(sandbox.alerts.errors[0].find(GetParam().reason), std::string::npos)
        << sandbox.alerts.errors[0];
    EXPECT_EQ(sandbox.alerts.errors[0].find("rights"), std::string::npos);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(SaveRefusal, AKeychainThatCannotBeWrittenStopsTheSaveAndSaysWhy)
{
    testsupport::writeFile(sandbox.system(kKeychain), "not a keychain");
    before = snapshot();
    main->controls.service(vpn::keys::kL2tpService).firstAddress.setStringValue("10.8.0.11");
    main->setSharedSecretValue("changed");
    main->saveParam();
    ASSERT_EQ(sandbox.alerts.errors.size(), 1u);
    EXPECT_NE(sandbox.alerts.errors[0].find("could not be stored in the keychain"),
              std::string::npos)
        << sandbox.alerts.errors[0];
    EXPECT_EQ(snapshot(), before);
}

} // namespace

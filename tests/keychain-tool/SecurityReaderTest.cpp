// The security reader run as a program, as the configurator runs it.

#include "Keychain.h"
#include "KeychainStatus.h"
#include "ProgramRun.h"
#include "SecurityOutput.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace vpn;

namespace {

// Each test gets its own temporary folder. folder is declared before keychainPath, so it already
// exists when folder.file() is called in keychainPath's initializer.
class SecurityReaderTest : public ::testing::Test
{
protected:
    TemporaryFolder folder;
    std::string keychainPath = folder.file("System.keychain");

    // Opens the keychain for update, adds one generic item and saves it. An ASSERT failing here
    // returns only from this helper, not from the calling test.
    void addItem(const std::string &service, const std::string &account, const std::string &data)
    {
        Keychain keychain;
        ASSERT_EQ(Keychain::openForUpdate(keychainPath, keychain), kKeychainSuccess);
        KeychainItem item;
        // The label is the service, which is why the expected listing shows labl equal to svce.
        item.label = service;
        item.service = service;
        item.account = account;
        item.data = data;
        ASSERT_EQ(keychain.addItem(item), kKeychainSuccess);
        ASSERT_EQ(keychain.save(), kKeychainSuccess);
    }

    // Prepends the subcommand and runs the built security program with the arguments as given,
    // keychain path last.
    ProgramResult find(std::vector<std::string> args)
    {
        args.insert(args.begin(), "find-generic-password");
        return runProgram(builtProgram("security"), args);
    }
};

TEST_F(SecurityReaderTest, ShowsAttributesOnOutputAndDataOnErrorStream)
{
    addItem("com.apple.net.racoon", "com.apple.ppp.l2tp", "the secret");

    // The combined "-ga" is -g, which asks for the data, followed by -a and its account.
    const auto result =
        find({"-ga", "com.apple.ppp.l2tp", "-s", "com.apple.net.racoon", keychainPath});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "keychain: \"" + keychainPath +
                              "\"\n"
                              "class: \"genp\"\n"
                              "attributes:\n"
                              "    \"acct\"<blob>=\"com.apple.ppp.l2tp\"\n"
                              "    \"labl\"<blob>=\"com.apple.net.racoon\"\n"
                              "    \"svce\"<blob>=\"com.apple.net.racoon\"\n");
    // The secret is on the error stream only; the standard output above carries just the
    // attributes.
    EXPECT_EQ(result.err, "password: \"the secret\"\n");

    // Without -g the same search succeeds but writes nothing to the error stream.
    const auto withoutData = find({"-a", "com.apple.ppp.l2tp", keychainPath});
    EXPECT_EQ(withoutData.exitStatus, 0);
    EXPECT_EQ(withoutData.err, "");
}

TEST_F(SecurityReaderTest, MatchesEveryGivenAttribute)
{
    addItem("svc", "other", "wrong one");
    addItem("svc", "wanted", "right one");

    EXPECT_EQ(secretFromSecurityOutput(find({"-g", "-a", "wanted", "-s", "svc", keychainPath}).err),
              "right one");
    // Both items share the service, and "other" was added first, so it is the one returned.
    EXPECT_EQ(secretFromSecurityOutput(find({"-gs", "svc", keychainPath}).err), "wrong one")
        << "without an account the first item with the service is taken";
}

TEST_F(SecurityReaderTest, NoMatchingItemExitsWith44AndNeverMentionsAPassword)
{
    addItem("com.apple.net.racoon", "someone else", "not this");
    const std::string missingKeychain = folder.file("none.keychain");
    // The three searches are a wrong account, an unknown service, and a keychain file that does
    // not exist.
    const std::vector<std::vector<std::string>> searches{
        {"-ga", "com.apple.ppp.l2tp", "-s", "com.apple.net.racoon", keychainPath},
        {"-g", "-s", "other.service", keychainPath},
        {"-ga", "com.apple.ppp.l2tp", missingKeychain},
    };
    for (const auto &search : searches) {
        // The trace names the keychain and the second argument, e.g. ".../System.keychain
        // com.apple.ppp.l2tp" for the first search.
        SCOPED_TRACE(search.back() + " " + search[1]);
        const auto result = find(search);
        EXPECT_EQ(result.exitStatus, 44);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err, "");
        // The word "password" may not appear even in the error text, so no output line can be
        // taken for a secret.
        EXPECT_EQ(result.err.find("password"), std::string::npos) << result.err;
        EXPECT_EQ(secretFromSecurityOutput(result.out + result.err), "");
    }
}

TEST_F(SecurityReaderTest, UnreadableKeychainIsAnErrorWithoutASecret)
{
    // Bytes that are not a keychain: the reader must exit with 1 and name the kKeychainDamaged
    // code.
    writeFileBytes(keychainPath, "damaged");
    const auto result = find({"-ga", "com.apple.ppp.l2tp", keychainPath});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err.find("password"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(std::to_string(kKeychainDamaged)), std::string::npos) << result.err;
    // Reading leaves the damaged file exactly as it was.
    EXPECT_EQ(readFileBytes(keychainPath), "damaged");
}

} // namespace

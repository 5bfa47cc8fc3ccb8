// dravik run as a program against a keychain file in a temporary folder.

#include "Keychain.h"
#include "KeychainStatus.h"
#include "ProgramRun.h"
#include "SecurityOutput.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <thread>

using namespace vpn;

namespace {

// These are the service and account under which dravik files its single item (see the field checks
// in StoringTwice...); readBySecurity looks the item up by exactly this pair.
const std::string kService = "com.apple.net.racoon";
const std::string kAccount = "com.apple.ppp.l2tp";

// Each test gets its own temporary folder, and keychainPath names System.keychain inside it; a
// test may point keychainPath elsewhere before its first run, as
// MissingFolderIsReportedAndNotCreated does.
class DravikTest : public ::testing::Test
{
protected:
    TemporaryFolder folder;
    std::string keychainPath = folder.file("System.keychain");

    /// Runs dravik; its exit status is 0 whatever happens.
    std::string dravik(std::vector<std::string> args, const std::string &input = {},
                       const std::vector<std::string> &environment = {})
    {
        // dravik reports failures as text on standard output, never through its exit status or
        // stderr, so every run, including runs expected to fail, must exit 0 with empty stderr;
        // the returned stdout is what the tests compare.
        const ProgramResult result = runProgram(builtProgram("dravik"), args, input, environment);
        EXPECT_EQ(result.exitStatus, 0) << "stderr: " << result.err;
        EXPECT_EQ(result.err, "");
        return result.out;
    }

    std::string dravikOnKeychain(std::vector<std::string> args, const std::string &input = {})
    {
        // -path goes last, so the caller's arguments come first in the order dravik sees them.
        args.insert(args.end(), {"-path", keychainPath});
        return dravik(args, input);
    }

    // The secret travels as a command-line argument; success prints nothing, so the return value
    // is empty unless dravik reports an error.
    std::string store(const std::string &secret) { return dravikOnKeychain({"-password", secret}); }

    std::string printed() { return dravikOnKeychain({"-getpassword", "1"}); }

    // Reads the file directly through the library rather than through dravik, so the checks see
    // the stored items and every field as written.
    std::vector<KeychainItem> items()
    {
        Keychain keychain;
        EXPECT_EQ(Keychain::open(keychainPath, keychain), kKeychainSuccess);
        return keychain.items();
    }

    /// What the configurator reads back through the security reader.
    std::string readBySecurity()
    {
        // security prints the password line on stderr, which is why the secret is parsed from
        // result.err and not from result.out.
        const ProgramResult result =
            runProgram(builtProgram("security"),
                       {"find-generic-password", "-ga", kAccount, "-s", kService, keychainPath});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        return secretFromSecurityOutput(result.err);
    }
};

TEST_F(DravikTest, StoreThenPrintGivesExactlyTheSecret)
{
    // A store that succeeds prints nothing at all.
    EXPECT_EQ(store("s3cret value"), "");
    EXPECT_EQ(printed(), "s3cret value");
    EXPECT_EQ(dravikOnKeychain({"-getpassword", ""}), "s3cret value")
        << "an empty value still counts as given";
}

TEST_F(DravikTest, StoringTwiceLeavesOneItemWithTheSecondSecret)
{
    store("first");
    store("second");

    // Storing twice replaces rather than adds: exactly one item remains, and it holds the second
    // secret.
    const auto stored = items();
    ASSERT_EQ(stored.size(), 1u);
    const KeychainItem &item = stored.front();
    EXPECT_EQ(item.itemClass, "genp");
    EXPECT_EQ(item.label, kService);
    EXPECT_EQ(item.service, kService);
    EXPECT_EQ(item.account, kAccount);
    EXPECT_EQ(item.data, "second");
    EXPECT_EQ(item.access.description, kService);
    // The trusted readers are the canonical paths of the built dravik and security programs plus
    // /usr/sbin/racoon, in that order; canonical resolves SUITE_BIN_DIR so that a symlinked build
    // folder still compares equal.
    const auto binFolder = std::filesystem::canonical(std::getenv("SUITE_BIN_DIR"));
    EXPECT_EQ(item.access.trustedReaders,
              (std::vector<std::string>{(binFolder / "dravik").string(),
                                        (binFolder / "security").string(), "/usr/sbin/racoon"}));
}

TEST_F(DravikTest, ExactlyOneOperationRunsByPrecedence)
{
    // Each row gives the arguments that follow -path, the standard input, the expected stdout and
    // the secret left afterwards. The rows fix the order store, then print, then delete, with
    // -passwordstdin beating -password; a key with no value counts as not given.
    const struct
    {
        const char *what;
        std::vector<std::string> args;
        std::string input;
        std::string expectedOutput;
        std::optional<std::string> expectedSecret; // nothing: no item left
    } cases[] = {
        {"only a path", {}, "", "", "old"},
        {"store wins over delete", {"-delkey", "1", "-password", "new"}, "", "", "new"},
        {"store wins over print", {"-password", "new", "-getpassword", "1"}, "", "", "new"},
        {"print wins over delete", {"-delkey", "1", "-getpassword", "1"}, "", "old", "old"},
        {"delete", {"-delkey", "yes"}, "", "", std::nullopt},
        {"empty secret", {"-password", ""}, "", "", ""},
        {"secret that looks like a key", {"-password", "-delkey"}, "", "", "-delkey"},
        {"key without a value", {"-getpassword"}, "", "", "old"},
        {"standard input wins over the argument",
         {"-password", "argument", "-passwordstdin", "1"},
         "from input",
         "",
         "from input"},
    };
    for (const auto &run : cases) {
        SCOPED_TRACE(run.what);
        // Every case starts from one item holding "old", so the delete case leaves none and each
        // other case shows which secret survives.
        store("old");
        auto args = run.args;
        // The path goes first so that a trailing key has no value.
        args.insert(args.begin(), {"-path", keychainPath});
        EXPECT_EQ(dravik(args, run.input), run.expectedOutput);
        const auto stored = items();
        if (run.expectedSecret) {
            ASSERT_EQ(stored.size(), 1u);
            EXPECT_EQ(stored.front().data, *run.expectedSecret);
        } else {
            EXPECT_TRUE(stored.empty());
        }
    }
}

TEST_F(DravikTest, OnlyAPathRunsNothingAndCreatesNoKeychain)
{
    // A run with no operation must print nothing, and the next line checks that it leaves no file
    // behind.
    EXPECT_EQ(dravikOnKeychain({}), "");
    EXPECT_FALSE(std::filesystem::exists(keychainPath));
}

TEST_F(DravikTest, DeleteThenPrintPrintsNothing)
{
    store("gone soon");
    EXPECT_EQ(dravikOnKeychain({"-delkey", "1"}), "");
    EXPECT_EQ(printed(), "");
    // Deleting an already deleted item prints nothing either, and printing still gives an empty
    // line of output.
    EXPECT_EQ(dravikOnKeychain({"-delkey", "1"}), "") << "deleting nothing is silent";
    EXPECT_EQ(printed(), "");
}

TEST_F(DravikTest, KeychainFileIsReadableByItsOwnerOnly)
{
    // A umask of 0 takes the mask away, so the 0600 seen afterwards comes from dravik itself; the
    // child process inherits the mask. It is restored before the assertions so that a failing
    // check cannot leave it at 0.
    const mode_t previous = ::umask(0);
    store("private");
    ::umask(previous);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(keychainPath.c_str(), &info), 0);
    // Masking with 07777 keeps the setuid, setgid and sticky bits too, so any of them would also
    // fail the check.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST_F(DravikTest, HostileSecretsAreStoredAndReadBackByteExact)
{
    const std::string marker = folder.file("touched");
    const struct
    {
        const char *what;
        std::string secret;
    } cases[] = {
        {"blanks", "  two  blanks and tab\t "},
        {"quotes", "\"double\" and 'single' \"unclosed"},
        {"semicolons", "a; rm -rf /; b;"},
        {"command substitution", "$(touch " + marker + ")"},
        {"backticks", "`touch " + marker + "`"},
        {"backslashes", "\\ \\\\ \\n \\\""},
        {"empty", ""},
        {"line feeds kept", "one\ntwo\n"},
        {"leading dash", "-password"},
        {"outside ASCII", "caf\xc3\xa9 \xe2\x82\xac \xff\xfe"},
        {"nul byte", std::string("before\0after", 12)},
    };
    for (const auto &hostile : cases) {
        SCOPED_TRACE(hostile.what);
        // The first pass feeds the secret on standard input, which carries every byte including
        // NUL, and reads it back both through dravik and through security.
        EXPECT_EQ(dravikOnKeychain({"-passwordstdin", "1"}, hostile.secret), "");
        EXPECT_EQ(printed(), hostile.secret);
        EXPECT_EQ(readBySecurity(), hostile.secret);

        if (hostile.secret.find('\0') != std::string::npos)
            continue; // no command line can carry it
        // Storing a different secret first means the following store must replace a value rather
        // than find the same one already there.
        store("something else");
        EXPECT_EQ(store(hostile.secret), "");
        EXPECT_EQ(printed(), hostile.secret);
        EXPECT_EQ(readBySecurity(), hostile.secret);
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
    // Every store replaces the one item, so after all cases exactly one item remains.
    EXPECT_EQ(items().size(), 1u);
}

TEST_F(DravikTest, DamagedKeychainIsNeverOverwritten)
{
    const std::string damaged = "not a keychain at all\n";
    writeFileBytes(keychainPath, damaged);

    // Each write attempt reports kKeychainDamaged on stdout, in the form "Couldn't get system
    // keychain: <status>", while the exit status stays 0.
    EXPECT_EQ(store("new"),
              "Couldn't get system keychain: " + std::to_string(kKeychainDamaged) + "\n");
    EXPECT_EQ(dravikOnKeychain({"-passwordstdin", "1"}, "new"),
              "Couldn't get system keychain: " + std::to_string(kKeychainDamaged) + "\n");
    EXPECT_EQ(printed(), "");
    EXPECT_EQ(dravikOnKeychain({"-delkey", "1"}), "");
    // The file must still hold exactly the bytes written before any run.
    EXPECT_EQ(readFileBytes(keychainPath), damaged);
}

TEST_F(DravikTest, MissingFolderIsReportedAndNotCreated)
{
    // Changing keychainPath before any run points every fixture helper at a folder that does not
    // exist.
    keychainPath = folder.file("missing/System.keychain");
    EXPECT_EQ(store("new"),
              "Couldn't get system keychain: " + std::to_string(kKeychainNoSuchFolder) + "\n");
    EXPECT_EQ(printed(), "");
    // dravik must not create a missing parent folder.
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
}

TEST_F(DravikTest, FailedWriteKeepsTheOldSecret)
{
    store("old secret");
    const std::string before = readFileBytes(keychainPath);
    // No file may grow: the new keychain cannot be written, the old one must survive.
    const ProgramResult result = runProgram(
        "/bin/sh", {"-c", "ulimit -f 0; trap '' XFSZ; exec \"$0\" \"$@\"", builtProgram("dravik"),
                    "-password", "new secret", "-path", keychainPath});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out,
              "Error creating keychain item: " + std::to_string(kKeychainWriteFailed) + "\n");
    // The file is byte-identical and the old secret still prints, so the failed save left the old
    // file in place.
    EXPECT_EQ(readFileBytes(keychainPath), before);
    EXPECT_EQ(printed(), "old secret");
    // Names starting with ".System.keychain." are the writer's copies (HostileKeychainTest removes
    // one); none may remain after the failure.
    for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find(".System.keychain."), std::string::npos)
            << "temporary file left behind: " << entry.path();
}

TEST_F(DravikTest, ConcurrentStoresLeaveOneValidItem)
{
    // Twenty dravik processes store at once, each started from its own thread.
    constexpr int kWriters = 20;
    std::vector<std::string> outputs(kWriters);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([&, i] {
            // Each thread writes only its own slot of outputs, so the vector needs no lock.
            outputs[static_cast<std::size_t>(i)] = store("secret number " + std::to_string(i));
        });
    }
    for (auto &writer : writers)
        writer.join();

    EXPECT_EQ(outputs, std::vector<std::string>(kWriters)) << "every store succeeds";
    const auto stored = items();
    ASSERT_EQ(stored.size(), 1u);
    // Which writer wins is not fixed; the test requires only one whole item holding one of the
    // written secrets.
    EXPECT_TRUE(stored.front().data.starts_with("secret number ")) << stored.front().data;
}

TEST_F(DravikTest, DefaultKeychainIsTheSystemKeychainUnderTheSystemRoot)
{
    // With VPN_SYSTEM_ROOT set, the default keychain is root/etc/vpnd/System.keychain. The folder
    // is created first because dravik does not create missing folders.
    const std::string root = folder.file("root");
    std::filesystem::create_directories(root + "/etc/vpnd");
    const std::vector<std::string> environment{"VPN_SYSTEM_ROOT=" + root};
    const std::string mapped = root + "/etc/vpnd/System.keychain";

    EXPECT_EQ(dravik({"-password", "by default"}, {}, environment), "");
    ASSERT_TRUE(std::filesystem::exists(mapped));
    EXPECT_EQ(dravik({"-getpassword", "1"}, {}, environment), "by default");
    EXPECT_EQ(dravik({"-getpassword", "1", "-path", "/Library/Keychains/System.keychain"}, {},
                     environment),
              "by default")
        << "the server's name of the System keychain maps to the same file";
}

} // namespace

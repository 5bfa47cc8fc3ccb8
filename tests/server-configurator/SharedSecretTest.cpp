/*
 * Stores the shared secret through the privileged helper and reads it back from the keychain. The
 * cases cover every kind of text arriving unchanged without shell expansion, a second store
 * replacing the first, and refused rights storing and reading nothing. Further cases check that
 * the secret never shows on the helper's command line, in the working folder, or in any process's
 * /proc cmdline. HelperRecorder wraps the sandbox executor to capture the words of each helper run
 * before passing them on. The process-list test runs a watcher thread alongside the stores and a
 * control process that proves the watcher can see arguments at all.
 */
#include "AtomicFile.h"
#include "ConfiguratorSandbox.h"
#include "ProcessRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace fs = std::filesystem;

namespace {

/// Records the words of each run of the helper, then runs it as the sandbox would.
class HelperRecorder : public vpn::PrivilegedExecutorSandbox
{
public:
    // One entry per helper run: its words joined with a space after each, so a substring search
    // finds any word.
    std::vector<std::string> commandLines;

protected:
    // Called for every helper run; only the words are recorded, not input, so a secret handed over
    // as input never lands on a recorded line.
    vpn::ChildProcess startHelper(const std::vector<std::string> &words,
                                  const std::string &input) override
    {
        std::string line;
        for (const auto &word : words)
            line += word + ' ';
        commandLines.push_back(line);
        return PrivilegedExecutorSandbox::startHelper(words, input);
    }
};

struct SecretCase
{
    const char *name;
    std::string secret;
};

class SharedSecretRoundTrip : public ::testing::TestWithParam<SecretCase>
{
};

// Several cases carry shell syntax that would run touch INJECTED_BY_SECRET if a shell ever
// evaluated the secret; the empty case checks that an empty secret still round-trips as empty.
INSTANTIATE_TEST_SUITE_P(
    Secrets, SharedSecretRoundTrip,
    ::testing::Values(SecretCase{"Empty", ""}, SecretCase{"Plain", "s3cretValue"},
                      SecretCase{"BlanksQuotesSemicolons", "a b 'c' \"d\" ; e;f"},
                      SecretCase{"CommandSubstitution", "$(touch INJECTED_BY_SECRET)"},
                      SecretCase{"Backticks", "`touch INJECTED_BY_SECRET` x"},
                      SecretCase{"Backslashes", "back\\slash\\\\ \\n \\'"},
                      SecretCase{"LineFeed", "two\nlines"},
                      SecretCase{"NotAscii", "gr\xc3\xbc\xc3\x9f"
                                             "e"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(SharedSecretRoundTrip, StoredSecretReadsBackUnchangedAndNothingRuns)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    // Without the dravik helper beside the test binary no store can run, so the test stops here
    // with that reason.
    ASSERT_FALSE(main.pathFileDravik().empty()) << "dravik must be built beside the tests";

    main.setSharedSecretValue(GetParam().secret);
    main.setSharedSecret();
    EXPECT_EQ(main.getPasswordKeychain(), GetParam().secret);

    // The marker file is looked for in the test's current directory, the sandbox working folder
    // and the sandbox root, the places a relative touch could have run.
    EXPECT_FALSE(fs::exists("INJECTED_BY_SECRET"));
    EXPECT_FALSE(fs::exists(sandbox.workDir() / "INJECTED_BY_SECRET"));
    EXPECT_FALSE(fs::exists(sandbox.root.path() / "INJECTED_BY_SECRET"));
}

TEST(SharedSecret, NoItemReadsEmpty)
{
    ConfiguratorSandbox sandbox;
    // With no stored item, reading gives an empty string rather than an error.
    EXPECT_EQ(sandbox.make().getPasswordKeychain(), "");
}

TEST(SharedSecret, StoringAgainReplacesTheSecret)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    main.setSharedSecretValue("first");
    main.setSharedSecret();
    main.setSharedSecretValue("second");
    main.setSharedSecret();
    EXPECT_EQ(main.getPasswordKeychain(), "second");
}

TEST(SharedSecret, RefusedRightsStoreNothingAndReadEmpty)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    main.setSharedSecretValue("kept");
    main.setSharedSecret();

    sandbox.privileges.setRefuse(true);
    // After the refusal, a read is refused as well and gives "", so the empty result here does not
    // show whether "never stored" was written.
    main.checkAuthorization(); // drops the rights gained so far
    main.setSharedSecretValue("never stored");
    main.setSharedSecret();
    EXPECT_EQ(main.getPasswordKeychain(), "");

    sandbox.privileges.setRefuse(false);
    // Once rights return, the first value reads back, which shows the refused store did not
    // replace it.
    EXPECT_EQ(main.getPasswordKeychain(), "kept");
}

TEST(SharedSecret, NeverOnTheHelpersCommandLineNorInAFolder)
{
    ConfiguratorSandbox sandbox;
    HelperRecorder recorder;
    auto services = sandbox.services();
    services.privileges = &recorder;
    tarnwick::ServerConfigurator main(services);
    main.setSharedSecretValue("Zq8unmistakable-secret");
    ASSERT_TRUE(main.setSharedSecret()) << main.privilegeProblem();
    // One store makes exactly one helper run, and its words name the store-secret action but not
    // the secret.
    ASSERT_EQ(recorder.commandLines.size(), 1u);
    EXPECT_NE(recorder.commandLines[0].find("store-secret"), std::string::npos);
    EXPECT_EQ(recorder.commandLines[0].find("Zq8unmistakable-secret"), std::string::npos);
    const fs::path work = main.getCurrentDir();
    // The working folder may be missing or empty, but must not hold a file, since a secret left in
    // one would outlive the store.
    EXPECT_FALSE(fs::exists(work) && !fs::is_empty(work));
    EXPECT_EQ(main.getPasswordKeychain(), "Zq8unmistakable-secret");
}

TEST(SharedSecret, NeverSeenInTheProcessList)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    const std::string secret = "Wv3process-list-probe";

    std::atomic<bool> done{false};
    std::atomic<int> scans{0};
    std::atomic<bool> seen{false};
    // A process that does show a text in its arguments proves the watcher can see one.
    const std::string control = "Wv3control-argument";
    std::atomic<bool> seenControl{false};
    // Scans /proc over and over until done is set; scans counts finished passes so the test can
    // tell the watcher really ran.
    std::thread watcher([&] {
        while (!done) {
            std::error_code error;
            for (fs::directory_iterator it("/proc", error), end; !error && it != end;
                 it.increment(error)) {
                const std::string name = it->path().filename().string();
                // Only all-digit entries are processes; entries such as "self" are skipped.
                if (name.find_first_not_of("0123456789") != std::string::npos)
                    continue;
                // Processes come and go while we look: a vanished one reads as "".
                const std::string cmdline = vpn::readWholeFile(it->path().string() + "/cmdline");
                if (cmdline.find(secret) != std::string::npos)
                    seen = true;
                if (cmdline.find(control) != std::string::npos)
                    seenControl = true;
            }
            ++scans;
        }
    });
    // sh -c takes the word after the script as its $0, so the control text sits in this process's
    // cmdline for the half second it sleeps, while the five stores run.
    auto visible = vpn::ProcessRunner::start("/bin/sh", {"-c", "sleep 0.5", control});
    for (int i = 0; i < 5; ++i) {
        main.setSharedSecretValue(secret);
        main.setSharedSecret();
    }
    // The watcher is stopped only after the control process ends, so it has looked for the whole
    // time the stores ran.
    visible.wait();
    done = true;
    watcher.join();
    // Both a finished scan and a sighting of the control text are needed before a secret that was
    // never seen means anything.
    EXPECT_GT(scans.load(), 0);
    EXPECT_TRUE(seenControl.load());
    EXPECT_FALSE(seen.load());
    EXPECT_EQ(main.getPasswordKeychain(), secret);
}

} // namespace

// A whole round from a shell without a display: the server set up, started,
// exported and read by the client configurator, stopped. Secrets never show in the
// process list, and the shell completes the commands.
#include "CommandLineSandbox.h"
#include "ProcessTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

// Runs the whole flow as separate program runs sharing one sandbox. It sets both services,
// replaces the seeded accounts with three new ones, generates an ID, starts the server, exports,
// imports with the client program, writes one client's document, and stops.
TEST(TarnwickRound, FromSettingsToTheClientsConnectionDocument)
{
    CommandLineSandbox sandbox;
    const auto set = sandbox.tarnwick({"set", "--l2tp", "on", "--l2tp-range", "10.20.0.10",
                                       "10.20.0.50", "--pptp", "on", "--pptp-range", "10.21.0.10",
                                       "10.21.0.50", "--dns", "10.20.0.1"});
    ASSERT_EQ(set.exitStatus, 0) << set.err;
    // delete-all comes first so that the added accounts are numbered from User1.
    ASSERT_EQ(sandbox.tarnwick({"users", "delete-all"}).exitStatus, 0);
    const auto added = sandbox.tarnwick({"users", "add", "--count", "3"});
    ASSERT_EQ(added.exitStatus, 0) << added.err;
    EXPECT_EQ(added.out, "User1\nUser2\nUser3\n");
    ASSERT_EQ(sandbox.tarnwick({"id", "generate"}).exitStatus, 0);

    const auto started = sandbox.tarnwick({"start"});
    ASSERT_EQ(started.exitStatus, 0) << started.err;
    EXPECT_EQ(sandbox.tarnwick({"status"}).out, "VPN ON\n");
    EXPECT_EQ(sandbox.tarnwick({"status", "--json"}).out,
              "{\"running\":true,\"status\":\"VPN ON\"}\n");
    // As in the window, the settings of a running server cannot be saved.
    const auto locked = sandbox.tarnwick({"set", "--pptp", "off"});
    EXPECT_EQ(locked.exitStatus, 1);
    EXPECT_TRUE(locked.err.starts_with("The VPN server is running")) << locked.err;

    // The export is given a path without an extension. The import then reads exported + ".txt", so
    // the command adds ".txt" itself.
    const std::string exported = (sandbox.home.path() / "clients").string();
    ASSERT_EQ(
        sandbox.tarnwick({"export", "--all", "-o", exported, "--server", "203.0.113.7"}).exitStatus,
        0);
    const auto id = sandbox.tarnwick({"id", "show"});
    ASSERT_EQ(id.exitStatus, 0) << id.err;

    // The client program reads the ID from standard input, here the output of id show with its
    // trailing newline.
    const auto imported = sandbox.pellory({"import", exported + ".txt", "--id-stdin"}, id.out);
    ASSERT_EQ(imported.exitStatus, 0) << imported.err;
    EXPECT_NE(imported.out.find("L2TP: on\nPPTP: on\n"), std::string::npos) << imported.out;
    EXPECT_NE(imported.out.find("DNS servers: 10.20.0.1\n"), std::string::npos);
    // Imported passwords are masked, and the first account is marked as selected.
    EXPECT_NE(imported.out.find("Accounts:\n  User1 ******** (selected)\n  User2 ********\n"
                                "  User3 ********\n"),
              std::string::npos)
        << imported.out;

    const fs::path document = sandbox.home.path() / "User2.internetconnect";
    const auto written = sandbox.pellory(
        {"document", exported + ".txt", "--user", "User2", "-o", document.string(), "--id-stdin"},
        id.out);
    ASSERT_EQ(written.exitStatus, 0) << written.err;
    EXPECT_NE(readFile(document).find("User2"), std::string::npos);

    const auto stopped = sandbox.tarnwick({"stop"});
    EXPECT_EQ(stopped.exitStatus, 0) << stopped.err;
    EXPECT_EQ(stopped.out, "VPN OFF\n");
    const auto status = sandbox.tarnwick({"status"});
    EXPECT_EQ(status.exitStatus, 0);
    EXPECT_EQ(status.out, "VPN OFF\n");
}

// For each command that takes a secret on standard input, a watcher thread reads the text of all
// processes while the command runs and must never find the secret. At least one scan must happen,
// so a watcher that never ran cannot pass.
TEST(TarnwickRound, SecretsNeverShowInTheProcessList)
{
    CommandLineSandbox sandbox;
    struct Case
    {
        std::vector<std::string> arguments;
        std::string secret;
    };
    const Case cases[] = {
        {{"set", "--secret-stdin"}, "Watched-Shared-Secret-7731"},
        {{"id", "set", "--stdin"}, "Watched-Configurator-ID-4402"},
        {{"users", "set-password", "marek", "--stdin"}, "Watched-Account-Password-9105"},
    };
    for (const auto &c : cases) {
        std::atomic<bool> running{true};
        std::atomic<bool> seen{false};
        std::atomic<int> scans{0};
        std::thread watcher;
        // The last argument receives the child's process id; this callback starts the watch once
        // the child is running.
        const auto result = runProgram(
            builtProgram("tarnwick"), c.arguments, c.secret + "\n", sandbox.environment(),
            [&](pid_t pid) {
                // The command waits for its input: the watch starts once it sees it.
                const fs::path own = "/proc/" + std::to_string(pid) + "/cmdline";
                // Polls up to 500 times at 2 ms, about one second, until the child's cmdline names
                // tarnwick. It then checks that the subcommand is among the child's arguments.
                for (int i = 0; i < 500 && readFile(own).find("tarnwick") == std::string::npos; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                EXPECT_NE(readFile(own).find(c.arguments[0]), std::string::npos);
                // The thread holds running, seen, scans and c by reference. It is joined before
                // the loop moves to the next case, while all of them are still alive.
                watcher = std::thread([&] {
                    while (running) {
                        if (testsupport::processTexts().find(c.secret) != std::string::npos)
                            seen = true;
                        ++scans;
                    }
                });
            });
        // running is cleared only after runProgram returns, so the scans cover the whole run of
        // the command.
        running = false;
        watcher.join();
        EXPECT_EQ(result.exitStatus, 0) << c.arguments[0] << result.err;
        EXPECT_GT(scans.load(), 0);
        EXPECT_FALSE(seen.load()) << c.arguments[0];
    }
    // Each secret did arrive where it belongs.
    EXPECT_EQ(sandbox.tarnwick({"id", "show"}).out, "Watched-Configurator-ID-4402\n");
    // The account password did reach the chap-secrets file.
    EXPECT_NE(readFile(sandbox.file("etc/ppp/chap-secrets")).find("Watched-Account-Password-9105"),
              std::string::npos);
    EXPECT_NE(sandbox.tarnwick({"show", "--secrets"}).out.find("Watched-Shared-Secret-7731"),
              std::string::npos);
}

// Sources the completion script, sets COMP_WORDS to the words and COMP_CWORD to the index of the
// last word, calls _tarnwick and prints COMPREPLY.
TEST(TarnwickRound, TheShellCompletesCommandsAndTheirOptions)
{
    const std::string script = std::string(std::getenv("SUITE_SOURCE_DIR")) +
                               "/server-configurator/cli/tarnwick.bash-completion";
    const auto complete = [&script](const std::string &words) {
        const auto result =
            runProgram("/bin/bash", {"-c",
                                     "source \"$1\"; COMP_WORDS=($2); COMP_CWORD=$3; _tarnwick; "
                                     "echo \"${COMPREPLY[*]}\"",
                                     "bash", script, words,
                                     std::to_string(std::count(words.begin(), words.end(), ' '))});
        return result.out;
    };
    EXPECT_EQ(complete("tarnwick us"), "users\n");
    EXPECT_EQ(complete("tarnwick users a"), "add\n");
    // Global options such as --privileges sandbox may come before the command and its words.
    EXPECT_EQ(complete("tarnwick --privileges sandbox users set-password anna --st"), "--stdin\n");
    EXPECT_EQ(complete("tarnwick set --pptp o"), "on off\n");
    EXPECT_EQ(complete("tarnwick id g"), "generate\n");
    EXPECT_EQ(complete("tarnwick --privileges sandbox-r"), "sandbox-refuse\n");
}

} // namespace

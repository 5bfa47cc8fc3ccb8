/*
 * Checks the platform layer piece by piece: mapping server paths and group names onto the real
 * root or a sandbox root, choosing the daemon command, passing text unchanged through shell
 * quoting and the process runner, replacing files atomically for the owner only, keeping settings
 * across a reopen, and the helper's field framing. Tests that set VPN_SYSTEM_ROOT or
 * VPN_DEFAULTS_DIR unset them again at their end.
 */
#include "AtomicFile.h"
#include "HelperFields.h"
#include "PrivilegedExecutorLinux.h"
#include "ProcessRunner.h"
#include "SettingsUserDefaults.h"
#include "ShellQuote.h"
#include "SystemPaths.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vpn;

namespace {

TEST(SystemPathsTest, ServerNamesMapToLinuxPlacesUnderTheRoot)
{
    const SystemPaths real;
    EXPECT_EQ(real.map("/private/etc/ppp/chap-secrets"), "/etc/ppp/chap-secrets");
    EXPECT_EQ(real.map("/Library/Keychains/System.keychain"), "/etc/vpnd/System.keychain");

    // The trailing slash is dropped from the root, and a root of / is stored as empty.
    const SystemPaths sandbox("/tmp/box/");
    EXPECT_EQ(sandbox.root(), "/tmp/box");
    EXPECT_EQ(sandbox.map("/private/etc/ppp/chap-secrets"), "/tmp/box/etc/ppp/chap-secrets");
    // Paths the table does not know keep their name, under the root.
    EXPECT_EQ(sandbox.map("/var/run/thing"), "/tmp/box/var/run/thing");
    // Programs are the machine's own even in a sandbox.
    EXPECT_EQ(sandbox.map("/usr/sbin/chown"), "/bin/chown");
    EXPECT_EQ(sandbox.map("/bin/sh"), "/bin/sh");
    EXPECT_EQ(SystemPaths("/").root(), "");

    EXPECT_EQ(SystemPaths::groupName("wheel"), "root");
    EXPECT_EQ(SystemPaths::groupName("staff"), "staff");
}

TEST(SystemPathsTest, RootComesFromTheArgumentsBeforeTheEnvironment)
{
    ::setenv("VPN_SYSTEM_ROOT", "/from/env", 1);
    const char *withFlag[] = {"prog", "--system-root", "/from/flag"};
    const char *withEquals[] = {"prog", "--system-root=/from/equals"};
    const char *without[] = {"prog", "--other"};
    EXPECT_EQ(SystemPaths::fromArguments(3, withFlag).root(), "/from/flag");
    EXPECT_EQ(SystemPaths::fromArguments(2, withEquals).root(), "/from/equals");
    EXPECT_EQ(SystemPaths::fromArguments(2, without).root(), "/from/env");
    ::unsetenv("VPN_SYSTEM_ROOT");
    EXPECT_FALSE(SystemPaths::fromEnvironment().isSandboxed());
}

// The daemon the agent asks for connections: vpnd on the real system (the one installed with
// the programs first), the simulator on a sandbox root only.
TEST(SystemPathsTest, TheRealSystemRunsVpndAndOnlyASandboxTheSimulator)
{
    testsupport::TempDir prefix;
    const std::string bin = (prefix.path() / "bin").string();
    const std::string installed = (prefix.path() / "sbin" / "vpnd").string();
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(prefix.path() / "sbin");
    const SystemPaths real;

    // Not installed with the programs: another vpnd, never the simulator.
    for (const std::string &command : {real.activeConnectionsCommand(bin).front()}) {
        EXPECT_EQ(command.find("simulator"), std::string::npos) << command;
        EXPECT_NE(command.find("/vpnd"), std::string::npos) << command;
    }

    // bin is prefix/bin, so a vpnd in the sibling prefix/sbin counts as installed with the
    // programs once it exists and is executable.
    testsupport::writeFile(installed, "#!/bin/sh\n");
    ::chmod(installed.c_str(), 0755);
    EXPECT_EQ(real.activeConnectionsCommand(bin),
              (std::vector<std::string>{installed, "--routes"}));

    const SystemPaths sandbox("/tmp/box");
    EXPECT_EQ(
        sandbox.activeConnectionsCommand(bin),
        (std::vector<std::string>{bin + "/netstat-simulator", "-rn", "--system-root", "/tmp/box"}));
}

TEST(ShellQuoteTest, EveryTextReachesTheCommandUnchanged)
{
    for (const std::string &text :
         {std::string(""), std::string("plain"), std::string("two words"), std::string("it's"),
          std::string("\"double\""), std::string("$(touch NEVER)"), std::string("`touch NEVER`"),
          std::string("a;b|c&d>e"), std::string("back\\slash"), std::string("line\nfeed"),
          std::string("''''"), std::string("*?[]~")}) {
        // printf %s adds no newline, so the output must equal the text exactly; had $(...) or
        // backticks been expanded, a file NEVER would appear in the working directory.
        const auto result = ProcessRunner::run("/bin/sh", {"-c", "printf %s " + shellQuote(text)});
        EXPECT_EQ(result.output, text);
    }
    EXPECT_FALSE(std::filesystem::exists("NEVER"));
}

TEST(ProcessRunnerTest, ArgumentsInputAndStatus)
{
    // "sh" becomes $0, so "$@" holds the two words after it; $HOME arrives literally because
    // arguments reach the program directly, not through a shell line.
    auto result = ProcessRunner::run(
        "/bin/sh", {"-c", "cat; printf '|%s' \"$@\"; exit 3", "sh", "one arg", "$HOME"},
        "from stdin");
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.output, "from stdin|one arg|$HOME");

    EXPECT_FALSE(ProcessRunner::run("/nonexistent/program", {}).started);
}

TEST(AtomicFileTest, WritesForTheOwnerOnlyAndReplacesWhole)
{
    testsupport::TempDir dir;
    const std::string path = dir.str() + "/file";
    ::umask(0);
    ASSERT_TRUE(writeFileAtomically(path, "first"));
    ::umask(022);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The explicit length keeps the embedded NUL, which a plain literal would cut off.
    ASSERT_TRUE(writeFileAtomically(path, std::string("second\0with nul", 15), 0644));
    EXPECT_EQ(readWholeFile(path), std::string("second\0with nul", 15));
    EXPECT_FALSE(writeFileAtomically(dir.str() + "/missing/folder/file", "x"));
    // One entry in the folder: neither the failed write nor the replacements left temporary files
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(SettingsUserDefaultsTest, TextsAndFlagsSurviveAReopen)
{
    testsupport::TempDir dir;
    ::setenv("VPN_DEFAULTS_DIR", dir.str().c_str(), 1);
    {
        SettingsUserDefaults defaults("tarnwick-test");
        EXPECT_FALSE(defaults.stringForKey("lengthID").has_value());
        EXPECT_FALSE(defaults.boolForKey("showID"));
        defaults.setString("lengthID", "12");
        defaults.setBool("showID", true);
        EXPECT_EQ(defaults.fileName(), dir.str() + "/tarnwick-test.ini");
    }
    SettingsUserDefaults again("tarnwick-test");
    EXPECT_EQ(again.stringForKey("lengthID"), "12");
    EXPECT_TRUE(again.boolForKey("showID"));
    again.removeKey("lengthID");
    EXPECT_FALSE(again.stringForKey("lengthID").has_value());
    ::unsetenv("VPN_DEFAULTS_DIR");
}

// What the privileged helper reads and answers: any bytes pass through unchanged, and
// anything that is not exactly the framing is refused as a whole.
TEST(HelperFieldsTest, CarryAnyBytesAndRefuseAnythingElse)
{
    // A newline, a NUL, a 0xff byte, an empty value and quotes, so the framing cannot rely on any
    // delimiter inside a value.
    const vpn::HelperFields fields{{"secret", std::string("a\n2 3\0\xff", 8)},
                                   {"empty", ""},
                                   {"chap-secrets", "\"anna\" * \"pw\" *\n"}};
    const std::string text = vpn::encodeHelperFields(fields);
    EXPECT_EQ(vpn::decodeHelperFields(text), fields);
    EXPECT_EQ(vpn::decodeHelperFields(""), vpn::HelperFields{});

    // Too few or too many bytes for the length, no newline after the value, no length, an
    // uppercase name, a negative, non-numeric or overflowing length, a repeated name, a slash in
    // the name, an empty name.
    for (const char *bad :
         {"secret 3\nab", "secret 3\nabcd", "secret 2\nab", "secret\nab\n", "Secret 2\nab\n",
          "secret -1\nab\n", "secret 2x\nab\n", "a 1\nx\na 1\ny\n", "se/cret 1\nx\n", " 1\nx\n",
          "secret 99999999999999999999\nx\n"}) {
        std::string why;
        EXPECT_FALSE(vpn::decodeHelperFields(bad, 1024, &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
    // The second argument caps the input size: the valid text, one byte over that cap, is refused.
    EXPECT_FALSE(vpn::decodeHelperFields(text, text.size() - 1));
}

} // namespace

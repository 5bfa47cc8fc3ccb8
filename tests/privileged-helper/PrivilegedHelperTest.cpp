// The privileged helper as another local account would attack it: it does the
// suite's own operations only, never follows a link or a name someone else can
// change, and takes no sandbox once it gained rights.
#include "HelperFields.h"
#include "OtherAccount.h"
#include "ProcessRunner.h"
#include "ServerFiles.h"
#include "SystemPaths.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::OtherAccount;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

std::string helperProgram()
{
    return vpn::SystemPaths::executableDir() + "/vpn-suite-privileged";
}

struct HelperRun
{
    int status = -1;
    vpn::HelperFields fields;
    /// What the helper said went wrong; "" when it said nothing.
    std::string error() const
    {
        const auto found = fields.find("error");
        return found == fields.end() ? std::string() : found->second;
    }
};

/// Runs the helper with `words` and `input` fields; `environment` entries go first
/// (through env, which also clears the marks of an outer sudo).
HelperRun runHelper(const std::vector<std::string> &words, const vpn::HelperFields &input = {},
                    const std::vector<std::string> &environment = {},
                    const std::string &program = helperProgram())
{
    std::vector<std::string> arguments{"-u", "SUDO_UID", "-u", "PKEXEC_UID"};
    arguments.insert(arguments.end(), environment.begin(), environment.end());
    arguments.push_back(program);
    arguments.insert(arguments.end(), words.begin(), words.end());
    const auto result =
        vpn::ProcessRunner::run("/usr/bin/env", arguments, vpn::encodeHelperFields(input));
    HelperRun run;
    run.status = result.exitStatus;
    if (auto fields = vpn::decodeHelperFields(result.output))
        run.fields = *fields;
    return run;
}

struct statusOf
{
    explicit statusOf(const fs::path &path) { ::lstat(path.c_str(), &info); }
    struct stat info
    {
    };
};

TEST(PrivilegedHelper, DoesTheSuitesOperationsOnlyAndRunsNothingItIsGiven)
{
    testsupport::TempDir dir;
    const fs::path ran = dir.path() / "ran";
    const fs::path script = dir.path() / "copy_file_perm.sh";
    writeFile(script, "touch '" + ran.string() + "'\n");
    ::chmod(script.c_str(), 0600);
    const std::vector<std::vector<std::string>> refused{
        {},
        {"/bin/sh", script.string()},
        {"/bin/echo", "hi"},
        {"--check"},
        {script.string()},
        {"read-server", "extra"},
        {"start-at-boot", "maybe"},
        {"install-connection"},
        {"--system-root"},
        {"--system-root", "relative", "check"},
        {"--unknown", "/x", "check"},
    };
    for (const auto &words : refused) {
        const HelperRun run = runHelper(words);
        std::string joined;
        for (const auto &word : words)
            joined += word + " ";
        EXPECT_EQ(run.status, 2) << joined;
        EXPECT_FALSE(run.error().empty()) << joined;
    }
    EXPECT_FALSE(fs::exists(ran));
    EXPECT_EQ(runHelper({"check"}).status, 0);
    // Input it does not understand changes nothing and says why.
    const auto garbage = vpn::ProcessRunner::run(helperProgram(), {"write-id"}, "no fields here");
    EXPECT_EQ(garbage.exitStatus, 2);
}

TEST(PrivilegedHelper, BadServerFilesAreRefusedAndTheOldOnesKept)
{
    testsupport::TempDir root;
    const vpn::SystemPaths paths(root.str());
    const std::string settings = paths.map(vpn::kRemoteAccessFile);
    writeFile(settings, "<plist version=\"1.0\"><dict/></plist>\n");
    const std::string before = readFile(settings);
    for (const vpn::HelperFields &input :
         {vpn::HelperFields{{"settings", "not a plist"},
                            {"accounts", "<plist><array/></plist>"},
                            {"chap-secrets", ""}},
          vpn::HelperFields{{"settings", "<plist><dict/></plist>"},
                            {"accounts", "<plist><dict/></plist>"},
                            {"chap-secrets", ""}},
          vpn::HelperFields{{"settings", "<plist><dict/></plist>"}}}) {
        const HelperRun run = runHelper({"--system-root", root.str(), "install-server"}, input);
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(run.error().empty());
    }
    EXPECT_EQ(readFile(settings), before);
    EXPECT_FALSE(fs::exists(paths.map(vpn::kChapSecretsFile)));
}

// With rights gained through pkexec or sudo the helper acts on this machine's own
// files only: a sandbox root, another keyfile folder or another nmcli would let the
// asking account point root's writes and programs anywhere.
TEST(PrivilegedHelper, RightsGainedRefuseEverySandboxOption)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "gained rights need root";
    testsupport::TempDir root;
    for (const char *mark : {"PKEXEC_UID=1000", "SUDO_UID=1000"}) {
        for (const char *option : {"--system-root", "--keyfile-folder", "--nmcli"}) {
            const HelperRun run = runHelper({option, root.str(), "read-server"}, {}, {mark});
            EXPECT_EQ(run.status, 2) << mark << " " << option;
            EXPECT_NE(run.error().find("refused with administrator rights"), std::string::npos)
                << run.error();
        }
    }
}

// An old install left the shared folder writable by a group every account is in.
// Another member keeps putting a link to a root-only file where the ID goes, and
// swapping it in while the ID is written: the file behind the link is never
// written, given another mode or another owner.
TEST(PrivilegedHelper, TheIdIsWrittenByDescriptorWhateverIsSwappedIntoTheFolder)
{
    if (!OtherAccount::available())
        GTEST_SKIP() << "another account needs root to make";
    testsupport::TempDir root;
    ::chmod(root.path().c_str(), 0755); // the attacker must reach the folder
    const vpn::SystemPaths paths(root.str());
    const fs::path shared = paths.map(vpn::kSharedFolder);
    fs::create_directories(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, OtherAccount::kGid), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0770), 0);
    // A root-only file, as /etc/shadow is.
    const fs::path target = root.path() / "root-only";
    writeFile(target, "root's secret\n");
    ::chmod(target.c_str(), 0600);
    const fs::path idFile = shared / vpn::kIdFileName;
    const std::string link = (shared / ".planted").string();
    const std::string id = idFile.string();
    const std::string targetPath = target.string();

    {
        OtherAccount attacker([&] {
            for (;;) {
                ::symlink(targetPath.c_str(), link.c_str());
                ::rename(link.c_str(), id.c_str());
            }
        });
        // The link is in place before the first write.
        for (int i = 0; i < 2000 && !fs::is_symlink(idFile); ++i)
            ::usleep(1000);
        ASSERT_TRUE(fs::is_symlink(idFile)) << "the attacker's loop did not start";
        for (int i = 0; i < 20; ++i) {
            const HelperRun run =
                runHelper({"--system-root", root.str(), "write-id"}, {{"id", "ID-BYTES"}});
            EXPECT_EQ(run.status, 0) << run.error();
        }
    }

    const statusOf victim(target);
    EXPECT_EQ(victim.info.st_mode & 07777, 0600u);
    EXPECT_EQ(victim.info.st_uid, 0u);
    EXPECT_EQ(victim.info.st_gid, 0u);
    EXPECT_EQ(readFile(target), "root's secret\n");
    // The folder is now root's and the administrators' to read, not the group's to write.
    const statusOf folder(shared);
    EXPECT_EQ(folder.info.st_mode & 07777, 0750u);
    EXPECT_EQ(folder.info.st_uid, 0u);
    const statusOf written(idFile);
    ASSERT_TRUE(S_ISREG(written.info.st_mode));
    EXPECT_EQ(written.info.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(idFile), "ID-BYTES");
}

// The server's files go into folders root alone may change: a folder on the way
// that another account owns or may write is refused, not written through.
TEST(PrivilegedHelper, ServerFilesAreNeverWrittenThroughAFolderAnotherAccountControls)
{
    if (!OtherAccount::available())
        GTEST_SKIP() << "another account needs root to make";
    testsupport::TempDir root;
    const vpn::SystemPaths paths(root.str());
    const fs::path ppp = fs::path(paths.map(vpn::kChapSecretsFile)).parent_path();
    const vpn::HelperFields files{{"settings", "<plist version=\"1.0\"><dict/></plist>"},
                                  {"accounts", "<plist version=\"1.0\"><array/></plist>"},
                                  {"chap-secrets", "\"anna\" * \"pw\" *\n"}};
    for (const auto &[owner, mode] :
         {std::pair<uid_t, mode_t>{OtherAccount::kUid, 0755}, std::pair<uid_t, mode_t>{0, 0777}}) {
        fs::remove_all(root.path() / "etc");
        fs::create_directories(ppp);
        ASSERT_EQ(::chown(ppp.c_str(), owner, owner), 0);
        ASSERT_EQ(::chmod(ppp.c_str(), mode), 0);
        const HelperRun run = runHelper({"--system-root", root.str(), "install-server"}, files);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.error().find("can be changed by another account"), std::string::npos)
            << run.error();
        EXPECT_FALSE(fs::exists(ppp / "chap-secrets"));
        // Nor read through it: refused, not taken for a server without files.
        EXPECT_EQ(runHelper({"--system-root", root.str(), "read-server"}).status, 1);
    }
    // A link where a folder should be is not followed.
    fs::remove_all(root.path() / "etc");
    testsupport::TempDir elsewhere;
    fs::create_directories(ppp.parent_path());
    fs::create_directory_symlink(elsewhere.path(), ppp);
    EXPECT_EQ(runHelper({"--system-root", root.str(), "install-server"}, files).status, 1);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

// With rights gained, a program the helper starts (the daemon) must be root's and
// writable by no one else; one an account can swap is never run.
TEST(PrivilegedHelper, RightsGainedStartOnlyADaemonNoOtherAccountCanChange)
{
    if (!OtherAccount::available())
        GTEST_SKIP() << "another account needs root to make";
    for (const std::string_view installed : vpn::SystemPaths::kInstalledDaemons) {
        if (fs::exists(installed))
            GTEST_SKIP() << installed << " is installed: the test would start it";
    }
    if (fs::exists(SUITE_INSTALLED_DAEMON))
        GTEST_SKIP() << SUITE_INSTALLED_DAEMON << " is installed: the test would start it";

    // A copy of the helper with a stand-in daemon beside it, as a build tree has.
    testsupport::TempDir dir;
    const fs::path helper = dir.path() / "vpn-suite-privileged";
    fs::copy_file(helperProgram(), helper);
    const fs::path daemon = dir.path() / "vpnd";
    const fs::path ran = dir.path() / "daemon-ran";
    writeFile(daemon, "#!/bin/sh\ntouch '" + ran.string() + "'\n");
    ::chmod(dir.path().c_str(), 0755);
    const std::vector<std::string> gained{"PKEXEC_UID=1000"};

    struct Case
    {
        const char *what;
        uid_t owner;
        mode_t mode;
        bool runs;
    };
    for (const Case &c :
         {Case{"another account's", OtherAccount::kUid, 0755, false},
          Case{"writable by everyone", 0, 0777, false},
          Case{"writable by its group", 0, 0775, false}, Case{"root's alone", 0, 0755, true}}) {
        fs::remove(ran);
        ASSERT_EQ(::chown(daemon.c_str(), c.owner, 0), 0);
        ASSERT_EQ(::chmod(daemon.c_str(), c.mode), 0);
        const HelperRun run = runHelper({"start-server"}, {}, gained, helper.string());
        EXPECT_EQ(run.status, c.runs ? 0 : 1) << c.what << ": " << run.error();
        EXPECT_EQ(fs::exists(ran), c.runs) << c.what;
    }

    // The folder itself belongs to another account, which swaps the daemon for its
    // own script while the helper runs: neither ever runs as root.
    ASSERT_EQ(::chown(dir.path().c_str(), OtherAccount::kUid, OtherAccount::kGid), 0);
    const fs::path evil = dir.path() / "evil";
    const fs::path pwned = dir.path() / "pwned";
    writeFile(evil, "#!/bin/sh\ntouch '" + pwned.string() + "'\n");
    ::chmod(evil.c_str(), 0755);
    const std::string a = daemon.string();
    const std::string b = evil.string();
    fs::remove(ran);
    {
        OtherAccount attacker([&] {
            for (;;)
                ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
        });
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(runHelper({"start-server"}, {}, gained, helper.string()).status, 1);
    }
    EXPECT_FALSE(fs::exists(pwned));
    EXPECT_FALSE(fs::exists(ran));
}

} // namespace

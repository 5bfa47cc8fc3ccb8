// The process list, the listening sockets, the secret file and the login item.
#include "ListeningSockets.h"
#include "LoginItems.h"
#include "ProcessList.h"
#include "SecretFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ProcProcessListTest, NamesComeFromEachProcessCommFile)
{
    // A process file system of our own making: the test never reads the machine's.
    testsupport::TempDir proc;
    testsupport::writeFile(proc.path() / "1/comm", "systemd\n");
    testsupport::writeFile(proc.path() / "812/comm", "vpndx\n");
    testsupport::writeFile(proc.path() / "self/comm", "vpnd\n");        // not a pid folder
    testsupport::writeFile(proc.path() / "900/status", "Name: vpnd\n"); // gone, no comm
    const vpn::ProcProcessList list(proc.str());
    EXPECT_TRUE(list.hasProcessNameContaining("vpnd"));
    EXPECT_TRUE(list.hasProcessNameContaining("system"));
    EXPECT_FALSE(list.hasProcessNameContaining("VPND"));
    EXPECT_FALSE(list.hasProcessNameContaining("sshd"));
    EXPECT_EQ(list.commandName(812), "vpndx");
    EXPECT_EQ(list.commandName(900), std::nullopt);
    EXPECT_FALSE(
        vpn::ProcProcessList((proc.path() / "missing").string()).hasProcessNameContaining("vpnd"));
}

TEST(PidFileProcessListTest, OnlyTheProcessHoldingTheLockCounts)
{
    testsupport::TempDir dir;
    const std::string pidFile = (dir.path() / "vpnd.pid").string();
    const vpn::PidFileProcessList list(pidFile);
    EXPECT_FALSE(list.hasProcessNameContaining("vpnd")); // no file
    testsupport::writeFile(pidFile, "1\n");
    EXPECT_FALSE(list.hasProcessNameContaining("")); // a stale file: nobody holds it

    // A child named like the daemon locks the file, as the daemon does.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(pidFile.c_str(), O_RDWR);
        struct flock lock
        {
        };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ::fcntl(fd, F_SETLK, &lock);
        ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(list.lockHolder(), child);
    // The child has the test's own name: it counts for that name only.
    const auto name = vpn::ProcProcessList().commandName(child);
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(list.hasProcessNameContaining(*name));
    EXPECT_FALSE(list.hasProcessNameContaining("no-such-daemon"));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(list.lockHolder(), std::nullopt);
    EXPECT_FALSE(list.hasProcessNameContaining(*name));
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(SecretFileTest, StoredForTheOwnerOnlyAndRemovedWhenEmptied)
{
    testsupport::TempDir dir;
    vpn::SecretFile secret((dir.path() / "private/mail.password").string());
    EXPECT_EQ(secret.read(), std::nullopt);
    ASSERT_TRUE(secret.write("pässword with spaces"));
    EXPECT_EQ(secret.read(), "pässword with spaces");
    struct stat info
    {
    };
    ASSERT_EQ(::stat(secret.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir.path() / "private").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_TRUE(secret.write(""));
    EXPECT_FALSE(std::filesystem::exists(secret.path()));
}

TEST(XdgAutostartTest, OneEntryRewrittenOnlyWhenTheProgramMoved)
{
    testsupport::TempDir dir;
    vpn::XdgAutostart items(dir.str());
    vpn::LoginEntry entry{"brisken", "Brisken", "Watch", "brisken", "/usr/bin/brisken"};
    ASSERT_TRUE(items.add(entry));
    const auto path = items.entryPath("brisken");
    const auto firstWrite = std::filesystem::last_write_time(path);
    ASSERT_TRUE(items.add(entry));
    EXPECT_EQ(std::filesystem::last_write_time(path), firstWrite);
    entry.programPath = "/opt/100%/brisken";
    ASSERT_TRUE(items.add(entry));
    EXPECT_NE(testsupport::readFile(path).find("Exec=\"/opt/100%%/brisken\"\n"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// The entry as the desktop checks it: desktop-file-validate, where it is installed.
TEST(XdgAutostartTest, TheEntryIsAValidDesktopFile)
{
    if (::access("/usr/bin/desktop-file-validate", X_OK) != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    testsupport::TempDir dir;
    vpn::XdgAutostart items(dir.str());
    ASSERT_TRUE(items.add({"org.example.Agent", "Agent \\ one", "Watches; and waits",
                           "org.example.Agent", "/opt/my \"tools\"/100%/agent"}));
    const std::string command =
        "/usr/bin/desktop-file-validate '" + items.entryPath("org.example.Agent") + "' 2>&1";
    FILE *pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (const size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    EXPECT_EQ(::pclose(pipe), 0) << output;
    EXPECT_EQ(output, "");
}

} // namespace

// The kernel's socket tables as vpnd reads them to know an engine is ready.
TEST(ListeningSockets, ALocalPortThatIsBoundOrListeningCounts)
{
    testsupport::TempDir net;
    const std::string header =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid\n";
    // 0x06A5 = 1701, 0x06BB = 1723, 0x01F4 = 500.
    testsupport::writeFile(net.path() / "udp",
                           header + "   1: 00000000:06A5 00000000:0000 07 00000000:00000000\n"
                                    "   2: 0100007F:9C40 0A4D0001:01F4 01 00000000:00000000\n");
    // An IPv6 socket counts too (0x1194 = 4500).
    testsupport::writeFile(
        net.path() / "udp6",
        header +
            "   3: 00000000000000000000000000000000:1194 00000000000000000000000000000000:0000 "
            "07 00000000:00000000\n");
    testsupport::writeFile(net.path() / "tcp",
                           header + "   0: 00000000:06BB 00000000:0000 0A 00000000:00000000\n"
                                    "   1: 0100007F:D431 0100007F:0016 01 00000000:00000000\n");
    struct Case
    {
        bool tcp;
        unsigned port;
        bool listening;
    };
    const Case cases[] = {
        {false, 1701, true},  // bound UDP
        {false, 500, false},  // 500 is the remote end only
        {false, 4500, true},  // bound over IPv6
        {true, 1723, true},   // TCP in LISTEN
        {true, 22, false},    // the remote end of a connection
        {true, 54321, false}, // a connected local end, not listening
        {true, 1701, false},  // UDP's port is not TCP's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.tcp ? "tcp " : "udp ") + std::to_string(c.port));
        const bool found =
            c.tcp ? vpn::listensOnTcp(c.port, net.str()) : vpn::listensOnUdp(c.port, net.str());
        EXPECT_EQ(found, c.listening);
    }
    EXPECT_FALSE(vpn::listensOnUdp(1701, (net.path() / "missing").string()));
}

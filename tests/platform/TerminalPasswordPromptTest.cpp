// The command line's password prompt on a pseudo-terminal: what it says, that it
// reads without echo and gives the terminal back as it was, and that without a
// terminal it cancels.
#include "TerminalPasswordPrompt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal pair: the prompt opens the slave side by its path as if it were the user's
// terminal, while the test plays the user through the master side, reading what the prompt shows
// and writing keystrokes.
struct PseudoTerminal
{
    PseudoTerminal()
    {
        char name[256] = {};
        // A failure here is only recorded, because gtest's fatal assertions do not work in a
        // constructor; the descriptors then stay -1 and the test fails at its later checks.
        EXPECT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        path = name;
    }
    ~PseudoTerminal()
    {
        ::close(master);
        ::close(slave);
    }

    /// What the terminal showed until `until` appeared (or two seconds passed).
    std::string readUntil(const std::string &until)
    {
        // The two-second cap keeps a prompt that never shows the expected text from hanging the
        // test; the caller then gets whatever was shown so far, and its comparison fails.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (shown.find(until) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd fd{master, POLLIN, 0};
            // Polling in steps of 50 ms lets the deadline be checked again even when nothing
            // arrives; a failed or empty read just loops.
            if (::poll(&fd, 1, 50) > 0) {
                char buffer[256];
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0)
                    shown.append(buffer, static_cast<size_t>(n));
            }
        }
        // `shown` grows across calls, so a later readUntil returns the earlier text as well as
        // anything that came after it.
        return shown;
    }

    int master = -1;
    int slave = -1;
    std::string path;
    std::string shown;
};

TEST(TerminalPasswordPrompt, AsksOnTheTerminalWithoutEchoAndRestoresIt)
{
    PseudoTerminal terminal;
    std::ostringstream notices;
    // The prompt speaks on the pseudo-terminal; `notices` takes only what it says when it has no
    // terminal, so it must stay empty in this test.
    vpn::TerminalPasswordPrompt prompt(notices, terminal.path);
    vpn::PasswordPrompt::Request request;
    request.purpose = "Tarnwick needs administrator rights to save the VPN server's settings.";
    request.account = "marek";
    // A second attempt after a wrong password makes the prompt add the retry line, "try 2 of 3",
    // before the question.
    request.attempt = 2;
    request.previousWasWrong = true;

    std::optional<std::string> answer;
    // askPassword blocks while it reads the terminal, so it runs on its own thread while this one
    // answers as the user.
    std::thread asking([&] { answer = prompt.askPassword(request); });
    const std::string question = terminal.readUntil("Password of marek: ");
    // Echo is off by the time the question shows: what is typed now is not shown.
    ASSERT_EQ(::write(terminal.master, "typed secrex\x7ft\n", 15), 15); // with a correction
    asking.join();

    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "typed secret");
    EXPECT_EQ(question, request.purpose + "\r\nThat password was wrong. Try again (try 2 of 3).\r\n"
                                          "Password of marek: ");
    // Nothing the terminal showed may contain the typed answer.
    EXPECT_EQ(terminal.readUntil("\n").find("typed secret"), std::string::npos);
    termios after{};
    ASSERT_EQ(::tcgetattr(terminal.slave, &after), 0);
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_EQ(notices.str(), "");
}

TEST(TerminalPasswordPrompt, EndOfInputOrInterruptCancelsAndRestoresTheTerminal)
{
    // Ctrl-D on an empty line; Ctrl-C, which must not kill the program with echo off.
    for (const char *key : {"\x04", "abc\x03"}) {
        PseudoTerminal terminal;
        std::ostringstream notices;
        vpn::TerminalPasswordPrompt prompt(notices, terminal.path);
        // Starting from a value lets the check below tell a cancelled request, an empty optional,
        // apart from an empty answer.
        std::optional<std::string> answer = "unset";
        std::thread asking([&] { answer = prompt.askPassword({"purpose", "anna"}); });
        terminal.readUntil("Password of anna: ");
        // One byte for Ctrl-D; four for "abc" followed by Ctrl-C.
        const auto length = static_cast<ssize_t>(std::string(key).size());
        ASSERT_EQ(::write(terminal.master, key, static_cast<size_t>(length)), length);
        asking.join();
        EXPECT_FALSE(answer);
        termios after{};
        ASSERT_EQ(::tcgetattr(terminal.slave, &after), 0);
        EXPECT_TRUE(after.c_lflag & ECHO);
        // ISIG must be on again, so that Ctrl-C reaches the program as a signal once the prompt is
        // done.
        EXPECT_TRUE(after.c_lflag & ISIG);
    }
}

TEST(TerminalPasswordPrompt, WithoutATerminalTheRequestIsCancelledAndSaysWhy)
{
    std::ostringstream notices;
    // A path that does not exist and a device that is not a terminal both count as having no
    // terminal.
    for (const char *terminal : {"/nonexistent/tty", "/dev/null"}) {
        vpn::TerminalPasswordPrompt prompt(notices, terminal);
        EXPECT_FALSE(prompt.askPassword({"Tarnwick needs administrator rights to start the VPN "
                                         "server.",
                                         "anna"}));
    }
    // Each cancelled request writes one notice naming its purpose, so the two passes of the loop
    // leave the same line twice.
    EXPECT_EQ(notices.str(), "No terminal to ask for the password on: Tarnwick needs "
                             "administrator rights to start the VPN server.\n"
                             "No terminal to ask for the password on: Tarnwick needs "
                             "administrator rights to start the VPN server.\n");
}

} // namespace

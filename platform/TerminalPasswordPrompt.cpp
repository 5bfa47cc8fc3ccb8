#include "TerminalPasswordPrompt.h"

#include <cerrno>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace vpn {

namespace {

/// Longest password read; a longer line is cut there rather than read without end.
constexpr std::size_t kMaxPassword = 1024;

bool writeAll(int fd, const std::string &text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

/// One line typed on the terminal, key by key (the terminal does not edit the line
/// while asking): without its line end; nothing when the person cancelled with
/// Ctrl-C, or with Ctrl-D on an empty line, or the terminal went away.
std::optional<std::string> readLine(int fd)
{
    std::string line;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\x03' || (c == '\x04' && line.empty()))
            return std::nullopt;
        if (c == '\n' || c == '\r' || c == '\x04')
            return line;
        if (c == '\x7f' || c == '\b') {
            if (!line.empty())
                line.pop_back();
        } else if (c == '\x15') { // Ctrl-U: start again
            line.clear();
        } else if (line.size() < kMaxPassword) {
            line += c;
        }
    }
}

} // namespace

std::optional<std::string> TerminalPasswordPrompt::askPassword(const Request &request)
{
    const int fd = ::open(m_terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios saved{};
    if (fd < 0 || ::tcgetattr(fd, &saved) != 0) {
        if (fd >= 0)
            ::close(fd);
        m_notices << "No terminal to ask for the password on: " << request.purpose << '\n';
        m_notices.flush();
        return std::nullopt;
    }

    // Echo goes off before the question appears, so nothing typed after it shows.
    // Ctrl-C must not end the program while echo is off: it arrives as a key that
    // cancels, as the keys are read one by one.
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ISIG | ICANON);
    silent.c_cc[VMIN] = 1;
    silent.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSAFLUSH, &silent);

    std::string question = request.purpose + "\n";
    if (request.previousWasWrong)
        question += "That password was wrong. Try again (try " + std::to_string(request.attempt) +
                    " of " + std::to_string(request.attempts) + ").\n";
    question += "Password of " + request.account + ": ";
    std::optional<std::string> password;
    if (writeAll(fd, question))
        password = readLine(fd);
    writeAll(fd, "\n");

    ::tcsetattr(fd, TCSAFLUSH, &saved);
    ::close(fd);
    return password;
}

} // namespace vpn

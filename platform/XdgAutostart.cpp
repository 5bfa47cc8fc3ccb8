#include "LoginItems.h"

#include "AtomicFile.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace vpn {

namespace {

std::string userAutostartFolder()
{
    if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/autostart";
    if (const char *home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/autostart";
    return {};
}

// The Exec key's quoting: the program path in double quotes with the quote, the
// backquote, the dollar and the backslash escaped and "%" doubled; then the
// desktop file's own escape of backslashes.
std::string execValue(const std::string &program)
{
    std::string quoted = "\"";
    for (const char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (const char c : quoted) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string singleLine(const std::string &text)
{
    std::string line;
    for (const char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    return line;
}

// A string value: one line, its backslashes escaped.
std::string escapedValue(const std::string &text)
{
    std::string escaped;
    for (const char c : singleLine(text)) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

/// An autostart entry is a few lines; a larger file is read no further.
constexpr size_t kLongestEntry = 1 << 16;

std::string trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

// Whether the entry's main group turns it off, the way the desktops' session
// settings write it.
bool turnedOff(const std::string &text)
{
    bool mainGroup = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trimmed(std::string_view(text).substr(at, end - at));
        at = end + 1;
        if (line.starts_with("[")) {
            mainGroup = line == "[Desktop Entry]";
            continue;
        }
        const size_t equals = line.find('=');
        if (!mainGroup || equals == std::string::npos)
            continue;
        const std::string key = trimmed(std::string_view(line).substr(0, equals));
        const std::string value = trimmed(std::string_view(line).substr(equals + 1));
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return true;
    }
    return false;
}

} // namespace

XdgAutostart::XdgAutostart(std::string folder)
    : m_folder(folder.empty() ? userAutostartFolder() : std::move(folder))
{
}

std::string XdgAutostart::entryPath(const std::string &id) const
{
    return m_folder + "/" + id + ".desktop";
}

std::string XdgAutostart::entryText(const LoginEntry &entry)
{
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=" +
                       escapedValue(entry.name) + "\n";
    if (!entry.comment.empty())
        text += "Comment=" + escapedValue(entry.comment) + "\n";
    if (!entry.icon.empty())
        text += "Icon=" + escapedValue(entry.icon) + "\n";
    return text + "Exec=" + execValue(singleLine(entry.programPath)) +
           "\n"
           "Terminal=false\n"
           "Hidden=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

LoginItems::State XdgAutostart::state(const std::string &id) const
{
    if (m_folder.empty())
        return State::Missing;
    const std::string path = entryPath(id);
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return State::Missing;
    // One that cannot be read as an entry is left alone, as one turned off is.
    const auto text = readRegularFile(path, kLongestEntry);
    return !text || turnedOff(*text) ? State::TurnedOff : State::On;
}

bool XdgAutostart::add(const LoginEntry &entry)
{
    if (m_folder.empty())
        return false;
    // The user's word stands: an entry turned off is never turned back on.
    const State now = state(entry.id);
    if (now == State::TurnedOff)
        return false;
    const std::string path = entryPath(entry.id);
    const std::string text = entryText(entry);
    // One entry per program: the same file is kept, and only rewritten when the
    // program moved.
    if (now == State::On && readRegularFile(path, kLongestEntry) == text)
        return true;
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    return writeFileAtomically(path, text, 0644);
}

bool XdgAutostart::remove(const std::string &id)
{
    if (state(id) != State::On)
        return true;
    std::error_code error;
    std::filesystem::remove(entryPath(id), error);
    return !error;
}

} // namespace vpn

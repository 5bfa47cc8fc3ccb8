#include "LoginItems.h"

#include "AtomicFile.h"

#include <cstdlib>
#include <filesystem>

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

} // namespace

XdgAutostart::XdgAutostart(std::string folder)
    : m_folder(folder.empty() ? userAutostartFolder() : std::move(folder))
{
}

std::string XdgAutostart::entryPath(const std::string &name) const
{
    return m_folder + "/" + name + ".desktop";
}

std::string XdgAutostart::entryText(const std::string &name, const std::string &programPath)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           singleLine(name) +
           "\n"
           "Exec=" +
           execValue(singleLine(programPath)) +
           "\n"
           "Hidden=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool XdgAutostart::add(const std::string &name, const std::string &programPath)
{
    if (m_folder.empty())
        return false;
    const std::string path = entryPath(name);
    const std::string text = entryText(name, programPath);
    // One entry per program: the same file is kept, and only rewritten when the
    // program moved.
    if (readWholeFile(path) == text)
        return true;
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    return writeFileAtomically(path, text, 0644);
}

} // namespace vpn

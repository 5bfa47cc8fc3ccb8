/*
 * Checks a window program's command-line words before anything reaches for a display, and accepts
 * only the program's own options, the toolkit's options and --version. readWindowArguments walks
 * the words once and stops at the first word it cannot place. endBeforeWindow then turns that
 * verdict into an exit status for main(), or -1 to go on and open the window.
 */
#include "WindowArguments.h"

#include "DisplayText.h"
#include "SuiteVersion.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vpn {

namespace {

// The toolkit's own options, which it takes out of the arguments when the
// application object is made (without their leading dash).
constexpr std::array<std::string_view, 14> kToolkitWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "title",         "name"};
// These flags never take a value: "-reverse=yes" finds no match below and is refused as an unknown
// option.
constexpr std::array<std::string_view, 5> kToolkitFlags = {"reverse", "widgetcount", "nograb",
                                                           "dograb", "sync"};

bool contains(const auto &list, std::string_view word)
{
    return std::find(list.begin(), list.end(), word) != list.end();
}

} // namespace

WindowArguments readWindowArguments(const std::vector<std::string> &arguments,
                                    std::initializer_list<WindowOption> own)
{
    bool version = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view word = arguments[i];
        // The name is the part before "=", so "--style=fusion" gives the name "--style" with its
        // value attached.
        const size_t equals = word.find('=');
        const std::string_view name = word.substr(0, equals);
        const bool valueAttached = equals != std::string_view::npos;
        bool takesValue = false;
        bool known = false;
        // Only the whole word matches, so "--version=1" is not taken as the version request here.
        if (word == "--version") {
            version = known = true;
        } else if (const auto option = std::find_if(
                       own.begin(), own.end(), [name](const auto &o) { return o.name == name; });
                   option != own.end()) {
            known = true;
            takesValue = option->takesValue;
        } else if (name.starts_with("-") && name.size() > 1) {
            // One or two leading dashes are dropped, so "-display" and "--display" both look up
            // "display".
            const std::string_view bare = name.substr(name.starts_with("--") ? 2 : 1);
            if (contains(kToolkitWithValue, bare))
                known = takesValue = true;
            else if (contains(kToolkitFlags, bare) && !valueAttached)
                known = true;
        }
        if (!known)
            return {WindowArguments::Invalid,
                    "unknown option \"" + escapedForDisplay(std::string(word)) + "\""};
        // A value given as the next word is skipped by the ++i, so it is never read as an option;
        // for example ["-style"] moves i to 1, which is past the end, and gives "-style needs a
        // value".
        if (takesValue && !valueAttached && ++i >= arguments.size())
            return {WindowArguments::Invalid, std::string(name) + " needs a value"};
        if (!takesValue && valueAttached)
            return {WindowArguments::Invalid, std::string(name) + " takes no value"};
    }
    // --version wins only when every other word is valid; any bad word returns Invalid before this
    // point.
    return {version ? WindowArguments::Version : WindowArguments::Window, {}};
}

std::string versionLine(std::string_view program)
{
    return std::string(program) + " " + kSuiteVersion + "\n";
}

int endBeforeWindow(const WindowArguments &arguments, std::string_view program,
                    const std::string &usage)
{
    if (arguments.kind == WindowArguments::Version) {
        std::fputs(versionLine(program).c_str(), stdout);
        return 0;
    }
    if (arguments.kind == WindowArguments::Invalid) {
        // The program name is a string_view that may not end in a NUL, so it is printed by its
        // length.
        std::fprintf(stderr, "%.*s: %s\n\n%s", static_cast<int>(program.size()), program.data(),
                     arguments.problem.c_str(), usage.c_str());
        return 2;
    }
    return -1;
}

} // namespace vpn

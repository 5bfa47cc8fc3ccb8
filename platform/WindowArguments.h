#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vpn {

/// One option a window program takes, by its full spelling ("--screenshot").
struct WindowOption
{
    std::string_view name;
    bool takesValue = false;
};

/// What the arguments of a window program ask for, read before anything reaches for
/// a display: the window, the version, or nothing (a wrong word, with the reason).
struct WindowArguments
{
    enum Kind {
        Window,
        Version,
        Invalid,
    };
    Kind kind = Window;
    std::string problem;
};

/// Reads the arguments (without the program's name) meant for a window: the program's
/// own options, the toolkit's standard ones (-platform, -display, -style, -reverse,
/// ... with one dash or two, a value as the next word or after "="), and --version.
/// Any other word is refused, so a typing error never opens a window.
WindowArguments readWindowArguments(const std::vector<std::string> &arguments,
                                    std::initializer_list<WindowOption> own);

/// The line --version prints: the program's name and the suite's version.
std::string versionLine(std::string_view program);

/// For a window program's main(): the exit status when the arguments end the program
/// before any window (the version printed: 0; a wrong word, said with the usage on
/// standard error: 2), or -1 when the window is wanted.
int endBeforeWindow(const WindowArguments &arguments, std::string_view program,
                    const std::string &usage);

} // namespace vpn

#pragma once

#include <string>

namespace vpn {

/// Keeps a window program from crashing where there is no display. Made before the
/// QApplication: when the environment names no display, or the one it names does not
/// answer, the program says so, names what works without one (`advice`) and ends with
/// status 1, instead of Qt's abort with its advice to reinstall. Qt's own warnings
/// during the start are held back and passed on once the application stands.
class DisplayStartGuard
{
public:
    DisplayStartGuard(std::string program, std::string advice);
    ~DisplayStartGuard();
    DisplayStartGuard(const DisplayStartGuard &) = delete;
    DisplayStartGuard &operator=(const DisplayStartGuard &) = delete;

    /// False, with the message written and nothing else done, when the environment
    /// names no display that a window could open on.
    bool displayNamed() const;

    /// Whether `qpaPlatform` (QT_QPA_PLATFORM), `x11Display` (DISPLAY) and
    /// `waylandDisplay` (WAYLAND_DISPLAY) let a window open: a plug-in that draws
    /// elsewhere (offscreen, vnc, ...) needs neither display variable.
    static bool displayNamedIn(const char *qpaPlatform, const char *x11Display,
                               const char *waylandDisplay);

    /// The words printed when there is no display.
    std::string message() const;

private:
    std::string m_program;
    std::string m_advice;
};

} // namespace vpn

#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vpn {

/// Keeps a program to one running instance: a second start hands over to the first,
/// which brings its window forward, and then ends.
class SingleInstance
{
public:
    virtual ~SingleInstance() = default;

    /// True when this process is the instance; from then on `onActivate` runs on the
    /// main loop each time a later start asks for the window. False when another
    /// instance runs: it has been asked to come forward, and this process should end.
    virtual bool claim(std::function<void()> onActivate) = 0;
};

/// The name of one instance: per program, per user and per system root the program
/// works on (a sandbox root and the real system may each have one). Safe as a file name.
std::string singleInstanceKey(std::string_view program, std::string_view systemRoot = {});

} // namespace vpn

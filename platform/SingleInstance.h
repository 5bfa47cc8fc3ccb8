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

    enum class Claim {
        Mine,        ///< this process is the instance
        AnotherRuns, ///< another one runs and was asked to come forward
        Refused,     ///< no safe place for the lock: refusal() says why
    };

    /// Mine: from then on `onActivate` runs on the main loop each time a later start
    /// asks for the window. AnotherRuns: this process should end. Refused: this
    /// process should end with the refusal's words.
    virtual Claim claim(std::function<void()> onActivate) = 0;
    /// Why the claim was refused, in words for the user.
    virtual std::string refusal() const = 0;
};

/// The name of one instance: per program, per user and per system root the program
/// works on (a sandbox root and the real system may each have one). Safe as a file name.
std::string singleInstanceKey(std::string_view program, std::string_view systemRoot = {});

} // namespace vpn

#pragma once

#include <string>

namespace vpn {

/// The polkit action under which the suite's privileged helper runs: the system's
/// own authentication dialog shows its message, so it names what is asked for.
inline constexpr const char *kPolkitActionId = "org.vpnsuite.privileged";

/// Where the installed helper lives; the action's exec.path names this path.
#ifdef SUITE_PRIVILEGED_HELPER
inline constexpr const char *kPrivilegedHelperPath = SUITE_PRIVILEGED_HELPER;
#else
inline constexpr const char *kPrivilegedHelperPath =
    "/usr/local/libexec/vpn-suite/vpn-suite-privileged";
#endif

/// The installed action file polkit reads.
inline std::string polkitActionFile()
{
    return std::string("/usr/share/polkit-1/actions/") + kPolkitActionId + ".policy";
}

} // namespace vpn

#pragma once

#include <string>

namespace vpn {

/// A folder of the account's own for small runtime files: the single-instance
/// lock and socket. Another account that owned it, or could write into it, could
/// keep the programs from starting or answer in their place, so it is checked
/// before every use.
struct PrivateRuntimeFolder
{
    std::string path;
    /// Why it cannot be used, in words for the user; "" when it can.
    std::string problem;

    /// $XDG_RUNTIME_DIR when it is set (an absolute path), else "vpn-suite" in the
    /// account's cache folder ($XDG_CACHE_HOME when absolute, else ~/.cache; the
    /// home from $HOME, else the password database), made when missing. Never a
    /// shared folder such as /tmp.
    static PrivateRuntimeFolder forThisAccount();

    /// `path` made when missing (mode 0700, its missing parents too) and checked: a
    /// folder, not a link, owned by this account, writable by no one else.
    static PrivateRuntimeFolder at(const std::string &path);
};

} // namespace vpn

#pragma once

#include <filesystem>
#include <optional>
#include <string>

/// A machine of the tests' own for the real engines, so that the suite's programs
/// run on the real system root (/etc, /run, /var/log, /usr/sbin/vpnd) without
/// touching the machine's: the test process moves into its own network, mount and
/// process namespaces. /etc and /usr/sbin become overlays whose changes live in a
/// tmpfs, /run and /var/log empty tmpfs, /proc shows the namespace's processes only,
/// and /usr/sbin/vpnd is the vpnd just built. When the tests end, the namespace's
/// first process ends and the kernel takes every process and mount with it.
namespace systemtest {

/// Called first in main(). As root: sets the private system up and returns nothing
/// in the process that goes on to run the tests; the original process waits for
/// it and gets its exit status to return. Otherwise (not root, or the kernel
/// refuses a namespace or mount): returns nothing, and `inside()` is false.
std::optional<int> enterPrivateSystem(const std::filesystem::path &builtVpnd);

/// Whether this process runs in the private system.
bool inside();

/// Why not, when not.
const std::string &whyNotInside();

} // namespace systemtest

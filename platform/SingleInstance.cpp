#include "SingleInstance.h"

#include <cstdint>
#include <cstdio>

#include <unistd.h>

namespace vpn {

std::string singleInstanceKey(std::string_view program, std::string_view systemRoot)
{
    // FNV-1a keeps the key short and free of "/" whatever the root's path holds.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : systemRoot) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "-%u-%016llx", static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(hash));
    std::string key;
    for (const char c : program)
        key += (c == '/' || c == '\0') ? '_' : c;
    return key + suffix;
}

} // namespace vpn

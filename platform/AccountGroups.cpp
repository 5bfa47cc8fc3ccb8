/*
 * Looks up groups in the system group database through the reentrant getgrgid_r and getgrnam_r.
 * Both calls go through one helper that grows the buffer and retries on ERANGE. Each public
 * function owns its entry and buffer, so the pointers the helper returns point into locals and are
 * used before the function returns.
 */
#include "AccountGroups.h"

#include <vector>

#include <grp.h>
#include <unistd.h>

namespace vpn {

namespace {

// getgr*_r with a buffer that grows while the entry does not fit.
template <typename Lookup>
const group *lookUp(group &entry, std::vector<char> &buffer, Lookup lookup)
{
    buffer.resize(1024);
    for (;;) {
        group *found = nullptr;
        const int error = lookup(&entry, buffer.data(), buffer.size(), &found);
        // The buffer grows 1024, 4096, 16384, 65536, 262144, 1048576. At 1 << 20 the next ERANGE
        // is no longer retried and ends with nullptr.
        if (error == ERANGE && buffer.size() < (size_t(1) << 20)) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        // An error of zero with found left null means the database has no such group.
        return error == 0 ? found : nullptr;
    }
}

} // namespace

std::string groupName(unsigned gid)
{
    group entry{};
    std::vector<char> buffer;
    const group *found = lookUp(entry, buffer, [gid](group *e, char *b, size_t n, group **r) {
        return ::getgrgid_r(static_cast<gid_t>(gid), e, b, n, r);
    });
    return found && found->gr_name ? found->gr_name : "";
}

std::optional<unsigned> groupId(const std::string &name)
{
    group entry{};
    std::vector<char> buffer;
    const group *found = lookUp(entry, buffer, [&name](group *e, char *b, size_t n, group **r) {
        return ::getgrnam_r(name.c_str(), e, b, n, r);
    });
    if (!found)
        return std::nullopt;
    return static_cast<unsigned>(found->gr_gid);
}

} // namespace vpn

/*
 * Gives the simulator a way to replace a file whole and to read one whole. writeFileAtomically
 * writes into a dot-prefixed temporary file beside the target, sets its mode and writes in a loop,
 * then closes it and renames it over the target; on any failure the temporary file is unlinked.
 * readWholeFile reads in binary and returns nothing when the file cannot be opened or a read
 * fails.
 */
#include "AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vpn::simulator {

bool writeFileAtomically(const std::filesystem::path &path, std::string_view content, mode_t mode)
{
    // A leading dot keeps half-written files out of the spool's listing.
    std::string name = ".";
    name += path.filename().string();
    name += ".XXXXXX";
    std::string pattern = (path.parent_path() / name).string();
    // mkstemp replaces the XXXXXX in the buffer in place, so pattern then holds the real name that
    // rename and unlink use.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0;
    std::string_view rest = content;
    while (ok && !rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        // An interrupted write is retried; a write of zero bytes counts as a failure, so the loop
        // cannot spin forever.
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        if (ok)
            rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // close is checked even after a failed write, because it can report a write error that was
    // deferred.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(pattern.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(pattern.c_str());
    return ok;
}

std::optional<std::string> readWholeFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(content).str();
}

} // namespace vpn::simulator

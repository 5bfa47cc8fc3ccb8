/*
 * Reads and writes a secret kept in a file of its own. An empty secret deletes the file. Otherwise
 * a missing parent folder is created and set to 0700, and the text is replaced atomically with
 * mode 0600.
 */
#include "SecretFile.h"

#include "AtomicFile.h"

#include <filesystem>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vpn {

namespace fs = std::filesystem;

SecretFile::SecretFile(std::string path) : m_path(std::move(path)) {}

std::optional<std::string> SecretFile::read() const
{
    // O_NOFOLLOW makes open fail when the path is a symbolic link, so read gives nothing then; the
    // contents are then read again by path.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    return readWholeFile(m_path);
}

bool SecretFile::write(const std::string &secret)
{
    std::error_code error;
    if (secret.empty()) {
        fs::remove(m_path, error);
        // Removing a file that is already absent is no error, so storing an empty secret twice
        // succeeds.
        return !error;
    }
    const fs::path folder = fs::path(m_path).parent_path();
    if (!folder.empty() && !fs::exists(folder, error)) {
        fs::create_directories(folder, error);
        if (error)
            return false;
        ::chmod(folder.c_str(), 0700);
    }
    return writeFileAtomically(m_path, secret, 0600);
}

} // namespace vpn

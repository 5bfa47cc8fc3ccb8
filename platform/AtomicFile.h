#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace vpn {

/// Writes the bytes to a temporary file beside `path` (named ".NAME.XXXXXX", so
/// folder listings that skip dot files never see a part), created with `mode` (for its
/// owner only by default: the suite's files often hold secrets), flushes it to disk
/// and renames it over `path`. Readers see the old file or the new one, never a part.
/// False, with `path` untouched, on any failure.
bool writeFileAtomically(const std::string &path, std::string_view bytes, mode_t mode = 0600);

/// Whether each write flushes its file to disk before the rename. A caller writing
/// many files at once says Deferred and calls syncFolder() once at the end.
enum class Durability { EachFile, Deferred };
bool writeFileAtomically(const std::string &path, std::string_view bytes, mode_t mode,
                         Durability durability);

/// Flushes everything written to the file system holding `folder` to disk; false
/// when that failed.
bool syncFolder(const std::string &folder);

/// Makes the folder and any missing parents, each new one with exactly `mode`
/// whatever the process's umask (existing folders keep theirs). True when the
/// folder exists afterwards.
bool createFolders(const std::string &path, mode_t mode);

/// The whole content of a file; "" when it cannot be read.
std::string readWholeFile(const std::string &path);

/// Files the suite reads are small; anything larger is refused.
inline constexpr std::size_t kMaxReadSize = 64 * 1024 * 1024;

/// The whole content of a regular file of at most `maxSize` bytes. Nothing, with
/// the reason in `why` when given, for a missing file, a file that is not a regular
/// file (a folder, a FIFO, a device: refused at once, never waited on), one that is
/// too large or cannot be read.
std::optional<std::string> readRegularFile(const std::string &path,
                                           std::size_t maxSize = kMaxReadSize,
                                           std::string *why = nullptr);

} // namespace vpn

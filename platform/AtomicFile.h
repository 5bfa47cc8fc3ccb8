#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace vpn {

/// Writes the bytes to a temporary file beside `path`, created with `mode` (for its
/// owner only by default: the suite's files often hold secrets), flushes it to disk
/// and renames it over `path`. Readers see the old file or the new one, never a part.
/// False, with `path` untouched, on any failure.
bool writeFileAtomically(const std::string &path, std::string_view bytes, mode_t mode = 0600);

/// The whole content of a file; "" when it cannot be read.
std::string readWholeFile(const std::string &path);

/// The whole content of a file of at most `maxBytes`; nothing when it cannot be read
/// or is longer (only `maxBytes` + 1 bytes are ever read, whatever the file's size).
std::optional<std::string> readFileAtMost(const std::string &path, std::size_t maxBytes);

} // namespace vpn

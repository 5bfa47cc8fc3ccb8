#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vpn::simulator {

/// Writes a temporary file beside the target and renames it over the target, so a
/// reader (netstat-simulator, a waiting client command) sees the old or the new
/// content, never a part. False, with the target untouched, on any failure.
bool writeFileAtomically(const std::filesystem::path &path, std::string_view content, mode_t mode);

/// The whole file, or nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path &path);

} // namespace vpn::simulator

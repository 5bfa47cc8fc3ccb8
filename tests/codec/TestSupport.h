#pragma once

#include "PlistValue.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vpn::test {

/// The shared fixtures folder (env SUITE_FIXTURES).
std::filesystem::path fixturesDir();

/// The project's source folder (env SUITE_SOURCE_DIR).
std::filesystem::path sourceDir();

Bytes readBytes(const std::filesystem::path &path);
void writeBytes(const std::filesystem::path &path, const Bytes &bytes);

struct CommandResult
{
    int exitStatus = -1;
    std::string output; // standard output only
};

/// Runs a local program with arguments (no shell) and collects its standard output.
CommandResult run(const std::vector<std::string> &argv);

/// A fresh folder under the system's temporary folder, removed with its content.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(const std::string &name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

std::string toHex(const Bytes &bytes);

} // namespace vpn::test

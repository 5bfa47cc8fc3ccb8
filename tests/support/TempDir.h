/*
 * Gives each test a fresh folder under the temporary folder and removes it, with everything in it,
 * when the object ends. readFile and writeFile are small helpers for whole files in binary mode.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <cstdlib>

namespace testsupport {

/// A fresh folder under the system's temporary folder, removed with everything in
/// it when the test ends.
class TempDir
{
public:
    explicit TempDir(const std::string &suffix = {})
    {
        // mkdtemp replaces the six X characters in place and creates the folder with owner-only
        // rights.
        std::string pattern = (std::filesystem::temp_directory_path() / "vpnsuite-XXXXXX").string();
        char *made = ::mkdtemp(pattern.data());
        m_path = made ? std::filesystem::path(made) : std::filesystem::path();
        if (!suffix.empty()) {
            m_path /= suffix;
            std::filesystem::create_directories(m_path);
        }
        // Removal starts at the mkdtemp folder, not at the suffix folder. For example, with suffix
        // "nm" the path is /tmp/vpnsuite-ab12Cd/nm and the whole of /tmp/vpnsuite-ab12Cd goes.
        m_removeRoot = made ? std::filesystem::path(made) : m_path;
    }
    ~TempDir()
    {
        std::error_code error;
        // The error_code overload keeps the destructor from throwing.
        std::filesystem::remove_all(m_removeRoot, error);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::string str() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_removeRoot;
};

inline std::string readFile(const std::filesystem::path &path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path &path, const std::string &content)
{
    // Missing parent folders are created first, and any existing content is replaced.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

} // namespace testsupport

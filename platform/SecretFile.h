#pragma once

#include <optional>
#include <string>

namespace vpn {

/// A secret (a mail server's password) kept in a file of its own that only its
/// owner may read: created with mode 0600 in a folder of mode 0700, and replaced
/// atomically, so there is never a moment at which others could read it. Settings
/// files stay free of secrets and may be shared or backed up as they are.
class SecretFile
{
public:
    explicit SecretFile(std::string path);

    const std::string &path() const { return m_path; }

    /// The secret, or nothing when none is stored or the file cannot be read.
    std::optional<std::string> read() const;
    /// Stores the secret; an empty secret removes the file. False when it could not.
    bool write(const std::string &secret);

private:
    std::string m_path;
};

} // namespace vpn

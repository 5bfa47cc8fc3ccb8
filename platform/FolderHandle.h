#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

namespace vpn {

/// An open folder, and the file operations done relative to it.
///
/// Whatever works with rights on a path that another account might change goes
/// through this: every name is opened relative to the folder's descriptor without
/// following a symbolic link, modes and owners are set on descriptors, and a file is
/// replaced by a temporary file made in the same folder and renamed over it. Swapping
/// a name for a link between two steps then changes nothing but that name.
class FolderHandle
{
public:
    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle &&other) noexcept;
    FolderHandle &operator=(FolderHandle &&other) noexcept;
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    /// Keep the owner or the group as it is.
    static constexpr uid_t kKeepOwner = static_cast<uid_t>(-1);
    static constexpr gid_t kKeepGroup = static_cast<gid_t>(-1);

    /// Opens the absolute `path` one folder at a time from "/", following no link.
    /// Each folder on the way must belong to root or to this process's user, and no
    /// one else may write to it (a sticky folder such as /tmp excepted), so no other
    /// account can move anything on the way. With `createMode`, missing folders are
    /// made with exactly that mode. Nothing, with the reason in `why`, otherwise.
    static std::optional<FolderHandle> openTrusted(const std::string &path,
                                                   std::optional<mode_t> createMode,
                                                   std::string *why = nullptr);

    /// Opens the folder at `path` as it stands (the account's own paths, which may
    /// pass through links); "" or a name without a folder means the current folder.
    static std::optional<FolderHandle> open(const std::string &path, std::string *why = nullptr);

    /// Opens the folder `name` inside this one without following a link, making it
    /// with exactly `createMode` when it is missing and a mode is given. No check of
    /// its owner or mode: the caller decides what it trusts.
    std::optional<FolderHandle> openFolder(const std::string &name,
                                           std::optional<mode_t> createMode,
                                           std::string *why = nullptr) const;

    /// The content of the regular file `name` (at most `maxSize` bytes), never
    /// following a link and never waiting on a FIFO. Nothing when it cannot be read;
    /// `missing` then says whether it simply does not exist.
    std::optional<std::string> readFile(const std::string &name, std::size_t maxSize,
                                        bool *missing = nullptr, std::string *why = nullptr) const;

    /// Replaces the file `name` with `bytes`: a new file ".NAME.XXXXXX" made in this
    /// folder, given its owner, group and mode on its descriptor, flushed to disk
    /// (unless `flush` is false: the caller flushes many at once), then renamed over
    /// the old name. Readers see the old file or the new one, never a part. This is
    /// the suite's one way of replacing a file.
    bool writeFile(const std::string &name, std::string_view bytes, mode_t mode,
                   uid_t owner = kKeepOwner, gid_t group = kKeepGroup, std::string *why = nullptr,
                   bool flush = true) const;

    /// Removes the file `name` (not a folder); true when it is gone.
    bool removeFile(const std::string &name) const;

    /// Sets this folder's owner, group and mode on its descriptor.
    bool setOwnerAndMode(uid_t owner, gid_t group, mode_t mode, std::string *why = nullptr) const;

    /// What the folder's descriptor says of it.
    std::optional<struct stat> status() const;

    int fd() const { return m_fd; }
    /// The path this folder was opened by, for messages.
    const std::string &path() const { return m_path; }

private:
    FolderHandle(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}

    int m_fd = -1;
    std::string m_path;
};

/// True for a plain file name: not empty, not "." or "..", no "/" and no NUL.
bool isPlainFileName(std::string_view name);

} // namespace vpn

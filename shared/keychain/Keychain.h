#pragma once

#include "KeychainItem.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vpn {

/// What to look for: every attribute given must match exactly.
struct KeychainQuery
{
    std::string itemClass{kGenericPasswordClass};
    std::optional<std::string> service;
    std::optional<std::string> account;
    std::optional<std::string> label;
};

/// A keychain kept in one file of our own (layout in KeychainFileFormat.h).
///
/// Reading needs no lock: the file is only ever replaced whole by a rename, so a
/// reader sees either the old or the new content. Changing goes through
/// openForUpdate(), which holds an exclusive lock on "<path>.lock" beside the file
/// from before the read until the object is destroyed, so two writers never lose
/// each other's changes. Changes stay in memory until save(), which writes a
/// temporary file (mode 0600) in the same folder, syncs it and renames it over
/// the keychain: the file on disk is always either the old or the new keychain.
///
/// All operations return a status code from KeychainStatus.h.
class Keychain
{
public:
    /// Identifies one item of this open keychain; stays valid until that item is deleted.
    using ItemRef = std::uint64_t;

    Keychain() = default;
    ~Keychain();
    Keychain(Keychain &&other) noexcept;
    Keychain &operator=(Keychain &&other) noexcept;
    Keychain(const Keychain &) = delete;
    Keychain &operator=(const Keychain &) = delete;

    /// Opens the keychain at path for look-ups. A missing or empty file is an
    /// empty keychain. Fails with kKeychainCannotRead or kKeychainDamaged.
    static int open(const std::string &path, Keychain &keychain);

    /// Opens the keychain at path to change it: waits (a limited time) for the
    /// writers' lock, removes temporary copies that killed writers left behind, then
    /// reads the file as open() does. The file need not exist, its folder must, and
    /// a path that is not a regular file is refused before any lock file is made.
    /// Fails with kKeychainNoSuchFolder, kKeychainLockFailed, kKeychainCannotRead or
    /// kKeychainDamaged; a damaged file is never written over.
    static int openForUpdate(const std::string &path, Keychain &keychain);

    /// How long openForUpdate() waits for another writer's lock (default 10 s).
    static void setLockTimeout(std::chrono::milliseconds timeout);

    const std::string &path() const { return m_path; }
    bool isOpen() const { return m_open; }
    bool isWritable() const { return m_lockFd >= 0; }

    /// First item, in file order, that matches the query; kKeychainItemNotFound if none.
    int findItem(const KeychainQuery &query, ItemRef *ref) const;

    /// First generic password with this service, whatever its account.
    int findGenericPassword(std::string_view service, ItemRef *ref) const;

    /// The item behind ref, or nullptr if ref names none.
    const KeychainItem *item(ItemRef ref) const;

    /// All items in file order.
    std::vector<KeychainItem> items() const;

    /// Removes the item (in memory until save()). kKeychainItemNotFound if ref
    /// names none, kKeychainReadOnly if not opened for update.
    int deleteItem(ItemRef ref);

    /// Appends an item (in memory until save()). Fails with kKeychainReadOnly,
    /// kKeychainInvalidItem (class not four printable ASCII bytes) or
    /// kKeychainDuplicateItem (same class, service and account already there).
    int addItem(KeychainItem item, ItemRef *ref = nullptr);

    /// Writes every item to the file, replacing it in one step with mode 0600.
    /// kKeychainWriteFailed leaves the file as it was; kKeychainReadOnly if not
    /// opened for update.
    int save();

private:
    struct Entry
    {
        ItemRef ref;
        KeychainItem item;
    };

    int load();
    void close();

    static std::chrono::milliseconds s_lockTimeout;

    std::string m_path;
    bool m_open = false;
    int m_lockFd = -1;
    ItemRef m_nextRef = 1;
    std::vector<Entry> m_entries;
};

} // namespace vpn

/*
 * Reads and changes a keychain kept in one file. open() reads it without a lock, while
 * openForUpdate() first takes an exclusive flock on "<path>.lock" and holds it until close(). Both
 * fill m_entries through load(), giving each item a number from m_nextRef. Changes stay in
 * m_entries until save() writes the file again. A Keychain moved from is left closed and without a
 * lock, so only one object ever releases a given lock.
 */
#include "Keychain.h"

#include "AtomicFile.h"

#include "KeychainFileFormat.h"
#include "KeychainStatus.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vpn {

namespace {

// A keychain holds a few items; anything this large is not one of ours.
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;

// A path ending in '/' names a folder, so it cannot be a keychain file.
bool usablePath(const std::string &path)
{
    return !path.empty() && path.back() != '/';
}

/// Reads the whole file; a missing file gives no bytes.
int readKeychainBytes(const std::string &path, std::string &bytes)
{
    // Cleared first so that every failure return leaves bytes empty.
    bytes.clear();
    // Non-blocking: a FIFO at the path must be refused, not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? kKeychainSuccess : kKeychainCannotRead;

    int status = kKeychainSuccess;
    struct stat info
    {
    };
    // Refuses directories, FIFOs and devices, which were opened without blocking.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        status = kKeychainCannotRead;
    } else if (info.st_size > kMaxFileSize) {
        status = kKeychainDamaged;
    } else {
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                status = kKeychainCannotRead;
                break;
            }
            if (got == 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(got));
            // The file may grow after fstat, so the limit is checked again on the bytes actually
            // read.
            if (bytes.size() > static_cast<std::size_t>(kMaxFileSize)) {
                status = kKeychainDamaged;
                break;
            }
        }
    }
    ::close(fd);
    if (status != kKeychainSuccess)
        bytes.clear();
    return status;
}

// For example "/etc/kc" gives "/etc" and "kc", "/kc" gives "/" and "kc", and "kc" gives "." and
// "kc".
void splitPath(const std::string &path, std::string &folder, std::string &name)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

/// The keychain's folder exists and the path is a regular file or nothing yet:
/// only then may a lock file be made beside it.
int checkUpdatablePath(const std::string &path)
{
    std::string folder;
    std::string name;
    splitPath(path, folder, name);
    struct stat info
    {
    };
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return kKeychainNoSuchFolder;
    // lstat is used first so that a link is seen as a link. stat then follows it, and a dangling
    // link fails there.
    if (::lstat(path.c_str(), &info) == 0) {
        // A link to a regular file is followed, as every reader does.
        if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0)
            return kKeychainCannotRead;
        if (!S_ISREG(info.st_mode))
            return kKeychainCannotRead;
    } else if (errno != ENOENT) {
        return kKeychainCannotRead;
    }
    return kKeychainSuccess;
}

/// Removes what writers killed half-way left behind: their temporary copies
/// (".NAME.XXXXXX", six random characters). Called with the writers' lock held, so
/// no living writer owns one.
void removeAbandonedCopies(const std::string &path)
{
    std::string folder;
    std::string name;
    splitPath(path, folder, name);
    // For the name "kc" this matches ".kc.AbC123": the prefix ".kc." followed by exactly six more
    // characters of any kind.
    const std::string prefix = "." + name + ".";
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (candidate.size() == prefix.size() + 6 &&
            candidate.compare(0, prefix.size(), prefix) == 0)
            ::unlinkat(::dirfd(dir), candidate.c_str(), 0);
    }
    ::closedir(dir);
}

bool validClass(const std::string &itemClass)
{
    // Four bytes, each printable ASCII from 0x20 to 0x7e; "genp" passes, while "gen" or a name
    // holding a tab fails.
    return itemClass.size() == 4 && std::all_of(itemClass.begin(), itemClass.end(),
                                                [](char c) { return c >= 0x20 && c <= 0x7e; });
}

} // namespace

std::chrono::milliseconds Keychain::s_lockTimeout{10000};

void Keychain::setLockTimeout(std::chrono::milliseconds timeout)
{
    s_lockTimeout = timeout;
}

Keychain::~Keychain()
{
    close();
}

// exchange leaves the source closed with lock descriptor -1, so its destructor neither closes this
// lock nor releases it.
Keychain::Keychain(Keychain &&other) noexcept
    : m_path(std::move(other.m_path)), m_open(std::exchange(other.m_open, false)),
      m_lockFd(std::exchange(other.m_lockFd, -1)), m_nextRef(other.m_nextRef),
      m_entries(std::move(other.m_entries))
{
}

Keychain &Keychain::operator=(Keychain &&other) noexcept
{
    if (this != &other) {
        // Releases this object's own lock before taking over the other's.
        close();
        m_path = std::move(other.m_path);
        m_open = std::exchange(other.m_open, false);
        m_lockFd = std::exchange(other.m_lockFd, -1);
        m_nextRef = other.m_nextRef;
        m_entries = std::move(other.m_entries);
    }
    return *this;
}

void Keychain::close()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the flock
    m_lockFd = -1;
    m_open = false;
    // m_path and m_nextRef are kept, so references from before a reopen are never given out again
    // by this object.
    m_entries.clear();
}

int Keychain::load()
{
    std::string bytes;
    // On any failure m_entries and m_open stay as they were; open() and openForUpdate() have
    // already closed the object, so it is then empty.
    int status = readKeychainBytes(m_path, bytes);
    std::vector<KeychainItem> items;
    if (status == kKeychainSuccess)
        status = decodeKeychainFile(bytes, items);
    if (status != kKeychainSuccess)
        return status;
    m_entries.clear();
    // References follow file order: a fresh object reading three items numbers them 1, 2 and 3.
    for (auto &item : items)
        m_entries.push_back(Entry{m_nextRef++, std::move(item)});
    m_open = true;
    return kKeychainSuccess;
}

int Keychain::open(const std::string &path, Keychain &keychain)
{
    // Closing first drops any lock the object held before.
    keychain.close();
    if (!usablePath(path))
        return kKeychainCannotRead;
    keychain.m_path = path;
    return keychain.load();
}

int Keychain::openForUpdate(const std::string &path, Keychain &keychain)
{
    keychain.close();
    if (!usablePath(path))
        return kKeychainCannotRead;

    if (const int status = checkUpdatablePath(path); status != kKeychainSuccess)
        return status;

    const std::string lockPath = path + ".lock";
    const int fd =
        ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return (errno == ENOENT || errno == ENOTDIR) ? kKeychainNoSuchFolder : kKeychainLockFailed;
    // A writer holds the lock for a moment; one that holds it much longer is stuck,
    // and waiting for it for ever would hang every later change too.
    const auto deadline = std::chrono::steady_clock::now() + s_lockTimeout;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Polls every 10 ms until the deadline; with the default 10000 ms that is about a thousand
        // tries, and a timeout of 0 allows only one. EINTR is retried.
        if ((errno != EWOULDBLOCK && errno != EINTR) ||
            std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return kKeychainLockFailed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    removeAbandonedCopies(path);
    // The descriptor is stored before load() so that close() on failure releases the lock, and a
    // damaged file is then never saved over.
    keychain.m_lockFd = fd;
    keychain.m_path = path;
    const int status = keychain.load();
    if (status != kKeychainSuccess)
        keychain.close();
    return status;
}

// A linear scan in file order. The class is always compared, and service, account and label only
// when the query sets them. ref is written only on a match.
int Keychain::findItem(const KeychainQuery &query, ItemRef *ref) const
{
    for (const auto &entry : m_entries) {
        const KeychainItem &item = entry.item;
        if (item.itemClass != query.itemClass)
            continue;
        if (query.service && item.service != *query.service)
            continue;
        if (query.account && item.account != *query.account)
            continue;
        if (query.label && item.label != *query.label)
            continue;
        if (ref)
            *ref = entry.ref;
        return kKeychainSuccess;
    }
    return kKeychainItemNotFound;
}

int Keychain::findGenericPassword(std::string_view service, ItemRef *ref) const
{
    // The query's class keeps its default, the generic password class.
    KeychainQuery query;
    query.service = std::string(service);
    return findItem(query, ref);
}

const KeychainItem *Keychain::item(ItemRef ref) const
{
    // The pointer points into m_entries, so an addItem or deleteItem can invalidate it.
    for (const auto &entry : m_entries) {
        if (entry.ref == ref)
            return &entry.item;
    }
    return nullptr;
}

std::vector<KeychainItem> Keychain::items() const
{
    std::vector<KeychainItem> result;
    result.reserve(m_entries.size());
    for (const auto &entry : m_entries)
        result.push_back(entry.item);
    return result;
}

int Keychain::deleteItem(ItemRef ref)
{
    if (!isWritable())
        return kKeychainReadOnly;
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [ref](const Entry &entry) { return entry.ref == ref; });
    if (found == m_entries.end())
        return kKeychainItemNotFound;
    // erase keeps the other entries in file order, and their references stay as they were.
    m_entries.erase(found);
    return kKeychainSuccess;
}

int Keychain::addItem(KeychainItem item, ItemRef *ref)
{
    if (!isWritable())
        return kKeychainReadOnly;
    if (!validClass(item.itemClass))
        return kKeychainInvalidItem;
    // The label is left out, so two items differing only in label count as duplicates.
    KeychainQuery identity;
    identity.itemClass = item.itemClass;
    identity.service = item.service;
    identity.account = item.account;
    if (findItem(identity, nullptr) == kKeychainSuccess)
        return kKeychainDuplicateItem;
    const ItemRef newRef = m_nextRef++;
    m_entries.push_back(Entry{newRef, std::move(item)});
    if (ref)
        *ref = newRef;
    return kKeychainSuccess;
}

int Keychain::save()
{
    if (!isWritable())
        return kKeychainReadOnly;

    // items() copies every entry. writeFileAtomically replaces the file only once the new content
    // is complete, and a failure leaves it unchanged.
    if (!writeFileAtomically(m_path, encodeKeychainFile(items()), 0600))
        return kKeychainWriteFailed;

    // Make the rename itself durable; the new content is already complete either way.
    std::string folder;
    std::string name;
    splitPath(m_path, folder, name);
    // Failing to open or sync the folder does not change the result, because the file already
    // holds the new content. The object stays open and locked for more changes.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return kKeychainSuccess;
}

} // namespace vpn

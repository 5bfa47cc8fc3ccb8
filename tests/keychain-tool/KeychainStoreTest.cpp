/*
 * Tests the file-backed Keychain through its public calls. Items saved by a writer read back
 * byte-exact and in order, and a missing or empty file counts as an empty keychain. Damaged or
 * foreign files are refused and left untouched, and lookups return the first match in file order.
 * A writer opens with openForUpdate, changes items in memory with addItem and deleteItem, and only
 * save writes the file; a keychain from open refuses every change. Further cases check the saved
 * file's mode, the lock file beside it, concurrent writers, and that reading does not wait for a
 * writer.
 */
#include "Keychain.h"
#include "KeychainFileFormat.h"
#include "KeychainStatus.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>

using namespace vpn;

namespace {

// Every byte value from 0 to 255 once, in order, so saved fields cover NUL and bytes above 127.
std::string allBytes()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// The label is derived from the service, so label queries can find an item; data defaults to
// "secret".
KeychainItem sampleItem(const std::string &service, const std::string &account,
                        const std::string &data = "secret")
{
    KeychainItem item;
    item.label = "label of " + service;
    item.service = service;
    item.account = account;
    item.data = data;
    item.access = {"who may read", {"/opt/tool", "/usr/bin/reader"}};
    return item;
}

class KeychainStoreTest : public ::testing::Test
{
protected:
    TemporaryFolder folder;
    std::string path = folder.file("System.keychain");

    // Opens for update, adds every item and saves once. An ASSERT in a void helper returns only
    // from the helper, so the calling test records the failure and carries on.
    void store(const std::vector<KeychainItem> &items)
    {
        Keychain keychain;
        ASSERT_EQ(Keychain::openForUpdate(path, keychain), kKeychainSuccess);
        for (const auto &item : items)
            ASSERT_EQ(keychain.addItem(item), kKeychainSuccess);
        ASSERT_EQ(keychain.save(), kKeychainSuccess);
    }

    // Opens a fresh read-only keychain, so it sees only what save has written to the file.
    std::vector<KeychainItem> reread()
    {
        Keychain keychain;
        EXPECT_EQ(Keychain::open(path, keychain), kKeychainSuccess);
        return keychain.items();
    }
};

TEST_F(KeychainStoreTest, SavedItemsReadBackExactlyAndInOrder)
{
    KeychainItem binary;
    binary.label = allBytes();
    binary.service = allBytes();
    binary.account = std::string("nul\0inside", 10);
    binary.data = allBytes() + allBytes();
    binary.access = {allBytes(), {"/a", std::string("/b\0c", 4), "/\xff\xfe"}};
    // An item with only its class set checks that empty fields round-trip too.
    KeychainItem empty;
    empty.itemClass = "inet";
    const std::vector<KeychainItem> items{sampleItem("one", "a"), binary, empty,
                                          sampleItem("two", "b")};

    store(items);

    // Comparing whole vectors checks every field of every item and their order.
    EXPECT_EQ(reread(), items);
}

TEST_F(KeychainStoreTest, MissingOrEmptyFileIsAnEmptyKeychain)
{
    Keychain keychain;
    // A missing file opens as an empty keychain for reading.
    EXPECT_EQ(Keychain::open(path, keychain), kKeychainSuccess);
    EXPECT_TRUE(keychain.items().empty());

    ASSERT_EQ(Keychain::openForUpdate(path, keychain), kKeychainSuccess);
    EXPECT_FALSE(std::filesystem::exists(path)) << "opening must not create the keychain";

    // A zero-length file is also an empty keychain, not a damaged one.
    writeFileBytes(path, "");
    EXPECT_EQ(Keychain::open(path, keychain), kKeychainSuccess);
    EXPECT_TRUE(keychain.items().empty());
}

TEST_F(KeychainStoreTest, MissingFolderAndUnreadablePathsAreErrors)
{
    Keychain keychain;
    EXPECT_EQ(Keychain::openForUpdate(folder.file("no/such/folder/kc"), keychain),
              kKeychainNoSuchFolder);
    // The missing folder is reported and not created.
    EXPECT_FALSE(std::filesystem::exists(folder.file("no")));
    // A folder path and an empty path both give kKeychainCannotRead, and the next line shows the
    // same for update.
    EXPECT_EQ(Keychain::open(folder.path(), keychain), kKeychainCannotRead);
    EXPECT_EQ(Keychain::open("", keychain), kKeychainCannotRead);
    EXPECT_EQ(Keychain::openForUpdate("", keychain), kKeychainCannotRead);
}

// Builds a property list with libplist directly, to make files of the wrong shape.
std::string binaryPlist(const std::function<void(plist_t root, plist_t item)> &spoil)
{
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "Format", plist_new_string("vpn-suite keychain"));
    plist_dict_set_item(root, "Version", plist_new_uint(1));
    plist_t items = plist_new_array();
    plist_t item = plist_new_dict();
    plist_dict_set_item(item, "Class", plist_new_string("genp"));
    for (const char *key : {"Label", "Service", "Account", "Data"})
        plist_dict_set_item(item, key, plist_new_data("x", 1));
    plist_t access = plist_new_dict();
    plist_dict_set_item(access, "Description", plist_new_data("d", 1));
    plist_dict_set_item(access, "TrustedReaders", plist_new_array());
    plist_dict_set_item(item, "Access", access);
    plist_array_append_item(items, item);
    plist_dict_set_item(root, "Items", items);
    // Arrays and dicts take ownership of what is added, so item still belongs to root when spoil
    // runs, and plist_free(root) frees the whole tree once.
    spoil(root, item);
    char *bytes = nullptr;
    uint32_t length = 0;
    // The buffer from plist_to_bin is copied into the string before plist_to_bin_free releases it.
    plist_to_bin(root, &bytes, &length);
    std::string result(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(root);
    return result;
}

TEST_F(KeychainStoreTest, DamagedFilesAreRefusedAndLeftUntouched)
{
    const std::string valid = encodeKeychainFile({sampleItem("svc", "acct")});
    std::vector<KeychainItem> probe;
    // Because the unspoiled list decodes, each case below fails only because of its one change.
    ASSERT_EQ(decodeKeychainFile(binaryPlist([](plist_t, plist_t) {}), probe), kKeychainSuccess)
        << "the unspoiled property list must be a valid keychain";

    const struct
    {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"text", "this is not a keychain\n"},
        {"truncated", valid.substr(0, valid.size() - 10)},
        {"xml property list",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict></dict></plist>"},
        {"foreign format", binaryPlist([](plist_t root, plist_t) {
             plist_dict_set_item(root, "Format", plist_new_string("something else"));
         })},
        {"newer version", binaryPlist([](plist_t root, plist_t) {
             plist_dict_set_item(root, "Version", plist_new_uint(2));
         })},
        {"items not a list", binaryPlist([](plist_t root, plist_t) {
             plist_dict_set_item(root, "Items", plist_new_dict());
         })},
        {"item without data",
         binaryPlist([](plist_t, plist_t item) { plist_dict_remove_item(item, "Data"); })},
        {"data as text", binaryPlist([](plist_t, plist_t item) {
             plist_dict_set_item(item, "Data", plist_new_string("x"));
         })},
        {"class too short", binaryPlist([](plist_t, plist_t item) {
             // A three-character class is refused; addItem refuses the seven-character "generic"
             // as well, while "genp" and "inet" pass.
             plist_dict_set_item(item, "Class", plist_new_string("gen"));
         })},
        {"reader not data", binaryPlist([](plist_t, plist_t item) {
             // The 2 is the number of keys that follow, and the walk goes Access then
             // TrustedReaders.
             plist_t readers = plist_access_path(item, 2, "Access", "TrustedReaders");
             plist_array_append_item(readers, plist_new_uint(7));
         })},
    };
    for (const auto &damaged : cases) {
        SCOPED_TRACE(damaged.what);
        writeFileBytes(path, damaged.bytes);
        Keychain keychain;
        EXPECT_EQ(Keychain::open(path, keychain), kKeychainDamaged);
        EXPECT_EQ(Keychain::openForUpdate(path, keychain), kKeychainDamaged);
        // After a refused openForUpdate, the keychain object is left not writable.
        EXPECT_FALSE(keychain.isWritable());
        EXPECT_EQ(readFileBytes(path), damaged.bytes);
    }
}

TEST_F(KeychainStoreTest, FindTakesTheFirstMatchInFileOrder)
{
    // Two items share the service "racoon", so file order decides which one a lookup returns.
    store({sampleItem("other", "a", "0"), sampleItem("racoon", "first", "1"),
           sampleItem("racoon", "second", "2")});
    Keychain keychain;
    ASSERT_EQ(Keychain::open(path, keychain), kKeychainSuccess);

    // ItemRef is the handle that find fills in and that item and deleteItem take.
    Keychain::ItemRef ref = 0;
    ASSERT_EQ(keychain.findGenericPassword("racoon", &ref), kKeychainSuccess);
    EXPECT_EQ(keychain.item(ref)->data, "1");

    KeychainQuery byAccount;
    byAccount.service = "racoon";
    byAccount.account = "second";
    ASSERT_EQ(keychain.findItem(byAccount, &ref), kKeychainSuccess);
    EXPECT_EQ(keychain.item(ref)->data, "2");

    KeychainQuery byLabel;
    byLabel.label = "label of other";
    ASSERT_EQ(keychain.findItem(byLabel, &ref), kKeychainSuccess);
    EXPECT_EQ(keychain.item(ref)->data, "0");

    KeychainQuery otherClass;
    otherClass.itemClass = "inet";
    otherClass.service = "racoon";
    // The class in a query must match too, so genp items never match "inet".
    EXPECT_EQ(keychain.findItem(otherClass, &ref), kKeychainItemNotFound);
    // Services are compared whole: "racoo" is not a match for "racoon".
    EXPECT_EQ(keychain.findGenericPassword("racoo", &ref), kKeychainItemNotFound);
}

TEST_F(KeychainStoreTest, ChangesAreCheckedAndOnlyWrittenBySave)
{
    store({sampleItem("racoon", "l2tp", "old")});

    Keychain reader;
    ASSERT_EQ(Keychain::open(path, reader), kKeychainSuccess);
    Keychain::ItemRef ref = 0;
    ASSERT_EQ(reader.findGenericPassword("racoon", &ref), kKeychainSuccess);
    // A keychain opened for reading refuses delete, add and save alike with kKeychainReadOnly.
    EXPECT_EQ(reader.deleteItem(ref), kKeychainReadOnly);
    EXPECT_EQ(reader.addItem(sampleItem("x", "y")), kKeychainReadOnly);
    EXPECT_EQ(reader.save(), kKeychainReadOnly);

    Keychain writer;
    ASSERT_EQ(Keychain::openForUpdate(path, writer), kKeychainSuccess);
    // An item matching a stored one in every field but its data is refused as
    // kKeychainDuplicateItem.
    EXPECT_EQ(writer.addItem(sampleItem("racoon", "l2tp", "again")), kKeychainDuplicateItem);
    KeychainItem badClass = sampleItem("a", "b");
    badClass.itemClass = "generic";
    EXPECT_EQ(writer.addItem(badClass), kKeychainInvalidItem);
    ASSERT_EQ(writer.findGenericPassword("racoon", &ref), kKeychainSuccess);
    ASSERT_EQ(writer.deleteItem(ref), kKeychainSuccess);
    // Deleting the same ref twice gives kKeychainItemNotFound the second time.
    EXPECT_EQ(writer.deleteItem(ref), kKeychainItemNotFound);
    // After the delete, the same service and account can be added again.
    ASSERT_EQ(writer.addItem(sampleItem("racoon", "l2tp", "new")), kKeychainSuccess);

    EXPECT_EQ(reread(), std::vector{sampleItem("racoon", "l2tp", "old")})
        << "nothing reaches the file before save()";
    ASSERT_EQ(writer.save(), kKeychainSuccess);
    EXPECT_EQ(reread(), std::vector{sampleItem("racoon", "l2tp", "new")});
}

TEST_F(KeychainStoreTest, SavedFileIsOwnerOnlyAndNoTemporaryFileRemains)
{
    // A umask of 0 makes the file modes checked below come from the store itself.
    const mode_t previous = ::umask(0);
    store({sampleItem("racoon", "l2tp")});
    ::umask(previous);

    struct stat info
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // The lock file stays after save; only its group and other bits are required to be zero.
    ASSERT_EQ(::stat((path + ".lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);

    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Exactly the keychain and its lock file remain in the folder, with no temporary copy.
    EXPECT_EQ(names, (std::vector<std::string>{"System.keychain", "System.keychain.lock"}));
}

TEST_F(KeychainStoreTest, ConcurrentWritersLoseNoChange)
{
    // Eight threads each run six open-add-save cycles with distinct names, which gives 48 items;
    // any change lost to another thread's save would leave fewer.
    constexpr int kWriters = 8;
    constexpr int kItemsEach = 6;
    std::vector<std::thread> writers;
    std::vector<int> failures(kWriters, 0);
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kItemsEach; ++i) {
                Keychain keychain;
                const std::string name = std::to_string(w) + "-" + std::to_string(i);
                if (Keychain::openForUpdate(path, keychain) != kKeychainSuccess ||
                    keychain.addItem(sampleItem(name, name)) != kKeychainSuccess ||
                    keychain.save() != kKeychainSuccess)
                    ++failures[static_cast<std::size_t>(w)];
            }
        });
    }
    for (auto &writer : writers)
        writer.join();

    EXPECT_EQ(failures, std::vector<int>(kWriters, 0));
    EXPECT_EQ(reread().size(), static_cast<std::size_t>(kWriters * kItemsEach));
}

TEST_F(KeychainStoreTest, ReadingNeedsNoWritersLock)
{
    store({sampleItem("racoon", "l2tp", "kept")});
    Keychain writer;
    // The writer stays open while the reader below opens the same path.
    ASSERT_EQ(Keychain::openForUpdate(path, writer), kKeychainSuccess);

    Keychain reader;
    // Reading succeeds while a writer is open and sees the saved item.
    ASSERT_EQ(Keychain::open(path, reader), kKeychainSuccess);
    EXPECT_EQ(reader.items().size(), 1u);
}

} // namespace

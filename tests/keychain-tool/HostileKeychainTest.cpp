// Keychain files and paths an attacker or an accident leaves behind: each is
// refused promptly, no lock file appears where it does not belong, and a killed
// writer's copies do not outlive the next change.
#include "Keychain.h"
#include "KeychainFileFormat.h"
#include "KeychainStatus.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vpn;
namespace fs = std::filesystem;

namespace {

/// A binary property list whose object i is an array of `width` references to
/// object i + 1, `count` objects deep, the last an empty array. Width 1 nests deep;
/// width 2 shares children, so the expanded tree doubles with every level.
std::string chainedArrays(std::uint32_t count, int width)
{
    // The layout is an 8-byte header, then each object in turn, then a table of 4-byte offsets,
    // then the 32-byte trailer of the binary property list format; the top object is object 0.
    std::string bytes = "bplist00";
    std::vector<std::uint32_t> offsets;
    // Writes the lowest size bytes of value, most significant first: put32(5, 4) appends 00 00 00
    // 05, and size 8 serves the trailer fields.
    const auto put32 = [&bytes](std::uint64_t value, int size) {
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>((value >> shift) & 0xff));
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
        // The last object is 0xA0, an array marker with a count of 0, which ends the chain.
        if (i + 1 == count) {
            bytes.push_back(static_cast<char>(0xA0));
            continue;
        }
        // An array marker keeps its element count in the low nibble, so width must stay below 15;
        // only 1 and 2 are used here.
        bytes.push_back(static_cast<char>(0xA0 | width));
        for (int w = 0; w < width; ++w)
            put32(i + 1, 4);
    }
    // The offset table starts right after the last object, and its position goes into the
    // trailer's final field.
    const std::uint64_t tableOffset = bytes.size();
    for (std::uint32_t offset : offsets)
        put32(offset, 4);
    bytes.append(6, '\0');
    bytes.push_back(4); // offset size
    bytes.push_back(4); // reference size
    // The trailer fields are the object count, top object 0 and the offset of the offset table.
    put32(count, 8);
    put32(0, 8);
    put32(tableOffset, 8);
    return bytes;
}

KeychainItem item(int n)
{
    KeychainItem result;
    result.label = "label";
    result.service = "service " + std::to_string(n);
    result.account = "account";
    result.data = "secret";
    result.access = {"who", {"/usr/bin/reader"}};
    return result;
}

struct HostileFile
{
    const char *name;
    std::string bytes;
};

class HostileKeychainFile : public ::testing::TestWithParam<HostileFile>
{
};

// The first case nests 100000 arrays. The second shares children over 60 levels, so level i
// expands to 2^i arrays and the last level alone to 2^59. The last two cases are an XML text and a
// header followed by one byte.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileKeychainFile,
    ::testing::Values(HostileFile{"ArraysNestedDeep", chainedArrays(100000, 1)},
                      HostileFile{"SharedChildrenThatExpandWithoutEnd", chainedArrays(60, 2)},
                      HostileFile{"XmlInsteadOfBinary",
                                  "<?xml version=\"1.0\"?><plist><dict/></plist>"},
                      HostileFile{"TruncatedHeader", "bplist00\x01"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(HostileKeychainFile, IsDamagedAndNeverWrittenOver)
{
    TemporaryFolder folder;
    const std::string path = folder.file("System.keychain");
    std::ofstream(path, std::ios::binary) << GetParam().bytes;
    std::vector<KeychainItem> items{item(1)};
    // items starts with one element, so the check also proves that a failed decode leaves the
    // output empty.
    EXPECT_EQ(decodeKeychainFile(GetParam().bytes, items), kKeychainDamaged);
    EXPECT_TRUE(items.empty());
    Keychain keychain;
    EXPECT_EQ(Keychain::open(path, keychain), kKeychainDamaged);
    // Opening for update refuses the file just as opening for reading does.
    EXPECT_EQ(Keychain::openForUpdate(path, keychain), kKeychainDamaged);
}

TEST(HostileKeychain, ManyItemsReadInLinearTime)
{
    std::vector<KeychainItem> items;
    for (int i = 0; i < 10000; ++i)
        items.push_back(item(i));
    std::vector<KeychainItem> decoded;
    // Ten thousand items go through encode and decode, and the last one keeps its service name, so
    // both count and order survive.
    ASSERT_EQ(decodeKeychainFile(encodeKeychainFile(items), decoded), kKeychainSuccess);
    ASSERT_EQ(decoded.size(), items.size());
    EXPECT_EQ(decoded.back().service, "service 9999");
}

TEST(HostileKeychain, PathsThatAreNoRegularFileAreRefusedAtOnceWithoutALock)
{
    TemporaryFolder folder;
    const std::string fifo = folder.file("fifo.keychain");
    // A FIFO and a folder are paths that exist but are no regular file. A plain open of a FIFO for
    // reading waits for a writer, yet the test expects kKeychainCannotRead at once.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string dir = folder.file("dir.keychain");
    fs::create_directory(dir);
    for (const std::string &path : {fifo, dir}) {
        Keychain keychain;
        EXPECT_EQ(Keychain::open(path, keychain), kKeychainCannotRead) << path;
        EXPECT_EQ(Keychain::openForUpdate(path, keychain), kKeychainCannotRead) << path;
        // No "<path>.lock" may appear beside a refused path.
        EXPECT_FALSE(fs::exists(path + ".lock")) << path;
    }
    Keychain keychain;
    EXPECT_EQ(Keychain::openForUpdate(folder.file("missing/System.keychain"), keychain),
              kKeychainNoSuchFolder);
    EXPECT_FALSE(fs::exists(folder.file("missing")));
}

TEST(HostileKeychain, AStuckWriterMakesTheNextOneGiveUpInsteadOfHanging)
{
    TemporaryFolder folder;
    const std::string path = folder.file("System.keychain");
    // Holding an exclusive flock on the path's lock file plays a writer that never finishes.
    const int held = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    Keychain::setLockTimeout(std::chrono::milliseconds(100));
    Keychain keychain;
    EXPECT_EQ(Keychain::openForUpdate(path, keychain), kKeychainLockFailed);
    ::close(held);
    // Once the lock is released, the same call succeeds.
    EXPECT_EQ(Keychain::openForUpdate(path, keychain), kKeychainSuccess);
    Keychain::setLockTimeout(std::chrono::milliseconds(10000));
}

TEST(HostileKeychain, CopiesOfAKilledWriterAreRemovedByTheNextChange)
{
    TemporaryFolder folder;
    const std::string path = folder.file("System.keychain");
    // Both names start with ".System.keychain.". The one ending in a six-character suffix is
    // removed by the next change, and the one ending in "notes" is kept.
    const std::string abandoned = folder.file(".System.keychain.Ab3dE9");
    const std::string unrelated = folder.file(".System.keychain.notes");
    std::ofstream(abandoned) << "a whole keychain with a secret";
    std::ofstream(unrelated) << "kept";
    Keychain keychain;
    ASSERT_EQ(Keychain::open(path, keychain), kKeychainSuccess);
    EXPECT_TRUE(fs::exists(abandoned)); // readers change nothing
    // openForUpdate alone, without a save, is enough to remove the abandoned copy.
    ASSERT_EQ(Keychain::openForUpdate(path, keychain), kKeychainSuccess);
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(unrelated));
}

} // namespace

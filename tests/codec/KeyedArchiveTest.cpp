/*
 * Tests the keyed-archive encoder and decoder. Archives made on the platform must decode to the
 * expected values, and archives written here must look right to a python3 tool and read back
 * equal. archiveOf writes the archive header fields around a hand-made object table as a binary
 * property list, so each malformed case changes one thing in an otherwise sound archive. The last
 * test runs the chain a client file goes through: archive, AES-256 with the ID, marked hex text in
 * a mail, and back.
 */
#include "AesCipher.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "PropertyList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using vpn::Bytes;
using vpn::KeyedArchiver;
using vpn::KeyedUnarchiver;
using vpn::PlistDate;
using vpn::PlistUid;
using vpn::PlistValue;
using vpn::PropertyList;
using Array = PlistValue::Array;
using Dict = PlistValue::Dictionary;

namespace {

Bytes fixture(const std::string &name)
{
    return vpn::test::readBytes(vpn::test::fixturesDir() / "keyed-archives" / name);
}

Bytes binary(const PlistValue &value)
{
    auto bytes = PropertyList::write(value, PropertyList::Format::Binary);
    // A failed write marks the test failed but still returns bytes, empty ones, which the decoder
    // must then refuse.
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : Bytes{};
}

// A keyed archive around a hand-made object table.
Bytes archiveOf(Array objects, PlistValue top = Dict{{"root", PlistUid{1}}})
{
    return binary(Dict{{"$archiver", "NSKeyedArchiver"},
                       {"$version", 100000},
                       {"$top", std::move(top)},
                       {"$objects", std::move(objects)}});
}

PlistValue classRecord(const char *name)
{
    // The class chain names the class first and ends in NSObject. Several malformed cases below
    // break exactly this shape.
    return Dict{{"$classname", name}, {"$classes", Array{name, "NSObject"}}};
}

PlistValue uids(std::initializer_list<std::uint64_t> refs)
{
    Array out;
    for (const auto ref : refs)
        out.emplace_back(PlistUid{ref});
    return out;
}

// The configuration a client file carries, with every kind the archive supports.
PlistValue clientConfiguration()
{
    // "Nothing" holds a null value, which a property list file cannot store but the archive can.
    // The password "$null" equals the archive's null marker and must still read back as a string.
    return Dict{
        {"usersArray", Array{Dict{{"User", "ann"}, {"Password", "x7Kp2"}},
                             Dict{{"User", "bob"}, {"Password", "$null"}}}},
        {"settingDic",
         Dict{{"ActiveServers", Array{"com.apple.ppp.l2tp"}},
              {"Servers", Dict{{"com.apple.ppp.pptp", Dict{{"PPP", Dict{{"MPPEKeySize128", 1}}}}}}},
              {"Seen", PlistDate{357696000.25}},
              {"Blob", Bytes{0xDE, 0xAD}},
              {"Ratio", 0.5},
              {"On", true},
              {"Nothing", PlistValue()}}},
        {"sharedSecret", "S\xC3\xA9"
                         "cret"},
        {"ipPublicAddress", "203.0.113.7"},
    };
}

} // namespace

TEST(KeyedUnarchiverFixtures, PlatformArchivesDecodeAsPublished)
{
    EXPECT_EQ(
        KeyedUnarchiver::unarchiveObjectWithData(fixture("mw_simpleDict_root_nsdictionary.bplist")),
        PlistValue(Dict{{"First key", "First value"},
                        {"Second key", "Second value"},
                        {"Array key", Array{1, 2, 3}}}));
    EXPECT_EQ(
        KeyedUnarchiver::unarchiveObjectWithData(fixture("mw_plainString_root_nsstring.bplist")),
        PlistValue("Some string!"));

    // A root UID of 0 points at the "$null" slot and decodes to a null value, not to a failure.
    const auto null =
        KeyedUnarchiver::unarchiveObjectWithData(fixture("kiler129_null_root_uid0.bplist"));
    ASSERT_TRUE(null);
    EXPECT_TRUE(null->isNull());

    // An array that contains itself has no finite value, so the decoder refuses it.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(
        fixture("mw_circularReference_nsmutablearray_self.bplist")));

    // The top dictionary of this archive has "$0" in place of "root". The default decoder finds no
    // root, while decodeTopObject reads the named key.
    const Bytes dollar0 = fixture("danielpaulus_dict_top_key_dollar0.bplist");
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(dollar0));
    EXPECT_EQ(KeyedUnarchiver::decodeTopObject(dollar0, "$0"),
              PlistValue(Dict{
                  {"int", 1}, {"string", "string"}, {"array", Array{true, "Hello, World!", 42}}}));

    // This archive holds an NSURL, a class the decoder does not accept, so the whole archive is
    // refused. The next test shows that the rest is readable.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(
        fixture("kiler129_nested_root_nsdictionary_3levels.bplist")));
}

TEST(KeyedUnarchiverFixtures, NestedArchiveDecodesOnceTheUrlIsReplaced)
{
    // The same platform archive, shared keys and class records included, with the
    // NSURL's slot turned into a plain string.
    auto tree = PropertyList::read(fixture("kiler129_nested_root_nsdictionary_3levels.bplist"));
    ASSERT_TRUE(tree);
    auto &objects = *tree->find("$objects")->asArray();
    // Slot 19 must be the NSURL class record before slot 17 is overwritten, so a changed fixture
    // fails here rather than passing by accident.
    ASSERT_EQ(*objects.at(19).find("$classname")->asString(), "NSURL");
    objects.at(17) = "https://example.com/foo/bar?a=b#hash";

    const PlistValue expected =
        Dict{{"level", 0},
             {"levelPath", Array{"zero"}},
             {"levelZeroData",
              Dict{{"level", 1},
                   {"levelPath", Array{"zero", "one"}},
                   {"levelOneData", Dict{{"level", 2},
                                         {"levelPath", Array{"zero", "one", "two"}},
                                         {"sampleUrl", "https://example.com/foo/bar?a=b#hash"}}}}}};
    // The edited tree is written back as binary and still carries the platform archive's shared
    // keys and class records.
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(binary(*tree)), expected);
}

TEST(KeyedArchiver, PythonSeesThePlatformLayout)
{
    const auto bytes = KeyedArchiver::archivedDataWithRootObject(clientConfiguration());
    ASSERT_TRUE(bytes);
    vpn::test::TempDir dir;
    vpn::test::writeBytes(dir / "archive.bplist", *bytes);
    // plisttool.py prints the root with a summary: the sorted class names, and counts of repeated
    // class records and repeated strings, both of which must be zero.
    const auto result =
        vpn::test::run({"python3", (vpn::test::sourceDir() / "tests/codec/plisttool.py").string(),
                        "archive", (dir / "archive.bplist").string()});
    ASSERT_EQ(result.exitStatus, 0);
    EXPECT_EQ(
        result.output,
        R"({"classes": ["NSArray", "NSDate", "NSDictionary", "NSMutableString", "NSNull"], )"
        R"("duplicateClasses": 0, "duplicateStrings": 0, "root": {"ipPublicAddress": "203.0.113.7", )"
        R"("settingDic": {"ActiveServers": ["com.apple.ppp.l2tp"], "Blob": {"$data": "DEAD"}, )"
        R"("Nothing": null, "On": true, "Ratio": {"$real": 0.5}, "Seen": {"$date": 357696000.25}, )"
        R"("Servers": {"com.apple.ppp.pptp": {"PPP": {"MPPEKeySize128": 1}}}}, )"
        R"("sharedSecret": "S\u00e9cret", "usersArray": [{"Password": "x7Kp2", "User": "ann"}, )"
        R"({"Password": "$null", "User": "bob"}]}, "topKeys": ["root"]})"
        "\n");
}

TEST(KeyedArchiver, TableStartsWithNullAndSharesKeysAndClasses)
{
    // "User" is a key in all three dictionaries and the third one's value, yet the table must hold
    // it once. Likewise all three dictionaries share one NSDictionary class record.
    const auto tree = KeyedArchiver::archiveTree(
        Array{Dict{{"User", "a"}}, Dict{{"User", "b"}}, Dict{{"User", "User"}}});
    ASSERT_TRUE(tree);
    const auto &objects = *tree->find("$objects")->asArray();
    EXPECT_EQ(objects.front(), PlistValue("$null"));
    EXPECT_EQ(tree->at({"$top", "root"})->asUid(), 1u);
    std::size_t userStrings = 0, dictionaryClasses = 0;
    for (const auto &object : objects) {
        userStrings += object == PlistValue("User");
        dictionaryClasses += object == classRecord("NSDictionary");
    }
    EXPECT_EQ(userStrings, 1u);
    EXPECT_EQ(dictionaryClasses, 1u);
}

TEST(KeyedArchiver, RoundTripsThroughTheUnarchiver)
{
    // The mixed array checks that 1, true, 1.0 and "1" are not merged into one shared object. The
    // last value is the smallest 64-bit integer.
    const std::vector<PlistValue> values = {
        clientConfiguration(),
        "$null",
        Dict{{"$null", "$null"}},
        PlistValue(),
        Array{},
        Dict{},
        Array{1, true, 1.0, "1", Bytes{1}},
        -9223372036854775807LL - 1,
    };
    for (const auto &value : values) {
        const auto bytes = KeyedArchiver::archivedDataWithRootObject(value);
        ASSERT_TRUE(bytes) << value;
        EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(*bytes), value);
    }
    // A UID inside the value and a string with a NUL have no archive form, so archiving fails.
    EXPECT_FALSE(KeyedArchiver::archivedDataWithRootObject(Array{PlistUid{1}}));
    EXPECT_FALSE(KeyedArchiver::archivedDataWithRootObject(std::string("a\0b", 3)));
}

TEST(KeyedUnarchiverHostile, MalformedArchivesGiveNothing)
{
    const PlistValue nsArray = classRecord("NSArray");
    const PlistValue nsDictionary = classRecord("NSDictionary");
    // Builds an NSArray object whose elements are the given UIDs and whose class record sits at
    // UID cls.
    auto arrayObject = [](std::initializer_list<std::uint64_t> refs, std::uint64_t cls) {
        return PlistValue(Dict{{"$class", PlistUid{cls}}, {"NS.objects", uids(refs)}});
    };
    // Starts from a sound archive whose root is "x" and replaces one header field, so only that
    // field can cause the refusal.
    auto header = [](const char *field, PlistValue value) {
        Dict archive{{"$archiver", "NSKeyedArchiver"},
                     {"$version", 100000},
                     {"$top", Dict{{"root", PlistUid{1}}}},
                     {"$objects", Array{"$null", "x"}}};
        archive[field] = std::move(value);
        return binary(archive);
    };

    struct Case
    {
        const char *name;
        Bytes bytes;
    };
    // "classIsItself" points the class at the array object and "classIsNull" at slot 0, while
    // "twoObjectCycle" has objects 1 and 2 holding each other. Each must be refused.
    const std::vector<Case> cases = {
        {"notAPropertyList", Bytes{'n', 'o', 'p', 'e'}},
        {"notADictionary", binary(Array{"$null"})},
        {"wrongArchiver", header("$archiver", "NSArchiver")},
        {"wrongVersion", header("$version", 99)},
        {"objectsNotAnArray", header("$objects", "x")},
        {"firstObjectNotNull", header("$objects", Array{"x", "y"})},
        {"topNotADictionary", header("$top", PlistUid{1})},
        {"rootNotAUid", archiveOf(Array{"$null", "x"}, Dict{{"root", 1}})},
        {"rootOutOfRange", archiveOf(Array{"$null", "x"}, Dict{{"root", PlistUid{9}}})},
        {"elementOutOfRange", archiveOf({"$null", arrayObject({7}, 2), nsArray})},
        {"elementNotAUid",
         archiveOf({"$null", Dict{{"$class", PlistUid{2}}, {"NS.objects", Array{1}}}, nsArray})},
        {"classOutOfRange", archiveOf({"$null", arrayObject({}, 5)})},
        {"classIsItself", archiveOf({"$null", arrayObject({}, 1)})},
        {"classIsNull", archiveOf({"$null", arrayObject({}, 0)})},
        {"classWithoutName", archiveOf({"$null", arrayObject({}, 2), Dict{{"$classes", Array{}}}})},
        {"unknownClass", archiveOf({"$null", arrayObject({}, 2), classRecord("NSURL")})},
        {"classWithoutChain",
         archiveOf({"$null", arrayObject({}, 2), Dict{{"$classname", "NSArray"}}})},
        {"chainNamesAnotherClass",
         archiveOf({"$null", arrayObject({}, 2),
                    Dict{{"$classname", "NSArray"}, {"$classes", Array{"NSString", "NSObject"}}}})},
        {"chainWithoutRoot",
         archiveOf({"$null", arrayObject({}, 2),
                    Dict{{"$classname", "NSArray"}, {"$classes", Array{"NSArray"}}}})},
        {"rawArrayObject", archiveOf({"$null", Array{"x"}})},
        {"rawUidObject", archiveOf({"$null", PlistUid{0}})},
        {"keysAndObjectsDiffer",
         archiveOf({"$null",
                    Dict{{"$class", PlistUid{3}}, {"NS.keys", uids({2})}, {"NS.objects", uids({})}},
                    "k", nsDictionary})},
        {"keyNotAString",
         archiveOf(
             {"$null",
              Dict{{"$class", PlistUid{3}}, {"NS.keys", uids({2})}, {"NS.objects", uids({2})}}, 7,
              nsDictionary})},
        {"keyIsNull",
         archiveOf(
             {"$null",
              Dict{{"$class", PlistUid{3}}, {"NS.keys", uids({0})}, {"NS.objects", uids({2})}}, "v",
              nsDictionary})},
        {"repeatedKey", archiveOf({"$null",
                                   Dict{{"$class", PlistUid{3}},
                                        {"NS.keys", uids({2, 2})},
                                        {"NS.objects", uids({2, 2})}},
                                   "k", nsDictionary})},
        {"stringWithoutText",
         archiveOf({"$null", Dict{{"$class", PlistUid{2}}}, classRecord("NSString")})},
        {"dateWithText", archiveOf({"$null", Dict{{"$class", PlistUid{2}}, {"NS.time", "now"}},
                                    classRecord("NSDate")})},
        {"twoObjectCycle", archiveOf({"$null", arrayObject({2}, 3), arrayObject({1}, 3), nsArray})},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(c.bytes)) << c.name;
}

TEST(KeyedUnarchiverHostile, NestingIsBounded)
{
    // chain(n) builds n NSArrays, each holding the next by UID and the last one empty, with the
    // class record at UID n + 1. chain(2) is "$null", [uid 2], [], NSArray record.
    auto chain = [](std::size_t levels) {
        Array objects{"$null"};
        for (std::size_t i = 1; i <= levels; ++i) {
            Array next = i < levels ? Array{PlistUid{i + 1}} : Array{};
            objects.emplace_back(
                Dict{{"$class", PlistUid{levels + 1}}, {"NS.objects", std::move(next)}});
        }
        objects.push_back(classRecord("NSArray"));
        return archiveOf(std::move(objects));
    };
    // n arrays nest n levels deep, so kMaxNestingDepth + 1 is the most accepted, and depth()
    // reports exactly that. One level more is refused, and so are 20000 levels.
    const auto atLimit = KeyedUnarchiver::unarchiveObjectWithData(chain(vpn::kMaxNestingDepth + 1));
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->depth(), vpn::kMaxNestingDepth + 1);
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(chain(vpn::kMaxNestingDepth + 2)));
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(chain(20000)));
}

TEST(KeyedUnarchiverHostile, SharedObjectsCannotExpandWithoutBound)
{
    // Every level holds the next one twice: 64 levels would expand to 2^64 leaves.
    Array doubling{"$null"};
    for (std::uint64_t i = 1; i <= 64; ++i)
        doubling.emplace_back(Dict{{"$class", PlistUid{66}}, {"NS.objects", uids({i + 1, i + 1})}});
    doubling.emplace_back("leaf");
    doubling.push_back(classRecord("NSArray"));
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(archiveOf(std::move(doubling))));

    // One large string referenced a thousand times.
    Array refs;
    for (int i = 0; i < 1000; ++i)
        refs.emplace_back(PlistUid{2});
    // A 1 MiB string referenced 1000 times would expand to about 1000 MiB, so the decoder must
    // refuse it by size even though it nests only two levels deep.
    const PlistValue big = std::string(1 << 20, 'x');
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(
        archiveOf({"$null", Dict{{"$class", PlistUid{3}}, {"NS.objects", refs}}, big,
                   classRecord("NSArray")})));
}

TEST(KeyedUnarchiverHostile, EveryTruncationGivesNothing)
{
    const auto bytes = KeyedArchiver::archivedDataWithRootObject(clientConfiguration());
    ASSERT_TRUE(bytes);
    // Each prefix, from 0 bytes up to one byte short, is fed in, and none may decode, not even in
    // part.
    for (std::size_t length = 0; length < bytes->size(); ++length)
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(std::span(bytes->data(), length)))
            << length;
}

TEST(ClientConfigurationText, SurvivesAllLayersOnlyWithTheRightId)
{
    const std::string id = "Qm7TzR2xLp9WbN4kHs6D";
    const auto archive = KeyedArchiver::archivedDataWithRootObject(clientConfiguration());
    ASSERT_TRUE(archive);
    const auto cipher = vpn::AesCipher(*archive).AES256EncryptWithKey(id);
    ASSERT_TRUE(cipher);
    // AES-256 output comes in whole 16-byte blocks.
    EXPECT_EQ(cipher->size() % 16, 0u);
    const std::string mail =
        "Your VPN settings:\n" + vpn::AesCipher(*cipher).stringWithHexBytes() + "\nBye";

    // Every layer can fail, through missing markers, bad padding under a wrong key, or an archive
    // that does not decode. Any failure gives nothing.
    auto decode = [&](const std::string &key) -> std::optional<PlistValue> {
        const auto bytes = vpn::AesCipher::DataFromStringWithHexBytes(mail);
        if (!bytes)
            return std::nullopt;
        const auto plain = vpn::AesCipher(*bytes).AES256DecryptWithKey(key);
        if (!plain)
            return std::nullopt;
        return KeyedUnarchiver::unarchiveObjectWithData(*plain);
    };
    EXPECT_EQ(decode(id), clientConfiguration());
    // The wrong IDs change the case of the last character, are empty, or drop the last character.
    for (const std::string wrong : {"Qm7TzR2xLp9WbN4kHs6d", "", "Qm7TzR2xLp9WbN4kHs6"})
        EXPECT_FALSE(decode(wrong)) << wrong;
}

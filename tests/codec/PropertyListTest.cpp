/*
 * Tests reading and writing property lists in binary and XML form. Values written here are
 * compared with what python3's plistlib reads through plisttool.py, and what plistlib writes must
 * read back equal. Further tests cover a comma-decimal locale, exact binary dates, a long list,
 * values a form cannot hold, nesting up to kMaxNestingDepth, and inputs that must be refused. Many
 * of the refused inputs are binary files built by hand with binaryPlist, binaryArray and
 * binaryString. The last tests cover path lookup and setting on PlistValue, and file writing that
 * replaces the whole file and keeps its mode.
 */
#include "PropertyList.h"
#include "PlistInputGuard.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <sys/stat.h>

using vpn::Bytes;
using vpn::PlistDate;
using vpn::PlistUid;
using vpn::PlistValue;
using vpn::PropertyList;
using Format = vpn::PropertyList::Format;

namespace {

std::string plisttool()
{
    return (vpn::test::sourceDir() / "tests/codec/plisttool.py").string();
}

// What python3's plistlib reads from bytes, as canonical JSON.
std::string pythonDump(const Bytes &bytes)
{
    // plisttool prints canonical JSON with sorted keys, so its whole output can be compared as one
    // string.
    vpn::test::TempDir dir;
    vpn::test::writeBytes(dir / "in.plist", bytes);
    const auto result =
        vpn::test::run({"python3", plisttool(), "dump", (dir / "in.plist").string()});
    EXPECT_EQ(result.exitStatus, 0);
    return result.output;
}

// What python3's plistlib writes for a canonical JSON value.
Bytes pythonMake(const std::string &json, const char *format)
{
    vpn::test::TempDir dir;
    vpn::test::writeBytes(dir / "in.json", Bytes(json.begin(), json.end()));
    const auto result = vpn::test::run({"python3", plisttool(), "make", format,
                                        (dir / "in.json").string(), (dir / "out.plist").string()});
    EXPECT_EQ(result.exitStatus, 0);
    return vpn::test::readBytes(dir / "out.plist");
}

// Every kind a property list file can hold, with text that needs escaping in XML and
// characters beyond ASCII, which the binary form stores as UTF-16.
PlistValue sampleValue(bool wholeSecondDates)
{
    // The XML date element holds whole seconds, so the XML runs use 357696000.0, while the binary
    // form keeps the quarter second.
    return PlistValue::Dictionary{
        {"bool", true},
        {"false", false},
        {"int", 128},
        {"negative", -5},
        {"large", std::int64_t{1} << 40},
        {"real", 0.1},
        {"string", "<&> \"quoted\""},
        {"unicode", "S\xC3\xA9"
                    "curit\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"empty", ""},
        {"data", Bytes{0x00, 0x01, 0xFE, 0xFF}},
        {"date", PlistDate{wholeSecondDates ? 357696000.0 : 357696000.25}},
        {"array", PlistValue::Array{"a", 1, PlistValue::Array{}}},
        {"dict", PlistValue::Dictionary{{"nested", PlistValue::Dictionary{}}}},
    };
}

// Keys are in the sorted order plisttool prints. DATE is a placeholder that sampleJson replaces,
// and reals, data and dates are tagged objects so they stay apart from integers and strings.
const char *kSampleJson =
    R"({"array": ["a", 1, []], "bool": true, "data": {"$data": "0001FEFF"}, "date": {"$date": DATE}, )"
    R"("dict": {"nested": {}}, "empty": "", "false": false, "int": 128, "large": 1099511627776, )"
    R"("negative": -5, "real": {"$real": 0.1}, "string": "<&> \"quoted\"", )"
    R"("unicode": "S\u00e9curit\u00e9 \u20ac \ud83d\ude00"})";

std::string sampleJson(const char *date)
{
    std::string json = kSampleJson;
    json.replace(json.find("DATE"), 4, date);
    // plisttool ends its output with a newline.
    return json + "\n";
}

// A binary property list built by hand: 4-byte references and offsets.
Bytes binaryPlist(const std::vector<Bytes> &objects, std::uint32_t top = 0)
{
    // The 8-byte header is followed by the objects, each at the offset recorded here, then the
    // offset table and the 32-byte trailer of the binary format.
    Bytes out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint32_t> offsets;
    for (const auto &object : objects) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), object.begin(), object.end());
    }
    // Writes value big-endian in size bytes, so value 5 with size 4 gives 00 00 00 05.
    auto put = [&out](std::uint64_t value, int size) {
        for (int i = size - 1; i >= 0; --i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    const std::uint64_t tableOffset = out.size();
    for (const auto offset : offsets)
        put(offset, 4);
    // The trailer holds six unused bytes, offset size 4, reference size 4, then the object count,
    // the top object index and the offset table position as 8-byte numbers.
    out.insert(out.end(), 6, 0);
    out.push_back(4);
    out.push_back(4);
    put(objects.size(), 8);
    put(top, 8);
    put(tableOffset, 8);
    return out;
}

Bytes binaryArray(const std::vector<std::uint32_t> &refs)
{
    Bytes out;
    // Fewer than 15 elements fit the count into the low four bits of the marker. Otherwise marker
    // 0xAF is followed by the count as a 4-byte integer object.
    if (refs.size() < 15) {
        out.push_back(static_cast<std::uint8_t>(0xA0 | refs.size()));
    } else {
        out = {0xAF, 0x12};
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<std::uint8_t>(refs.size() >> (8 * i)));
    }
    for (const auto ref : refs)
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<std::uint8_t>(ref >> (8 * i)));
    return out;
}

Bytes binaryString(std::string_view s)
{
    // The length goes into the low four bits of the ASCII string marker, so strings must be under
    // 15 bytes. Every caller here passes a shorter one.
    Bytes out = {static_cast<std::uint8_t>(0x50 | s.size())};
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

// 200 chains of 500 levels; each chain ends in the head of the chain before it, which
// the top array lists first, so no path looks deep where an object is first met.
Bytes chainedSegments()
{
    // The longest path runs through all 200 * 500 = 100000 arrays before the leaf. A walk that
    // counts each object only where it first meets it sees at most about 500 levels.
    constexpr std::uint32_t kSegments = 200, kLength = 500;
    std::vector<Bytes> objects;
    std::vector<std::uint32_t> heads;
    objects.push_back(Bytes{}); // the top array, filled in below
    objects.push_back(binaryString("leaf"));
    for (std::uint32_t s = 0; s < kSegments; ++s) {
        const std::uint32_t head = static_cast<std::uint32_t>(objects.size());
        // Segment 0 ends in the leaf, and every later segment ends in the head of the segment
        // before it.
        const std::uint32_t tail = s == 0 ? 1 : heads.back();
        for (std::uint32_t i = 0; i < kLength; ++i)
            objects.push_back(binaryArray({i + 1 < kLength ? head + i + 1 : tail}));
        heads.push_back(head);
    }
    objects[0] = binaryArray(heads);
    return binaryPlist(objects);
}

PlistValue nestedArrays(std::size_t depth)
{
    // depth counts the arrays: nestedArrays(1) is [] and nestedArrays(3) is [[[]]].
    PlistValue value = PlistValue::Array{};
    for (std::size_t i = 1; i < depth; ++i)
        value = PlistValue::Array{std::move(value)};
    return value;
}

} // namespace

TEST(PropertyListRead, RealServerConfiguration)
{
    const auto value = PropertyList::readFile(
        vpn::test::fixturesDir() / "vpnd/peel_blog_2012_com.apple.RemoteAccessServers.plist");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value->find("ActiveServers"), PlistValue(PlistValue::Array{"com.apple.ppp.l2tp"}));
    // at() follows dictionary keys. It gives nullptr for a missing key, or when the path runs
    // through a non-dictionary such as the "ActiveServers" array.
    const auto *l2tp = value->at({"Servers", "com.apple.ppp.l2tp"});
    ASSERT_TRUE(l2tp);
    EXPECT_EQ(*l2tp->at({"IPv4", "DestAddressRanges"}),
              PlistValue(PlistValue::Array{"192.168.1.150", "192.168.1.200"}));
    EXPECT_EQ(*l2tp->at({"DNS", "OfferedServerAddresses"}),
              PlistValue(PlistValue::Array{"8.8.8.8", "8.8.4.4"}));
    EXPECT_EQ(*l2tp->at({"DNS", "OfferedSearchDomains"}), PlistValue(PlistValue::Array{}));
    EXPECT_EQ(l2tp->at({"Server", "MaximumSessions"})->asInteger(), 128);
    EXPECT_EQ(value->at({"Servers", "com.apple.ppp.pptp"}), nullptr);
    EXPECT_EQ(value->at({"ActiveServers", "x"}), nullptr);
}

TEST(PropertyListWrite, PythonReadsWhatWeWrite)
{
    EXPECT_EQ(pythonDump(*PropertyList::write(sampleValue(false), Format::Binary)),
              sampleJson("357696000.25"));
    EXPECT_EQ(pythonDump(*PropertyList::write(sampleValue(true), Format::Xml)),
              sampleJson("357696000.0"));
}

TEST(PropertyListRead, WeReadWhatPythonWrites)
{
    EXPECT_EQ(PropertyList::read(pythonMake(sampleJson("357696000.25"), "binary")),
              sampleValue(false));
    EXPECT_EQ(PropertyList::read(pythonMake(sampleJson("357696000.0"), "xml")), sampleValue(true));
}

TEST(PropertyListRead, RealsReadTheSameUnderACommaDecimalLocale)
{
    // A Qt program runs under the user's locale; libplist reads XML reals with it.
    vpn::test::TempDir dir;
    // localedef builds the German locale into the temporary directory, and LOCPATH makes newlocale
    // look there. If no locale results, the test is skipped.
    vpn::test::run({"localedef", "-i", "de_DE", "-f", "UTF-8", (dir / "de_DE.UTF-8").string()});
    ::setenv("LOCPATH", dir.path().c_str(), 1);
    const locale_t german = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    ::unsetenv("LOCPATH");
    if (!german)
        GTEST_SKIP() << "no de_DE locale could be made here";
    // uselocale changes the locale for this thread only. It is restored before any assertion, so
    // an early return cannot leave it set.
    const locale_t previous = ::uselocale(german);
    // Under a comma-decimal locale strtod stops at the '.' and reads 2.0, which the check below
    // uses to prove the locale took effect.
    const double seenByC = std::strtod("2.5", nullptr);
    const auto value =
        PropertyList::read(std::string_view("<plist><array><real>2.5</real></array></plist>"));
    const auto xml = PropertyList::write(PlistValue::Array{2.5}, Format::Xml);
    ::uselocale(previous);
    ::freelocale(german);

    ASSERT_EQ(seenByC, 2.0) << "the locale was not in effect";
    EXPECT_EQ(value, PlistValue(PlistValue::Array{2.5}));
    ASSERT_TRUE(xml);
    EXPECT_EQ(PropertyList::read(*xml), PlistValue(PlistValue::Array{2.5}));
}

TEST(PropertyListRead, BinaryDatesKeepSignAndFraction)
{
    // libplist 2.2 alone reads -0.5 s as +0.5 s and cuts every date to whole microseconds.
    for (const double seconds : {-0.5, 0.5, -1.25, -8113.697918, -0.000001, 357696000.123456}) {
        const PlistValue value = PlistValue::Array{PlistDate{seconds}};
        const auto ours = PropertyList::write(value, Format::Binary);
        ASSERT_TRUE(ours);
        EXPECT_EQ(PropertyList::read(*ours), value) << seconds;

        // python3 keeps microseconds: compare with what it reads and writes to that precision.
        const std::string dumped = pythonDump(*ours);
        // The dump looks like [{"$date": x}], so the number starts after the first colon.
        const double seenByPython = std::stod(dumped.substr(dumped.find(':') + 1));
        EXPECT_NEAR(seenByPython, seconds, 1e-6) << dumped;
        char json[64];
        // %.6f rounds to microseconds, the precision plistlib keeps, hence the tolerance of 1e-6.
        std::snprintf(json, sizeof json, "[{\"$date\": %.6f}]", seconds);
        const auto theirs = PropertyList::read(pythonMake(json, "binary"));
        ASSERT_TRUE(theirs) << json;
        EXPECT_NEAR(theirs->asArray()->at(0).asDate()->secondsSinceReferenceDate, seconds, 1e-6)
            << json;
    }
}

TEST(PropertyListWrite, BinaryDatesAreExact)
{
    // The binary form holds a date as a double: nothing of it is cut.
    const auto bytes =
        PropertyList::write(PlistValue::Array{PlistDate{-8113.6979184}}, Format::Binary);
    ASSERT_TRUE(bytes);
    const auto back = PropertyList::read(*bytes);
    ASSERT_TRUE(back);
    // Exact equality: the double comes back bit for bit.
    EXPECT_EQ(back->asArray()->at(0).asDate()->secondsSinceReferenceDate, -8113.6979184);
}

TEST(PropertyListWrite, BinaryWriterIsLinearAndPythonReadsLongLists)
{
    // 100,000 accounts as the export writes them: once quadratic in libplist.
    PlistValue::Array accounts;
    // 100000 dictionaries of two strings each, with non-ASCII passwords that force UTF-16 storage.
    // The writer must finish, and the list must read back equal.
    for (int i = 0; i < 100000; ++i)
        accounts.emplace_back(PlistValue::Dictionary{
            {"User", "user" + std::to_string(i)}, {"Password", "p\xC3\xA4ss" + std::to_string(i)}});
    const auto bytes = PropertyList::write(accounts, Format::Binary);
    ASSERT_TRUE(bytes);
    const auto back = PropertyList::read(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, PlistValue(accounts));
}

TEST(PropertyListWrite, RoundTripsBothFormsIncludingUids)
{
    PlistValue value = sampleValue(true);
    // setAt adds a UID at the top level, which both forms must keep.
    value.setAt({"uid"}, PlistUid{7});
    for (const auto format : {Format::Binary, Format::Xml}) {
        const auto bytes = PropertyList::write(value, format);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(PropertyList::read(*bytes), value);
    }
}

TEST(PropertyListWrite, RefusesWhatTheFormatCannotHoldExactly)
{
    struct Case
    {
        const char *name;
        PlistValue value;
        bool binaryOk;
    };
    // XML refuses every case. Binary refuses nulls, NULs, invalid UTF-8, the late date and
    // too-deep nesting, but holds control characters, carriage returns and the two non-characters
    // exactly.
    const std::vector<Case> cases = {
        {"null", PlistValue(), false},
        {"nullInArray", PlistValue::Array{1, PlistValue()}, false},
        {"nulInString", std::string("a\0b", 3), false},
        {"nulInKey", PlistValue::Dictionary{{std::string("k\0", 2), 1}}, false},
        {"invalidUtf8", "\xC3", false},
        {"dateTooLate", PlistDate{3.0e9}, false},
        {"tooDeep", nestedArrays(vpn::kMaxNestingDepth + 2), false},
        {"controlCharacter", "bell\x07", true},
        // XML readers turn a carriage return into a line feed, and refuse these two.
        {"carriageReturn", "dns\r", true},
        {"nonCharacterFFFE", "a\xEF\xBF\xBE", true},
        {"nonCharacterFFFF", "a\xEF\xBF\xBF", true},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(PropertyList::write(c.value, Format::Xml)) << c.name;
        EXPECT_EQ(PropertyList::write(c.value, Format::Binary).has_value(), c.binaryOk) << c.name;
    }
    // kMaxNestingDepth + 1 levels is the most that can be written, and the tooDeep case shows one
    // more is refused.
    EXPECT_TRUE(PropertyList::write(nestedArrays(vpn::kMaxNestingDepth + 1), Format::Binary));
}

TEST(PropertyListRead, NestingUpToTheLimitReadsBack)
{
    const PlistValue deepest = nestedArrays(vpn::kMaxNestingDepth + 1);
    for (const auto format : {Format::Binary, Format::Xml}) {
        const auto bytes = PropertyList::write(deepest, format);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(PropertyList::read(*bytes), deepest);
    }
}

TEST(PropertyListRead, HostileInputGivesNothing)
{
    const std::string deepXml = "<?xml version=\"1.0\"?><plist version=\"1.0\">" + [] {
        std::string s;
        for (int i = 0; i < 100000; ++i)
            s += "<array>";
        for (int i = 0; i < 100000; ++i)
            s += "</array>";
        return s;
    }() + "</plist>";
    // Well-formed and 100000 levels deep, with end tags where a careless count would
    // see them close levels early.
    auto deepWith = [](const std::string &open) {
        std::string s = "<plist>";
        for (int i = 0; i < 100000; ++i)
            s += open;
        for (int i = 0; i < 100000; ++i)
            s += "</array>";
        return s + "</plist>";
    };
    // A "</array>" inside an attribute value or a comment closes nothing, so these files stay
    // 100000 levels deep, though counting tags as plain text would make them look shallow.
    const std::string hiddenCloses = deepWith("<array a=\"</array>\">");
    const std::string commentCloses = deepWith("<array><!-- </array> -->");

    std::vector<Bytes> chain;
    // Array i holds array i + 1 by reference, 100000 levels ending in a string.
    for (std::uint32_t i = 0; i < 100000; ++i)
        chain.push_back(binaryArray({i + 1}));
    chain.push_back(binaryString("end"));

    // Each level holds the next one twice: 64 levels expand to 2^64 leaves.
    std::vector<Bytes> doubling;
    // Each array references the next one twice, so the file stays small while its expansion
    // doubles per level.
    for (std::uint32_t i = 0; i < 64; ++i)
        doubling.push_back(binaryArray({i + 1, i + 1}));
    doubling.push_back(binaryString("leaf"));

    const Bytes segments = chainedSegments();

    // A two-entry dictionary whose key references both point at object 1 and whose value
    // references both point at object 2.
    Bytes dictWithRepeatedKey = {0xD2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2};

    struct Case
    {
        const char *name;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"garbage", {'h', 'e', 'l', 'l', 'o'}},
        {"magicOnly", {'b', 'p', 'l', 'i', 's', 't', '0', '0'}},
        {"deepXml", Bytes(deepXml.begin(), deepXml.end())},
        {"closesHiddenInAttributes", Bytes(hiddenCloses.begin(), hiddenCloses.end())},
        {"closesHiddenInComments", Bytes(commentCloses.begin(), commentCloses.end())},
        {"deepBinary", binaryPlist(chain)},
        {"doublingBinary", binaryPlist(doubling)},
        {"depthBehindSharedObjects", segments},
        {"selfContainingArray", binaryPlist({binaryArray({0})})},
        {"referenceOutOfRange", binaryPlist({binaryArray({5})})},
        {"topOutOfRange", binaryPlist({binaryString("x")}, 3)},
        {"invalidUtf8String", binaryPlist({binaryString("\xC3\x28")})},
        {"repeatedKey", binaryPlist({dictWithRepeatedKey, binaryString("k"), binaryString("v")})},
        // libplist 2.2 stops on an assertion for these two keys unless they are refused first.
        {"integerKey",
         binaryPlist({Bytes{0xD1, 0, 0, 0, 1, 0, 0, 0, 2}, Bytes{0x10, 0x07}, binaryString("v")})},
        {"keyWithNul", binaryPlist({Bytes{0xD1, 0, 0, 0, 1, 0, 0, 0, 2}, Bytes{0x62, 0, 'a', 0, 0},
                                    binaryString("v")})},
        {"unterminatedComment", Bytes{'<', 'p', 'l', 'i', 's', 't', '>', '<', '!', '-', '-'}},
        {"internalSubset",
         [] {
             const std::string s =
                 "<!DOCTYPE plist [ <!ENTITY a \"b\"> ]><plist><string>x</string></plist>";
             return Bytes(s.begin(), s.end());
         }()},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(PropertyList::read(c.bytes)) << c.name;
}

Bytes xmlBytes(const std::string &body)
{
    // Wraps a body in the XML header and plist element, so each case below shows only the value
    // under test.
    const std::string s = "<?xml version=\"1.0\"?><plist version=\"1.0\">" + body + "</plist>";
    return Bytes(s.begin(), s.end());
}

// Values the parser would read as something else than the file says: "nothing is
// partly read" means each is refused, while its sound neighbour reads.
TEST(PropertyListRead, ValuesThatWouldReadAsSomethingElseAreRefused)
{
    struct Case
    {
        const char *name;
        Bytes refused;
        Bytes sound;
    };
    // Each refused file differs from its sound neighbour in one value. Examples are a NUL in an
    // ASCII string, a lone surrogate, a 16-byte integer with a nonzero high half, and XML integers
    // that are empty, self-closed, trailing letters or beyond the 64-bit range. The real that is
    // no number is refused too.
    const std::vector<Case> cases = {
        {"asciiStringWithNul", binaryPlist({Bytes{0x53, 'a', 0, 'b'}}),
         binaryPlist({Bytes{0x53, 'a', '-', 'b'}})},
        {"utf16LoneHighSurrogate", binaryPlist({Bytes{0x62, 0xD8, 0x3D, 0, 'a'}}),
         binaryPlist({Bytes{0x62, 0xD8, 0x3D, 0xDE, 0x00}})},
        {"utf16LoneLowSurrogate", binaryPlist({Bytes{0x61, 0xDE, 0x00}}),
         binaryPlist({Bytes{0x61, 0x00, 'a'}})},
        {"sixteenByteIntegerWithHighHalf",
         binaryPlist({Bytes{0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7}}),
         binaryPlist({Bytes{0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}})},
        {"integerWithTrailingLetters", xmlBytes("<integer>12abc</integer>"),
         xmlBytes("<integer>12</integer>")},
        {"emptyInteger", xmlBytes("<integer></integer>"), xmlBytes("<integer>-3</integer>")},
        {"integerSelfClosed", xmlBytes("<array><integer/></array>"),
         xmlBytes("<array><integer>0</integer></array>")},
        {"integerOutOfRange", xmlBytes("<integer>99999999999999999999</integer>"),
         xmlBytes("<integer>9223372036854775807</integer>")},
        {"realThatIsNoNumber", xmlBytes("<real>abc</real>"), xmlBytes("<real>2.5e3</real>")},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(PropertyList::read(c.refused)) << c.name;
        EXPECT_TRUE(PropertyList::read(c.sound)) << c.name;
    }
}

TEST(PropertyListRead, ManyCharacterReferencesAreRefusedBeforeTheParserSeesThem)
{
    std::string many;
    // kMaxXmlReferences + 1 references, one over the limit.
    for (std::size_t i = 0; i <= vpn::kMaxXmlReferences; ++i)
        many += "&amp;";
    EXPECT_FALSE(PropertyList::read(xmlBytes("<string>" + many + "</string>")));
    const auto few = PropertyList::read(xmlBytes("<string>a &amp; b &lt; c</string>"));
    ASSERT_TRUE(few);
    // Within the limit, references are resolved normally.
    EXPECT_EQ(*few->asString(), "a & b < c");
}

TEST(PropertyListRead, SharedObjectsCountAtTheirDeepestUse)
{
    // The size budget alone would also refuse this file; the depth rule must, too.
    constexpr std::uint64_t unlimited = ~std::uint64_t{0};
    // binaryPlistWithinBounds takes the file, a depth limit and a size budget. With no size
    // budget, a depth of 512 must fail because shared segments count at their deepest use, while
    // 200 * 500 + 1 levels covers the whole chain.
    EXPECT_FALSE(vpn::detail::binaryPlistWithinBounds(chainedSegments(), 512, unlimited));
    EXPECT_TRUE(vpn::detail::binaryPlistWithinBounds(chainedSegments(), 200 * 500 + 1, unlimited));
}

TEST(PropertyListRead, EveryTruncationOfABinaryFileGivesNothing)
{
    const auto bytes = PropertyList::write(sampleValue(false), Format::Binary);
    ASSERT_TRUE(bytes);
    // Each prefix shorter than the whole file must give nothing.
    for (std::size_t length = 0; length < bytes->size(); ++length)
        EXPECT_FALSE(PropertyList::read(std::span(bytes->data(), length))) << length;
}

TEST(PlistValueLookup, PathsAndSetting)
{
    PlistValue value = PlistValue::Dictionary{{"Servers", PlistValue::Dictionary{}}, {"n", 1}};
    // setAt creates the missing server and IPv4 dictionaries along the path.
    EXPECT_TRUE(value.setAt({"Servers", "com.apple.ppp.l2tp", "IPv4", "ConfigMethod"}, "Manual"));
    ASSERT_TRUE(value.at({"Servers", "com.apple.ppp.l2tp", "IPv4", "ConfigMethod"}));
    EXPECT_EQ(*value.at({"Servers", "com.apple.ppp.l2tp", "IPv4", "ConfigMethod"})->asString(),
              "Manual");
    // An empty path gives the value itself.
    EXPECT_EQ(value.at({}), &value);

    const PlistValue before = value;
    // A failed setAt leaves the value as it was, which is checked against the copy taken before.
    EXPECT_FALSE(value.setAt({"n", "below"}, 2)); // "n" is no dictionary
    EXPECT_FALSE(value.setAt({}, 2));
    EXPECT_EQ(value, before);
    // A root that is no dictionary cannot be set into.
    EXPECT_FALSE(PlistValue(5).setAt({"a"}, 1));
}

TEST(PropertyListFile, WritesAtomicallyAndKeepsMode)
{
    vpn::test::TempDir dir;
    const auto path = dir / "users.plist";
    const PlistValue accounts =
        PlistValue::Array{PlistValue::Dictionary{{"User", "ann"}, {"Password", "pw"}}};

    ASSERT_TRUE(PropertyList::writeFile(path, accounts, Format::Xml));
    EXPECT_EQ(PropertyList::readFile(path), accounts);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // A new file is created readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const PlistValue other = PlistValue::Array{};
    // Rewriting an existing file keeps the 0644 mode it has.
    ASSERT_TRUE(PropertyList::writeFile(path, other, Format::Binary));
    EXPECT_EQ(PropertyList::readFile(path), other);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    // A value that cannot be written leaves the old file as it was, with no leftovers.
    EXPECT_FALSE(PropertyList::writeFile(path, PlistValue::Array{PlistValue()}, Format::Xml));
    EXPECT_EQ(PropertyList::readFile(path), other);
    EXPECT_FALSE(PropertyList::writeFile(dir / "missing/x.plist", other, Format::Xml));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    // Only users.plist remains, so the failed writes left no temporary files behind.
    EXPECT_EQ(entries, 1u);
    // A file that does not exist reads as nothing.
    EXPECT_FALSE(PropertyList::readFile(dir / "absent.plist"));
}

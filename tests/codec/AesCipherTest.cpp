/*
 * Checks AesCipher against the openssl command line for AES-256-CBC and AES-128-CBC, then checks
 * the marked hex text that carries cipher bytes inside a mail. Each encryption is compared byte
 * for byte with what openssl writes for the same plaintext, an all-zero IV and the key text cut
 * and zero-padded to the key size, and the result must decrypt back. The key cases cover empty,
 * exact-length, non-ASCII and overlong keys, and the hex cases list the parse rules one by one,
 * including how characters become UTF-16 units before they are read.
 */
#include "AesCipher.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using vpn::AesCipher;
using vpn::Bytes;

namespace {

// Bytes that differ from their neighbours: byte i is (i * 37 + 11) mod 256, so bytes 0, 1 and 2
// are 11, 48 and 85.
Bytes pattern(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return bytes;
}

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// What openssl must be given as key: the expected key text padded with zero bytes.
std::string keyHex(std::string_view keyText, std::size_t keyLength)
{
    Bytes key = bytesOf(keyText);
    // For the empty key this gives 64 zero hex digits at 32 bytes, the form openssl's -K option
    // takes.
    key.resize(keyLength, 0);
    return vpn::test::toHex(key);
}

Bytes opensslEncrypt(const Bytes &plain, const std::string &cipher, const std::string &hexKey)
{
    vpn::test::TempDir dir;
    vpn::test::writeBytes(dir / "plain", plain);
    // Thirty-two '0' digits make a 16-byte zero IV, so AesCipher must use that same fixed IV for
    // the outputs to match.
    const auto result =
        vpn::test::run({"openssl", "enc", "-" + cipher, "-K", hexKey, "-iv", std::string(32, '0'),
                        "-in", (dir / "plain").string(), "-out", (dir / "cipher").string()});
    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
    // void; a failed run also shows as a mismatch at the caller.
    EXPECT_EQ(result.exitStatus, 0) << "openssl enc failed";
    return vpn::test::readBytes(dir / "cipher");
}

struct KeyCase
{
    const char *name;
    std::string key;
    std::string key256; // the key text that must end up in the 32-byte key
    std::string key128; // and in the 16-byte key
};

std::string repeat(std::string_view text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

const std::vector<KeyCase> &keyCases()
{
    // In "tooLongSplitsCharacter", "a" plus ten three-byte characters is 31 bytes and the eleventh
    // would make 34, so the 32-byte key keeps 31 bytes and one zero byte. The 16-byte key keeps
    // "a" plus five characters, exactly 16 bytes.
    static const std::vector<KeyCase> cases = {
        {"empty", "", "", ""},
        {"builtin20", "Qm7TzR2xLp9WbN4kHs6D", "Qm7TzR2xLp9WbN4kHs6D", "Qm7TzR2xLp9WbN4k"},
        {"exactly32", "0123456789abcdefghijABCDEFGHIJxy", "0123456789abcdefghijABCDEFGHIJxy",
         "0123456789abcdef"},
        {"nonAscii", "cl\xC3\xA9\xE2\x82\xAC", "cl\xC3\xA9\xE2\x82\xAC", "cl\xC3\xA9\xE2\x82\xAC"},
        // 34 bytes of two-byte characters: the 17th does not fit into 32 bytes.
        {"tooLongTwoByte", repeat("\xC3\xBC", 17), repeat("\xC3\xBC", 16), repeat("\xC3\xBC", 8)},
        // "a" and eleven three-byte characters: only ten fit, the key ends one byte short.
        {"tooLongSplitsCharacter", "a" + repeat("\xE2\x82\xAC", 11),
         "a" + repeat("\xE2\x82\xAC", 10), "a" + repeat("\xE2\x82\xAC", 5)},
    };
    return cases;
}

} // namespace

TEST(AesCipher, MatchesOpensslForEveryKeyAndLength)
{
    for (const auto &keyCase : keyCases()) {
        // Sizes 15, 16 and 17 lie on both sides of one block boundary, and 0 checks the padding of
        // empty input.
        for (const std::size_t size : {0u, 15u, 16u, 17u, 1000u}) {
            SCOPED_TRACE(std::string(keyCase.name) + " size " + std::to_string(size));
            const Bytes plain = pattern(size);
            const AesCipher data(plain);

            const auto ours256 = data.AES256EncryptWithKey(keyCase.key);
            ASSERT_TRUE(ours256.has_value());
            EXPECT_EQ(*ours256, opensslEncrypt(plain, "aes-256-cbc", keyHex(keyCase.key256, 32)));
            EXPECT_EQ(AesCipher(*ours256).AES256DecryptWithKey(keyCase.key), plain);

            const auto ours128 = data.AES128EncryptWithKey(keyCase.key);
            ASSERT_TRUE(ours128.has_value());
            EXPECT_EQ(*ours128, opensslEncrypt(plain, "aes-128-cbc", keyHex(keyCase.key128, 16)));
            EXPECT_EQ(AesCipher(*ours128).AES128DecryptWithKey(keyCase.key), plain);
        }
    }
}

TEST(AesCipher, LengthsFollowPkcs7Padding)
{
    const std::string key = "Qm7TzR2xLp9WbN4kHs6D";
    const auto empty = AesCipher().AES256EncryptWithKey(key);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 16u);
    const auto back = AesCipher(*empty).AES256DecryptWithKey(key);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->empty());

    // PKCS#7 always adds at least one byte, so 16 bytes gain a whole block and become 32, and 17
    // bytes pad to 32.
    EXPECT_EQ(AesCipher(pattern(16)).AES256EncryptWithKey(key)->size(), 32u);
    EXPECT_EQ(AesCipher(pattern(17)).AES256EncryptWithKey(key)->size(), 32u);
}

TEST(AesCipher, DecryptionOfBadInputGivesNothing)
{
    const std::string key = "Qm7TzR2xLp9WbN4kHs6D";
    // Fifteen bytes are no whole number of blocks, and neither are empty input or a cipher cut by
    // one byte, so each decryption must give nothing.
    EXPECT_FALSE(AesCipher(pattern(15)).AES256DecryptWithKey(key));
    EXPECT_FALSE(AesCipher(pattern(15)).AES128DecryptWithKey(key));
    EXPECT_FALSE(AesCipher().AES256DecryptWithKey(key));
    const auto cipher = AesCipher(pattern(40)).AES256EncryptWithKey(key);
    ASSERT_TRUE(cipher);
    Bytes cut(cipher->begin(), cipher->end() - 1);
    EXPECT_FALSE(AesCipher(cut).AES256DecryptWithKey(key));
}

TEST(AesCipher, WrongKeyNeverYieldsThePlaintext)
{
    const Bytes plain = pattern(45);
    const auto cipher = AesCipher(plain).AES256EncryptWithKey("Qm7TzR2xLp9WbN4kHs6D");
    ASSERT_TRUE(cipher);
    for (const std::string wrong : {"Qm7TzR2xLp9WbN4kHs6E", "", "qm7TzR2xLp9WbN4kHs6D", "x"}) {
        const auto result = AesCipher(*cipher).AES256DecryptWithKey(wrong);
        // A wrong key can pass the padding check by chance, so the test only demands that the
        // plaintext never comes out.
        EXPECT_TRUE(!result || *result != plain) << wrong;
    }
}

TEST(AesCipher, FixedIvAndKeySizeGiveStableDistinctOutput)
{
    const AesCipher data(pattern(33));
    // The same key and fixed IV give identical output, while AES-128 with the same key text must
    // give different bytes.
    EXPECT_EQ(data.AES256EncryptWithKey("key"), data.AES256EncryptWithKey("key"));
    EXPECT_NE(data.AES256EncryptWithKey("key"), data.AES128EncryptWithKey("key"));
}

TEST(AesCipher, TrailingNulCharactersDoNotChangeTheKey)
{
    const std::string key = "Qm7TzR2xLp9WbN4kHs6D";
    const std::string padded256 = key + std::string(12, '\0');
    const std::string padded128 = "Qm7TzR2x" + std::string(8, '\0');
    const AesCipher data(pattern(20));
    // Short keys are zero-padded, so trailing NUL characters yield the same key bytes. "Qm7TzR2x"
    // plus eight NULs is exactly 16 bytes.
    EXPECT_EQ(AesCipher::keyBytesForString(key, 32), AesCipher::keyBytesForString(padded256, 32));
    EXPECT_EQ(data.AES256EncryptWithKey(key), data.AES256EncryptWithKey(padded256));
    EXPECT_EQ(data.AES128EncryptWithKey("Qm7TzR2x"), data.AES128EncryptWithKey(padded128));
}

TEST(MarkedHexText, WritesMarkedUpperCaseHex)
{
    // Each byte becomes two upper-case digits between '+' and '-'.
    EXPECT_EQ(AesCipher(Bytes{0x0A, 0xFF, 0x00}).stringWithHexBytes(), "+0AFF00-");
    EXPECT_EQ(AesCipher().stringWithHexBytes(), "+-");
}

TEST(MarkedHexText, ReadsThePayloadByTheFormatRules)
{
    struct Case
    {
        const char *name;
        std::string text;
        std::optional<Bytes> expected;
    };
    // The payload runs from the first '+' to the first '-' of the whole text, which must come
    // after it, so "a-b+0A-" fails. White space is dropped, then characters pair up. A pair whose
    // first character is no hex digit reads 0x00, one whose second is no digit reads the first
    // alone, as "1G" gives 0x01, and a last unpaired character is dropped.
    const std::vector<Case> cases = {
        {"bare", "+0AFF00-", Bytes{0x0A, 0xFF, 0x00}},
        {"wordsAroundLowerCase", "Dear user, +0aff00- regards, the admin", Bytes{0x0A, 0xFF, 0x00}},
        {"oddTrailingCharacterIgnored", "+ABC-", Bytes{0xAB}},
        {"emptyPayload", "+-", Bytes{}},
        {"noMarkers", "0AFF00", std::nullopt},
        {"noMinus", "+0AFF00", std::nullopt},
        {"noPlus", "0AFF00-", std::nullopt},
        {"emptyText", "", std::nullopt},
        {"minusBeforePlus", "-0A+FF", std::nullopt},
        {"minusBeforePlusAndAfter", "a-b+0A-", std::nullopt},
        {"onlyFirstMarkersCount", "+0A-FF-+11-", Bytes{0x0A}},
        {"firstNotHexReadsZero", "+G1zz-", Bytes{0x00, 0x00}},
        {"blankIsSkipped", "+ A-", Bytes{}},
        {"mailWrappedLines", "+0A\r\nFF\r\n00-", Bytes{0x0A, 0xFF, 0x00}},
        {"indentedAndSplitInsideAPair", "+0\n\t  AF\f\vF 00 -", Bytes{0x0A, 0xFF, 0x00}},
        {"whiteSpaceOnly", "+ \r\n\t-", Bytes{}},
        // Only white space goes: other characters still pair up by the rules above.
        {"otherCharactersStay", "+0A_FF-", Bytes{0x0A, 0x00}},
        {"secondNotHexReadsFirst", "+1GAz-", Bytes{0x01, 0x0A}},
        {"plusInsidePayload", "+1+2-", Bytes{0x01}},
        // Characters are cut to their low 8 bits: U+0141 becomes 0x41, the digit A.
        {"lowBitsOfWideCharacters", "+\xC5\x81\xC5\x81-", Bytes{0xAA}},
        // U+00E9 is one unit (0xE9, no digit); the pair is "\xE9" "0", then "A" is left over.
        {"unitsNotBytes",
         "+\xC3\xA9"
         "0A-",
         Bytes{0x00}},
        // U+1F600 is two UTF-16 units, 0xD83D and 0xDE00: low bits 0x3D and 0x00.
        {"surrogatePairIsTwoUnits",
         "+\xF0\x9F\x98\x80"
         "12-",
         Bytes{0x00, 0x12}},
        {"invalidUtf8", "+0A\xFF-", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AesCipher::DataFromStringWithHexBytes(c.text), c.expected) << c.name;
    }
}

TEST(MarkedHexText, RoundTripsEveryByteValue)
{
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    const std::string text = AesCipher(all).stringWithHexBytes();
    // All 256 values survive the round trip, and the text holds only the two markers and
    // upper-case digits.
    EXPECT_EQ(text.find_first_not_of("+-0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(AesCipher::DataFromStringWithHexBytes(text), all);
}

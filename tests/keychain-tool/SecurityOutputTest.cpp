/*
 * Checks both ends of the security tool's password line: securityPasswordLine formats a secret,
 * and secretFromSecurityOutput finds and decodes it again, either alone or after attribute lines.
 * Printable secrets get a quoted form at fixed positions. Other secrets get upper-case hex
 * followed by an escaped quoted text, and the reader accepts hex in either case. Output without a
 * well-formed line at the start of a line yields an empty string.
 */
#include "SecurityOutput.h"

#include <gtest/gtest.h>

using namespace vpn;

namespace {

std::string allBytes()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// The secrets cover empty text, quotes, backslashes, shell characters, text that looks like hex or
// like a password line, line feeds, NUL and all 256 bytes.
const std::vector<std::string> kSecrets{
    "",
    "plain",
    " blanks  around ",
    "say \"hi\" and 'bye'",
    "\"",
    "\"\"\n",
    "back\\slash\\",
    "semi;colon && $(touch x) `id`",
    "0x41",
    "password: \"inner\"",
    "caf\xc3\xa9",
    "line\nfeed\n",
    "tab\there",
    std::string("nul\0byte", 8),
    allBytes(),
};

TEST(SecurityOutputTest, EverySecretSurvivesThePasswordLine)
{
    for (const auto &secret : kSecrets) {
        // PrintToString shows NUL and other unprintable bytes readably in the failure trace.
        SCOPED_TRACE(::testing::PrintToString(secret));
        const std::string line = securityPasswordLine(secret);
        EXPECT_EQ(secretFromSecurityOutput(line), secret);
        // The reader's attributes come first when both streams are read together.
        const std::string mixed = "keychain: \"/k\"\nclass: \"genp\"\nattributes:\n"
                                  "    \"acct\"<blob>=\"password: \\\"no\\\"\"\n" +
                                  line;
        // The attribute line holds a password: text inside quotes, yet only a line that starts
        // with password: counts.
        EXPECT_EQ(secretFromSecurityOutput(mixed), secret);
    }
}

TEST(SecurityOutputTest, PrintableSecretsKeepTheFixedPositionsOfTheQuotedLine)
{
    for (const auto &secret : kSecrets) {
        bool printable = true;
        // Printable here means every byte lies from 0x20 to 0x7e.
        for (char c : secret)
            printable = printable && c >= 0x20 && c <= 0x7e;
        if (!printable)
            continue;
        SCOPED_TRACE(secret);
        const std::string line = securityPasswordLine(secret);
        ASSERT_GE(line.size(), 13u);
        // 11 characters before the secret, a quote and a line feed after it.
        EXPECT_EQ(line.substr(0, 11), "password: \"");
        // For the secret "plain" the line is password: "plain" plus a line feed, 18 characters,
        // and substr(11, 5) is the secret.
        EXPECT_EQ(line.substr(11, line.size() - 13), secret);
        EXPECT_EQ(line.substr(line.size() - 2), "\"\n");
    }
}

TEST(SecurityOutputTest, OtherBytesUseUpperCaseHexWithEscapedText)
{
    // The non-printable form is "0x", upper-case hex of every byte, two spaces, then quoted text
    // with bytes outside printable ASCII as a backslash and three octal digits.
    EXPECT_EQ(securityPasswordLine("caf\xc3\xa9"), "password: 0x636166C3A9  \"caf\\303\\251\"\n");
    // In the hex form, quote and backslash are escaped and a line feed becomes \012.
    EXPECT_EQ(formatSecurityValue("a\"b\\\n"), "0x6122625C0A  \"a\\\"b\\\\\\012\"");
    // In the plain quoted form an inner quote stays as it is, so the text ends at the final quote
    // before the line feed.
    EXPECT_EQ(formatSecurityValue("a\"b"), "\"a\"b\"");
}

TEST(SecurityOutputTest, HexFormIsDecodedInEitherCase)
{
    // The hex digits alone give the secret, in lower case as well; the next check shows that no
    // quoted text is needed.
    EXPECT_EQ(secretFromSecurityOutput("password: 0x00ff41  \"\\000\\377A\"\n"),
              std::string("\0\xff"
                          "A",
                          3));
    EXPECT_EQ(secretFromSecurityOutput("password: 0xC3A9\n"), "\xc3\xa9");
}

TEST(SecurityOutputTest, OutputWithoutAGoodPasswordLineGivesNothing)
{
    // Refused: a password not at the start of a line, a missing closing quote, a lone quote, an
    // odd number of hex digits, a non-hex digit and unquoted text.
    const char *outputs[] = {
        "",
        "security: SecKeychainSearchCopyNext: The specified item could not be found in the "
        "keychain.\n",
        "security: wrong password given somewhere in this long line\n",
        "the password: \"not at the start of a line\"\n",
        "password: \"no closing quote\n",
        "password: \"\n",
        "password: 0x414\n",
        "password: 0x41G2  \"A\"\n",
        "password: plain\n",
    };
    for (const char *output : outputs) {
        SCOPED_TRACE(output);
        EXPECT_EQ(secretFromSecurityOutput(output), "");
    }
}

} // namespace

// Values from outside on a terminal: what would act on it shows escaped, and an
// ordinary value prints as it is.
#include "DisplayText.h"

#include <gtest/gtest.h>

namespace {

// One input and the two forms expected for it: escaped from escapedForDisplay, printed from
// safeForTerminal.
struct Case
{
    const char *name;
    std::string text;
    std::string escaped; ///< escapedForDisplay: the menus' form, always escaped
    std::string printed; ///< safeForTerminal: what a command prints
};

TEST(DisplayText, WhatATerminalWouldActOnShowsEscapedAndNothingElseChanges)
{
    // The two forms differ only for a lone backslash. escapedForDisplay always doubles it, while
    // safeForTerminal doubles it only when something else in the text is escaped, as the
    // "backslash beside an escape" case shows.
    const Case cases[] = {
        {"plain address", "203.0.113.7", "203.0.113.7", "203.0.113.7"},
        {"letters beyond ASCII", "Zoë 東京 🙂", "Zoë 東京 🙂", "Zoë 東京 🙂"},
        {"backslash alone", "C:\\vpn", "C:\\\\vpn", "C:\\vpn"},
        {"clear screen and title", "a\x1b[2J\x1b]0;owned\x07", "a\\x1b[2J\\x1b]0;owned\\x07",
         "a\\x1b[2J\\x1b]0;owned\\x07"},
        {"carriage return", "ok\rfake", "ok\\rfake", "ok\\rfake"},
        {"tab and line feed", "a\tb\nc", "a\\tb\\nc", "a\\tb\\nc"},
        {"right-to-left override", "exe.\xe2\x80\xaetxt", "exe.\\u202etxt", "exe.\\u202etxt"},
        {"C1 control sequence introducer",
         "x\xc2\x9b"
         "2J",
         "x\\u009b2J", "x\\u009b2J"},
        {"delete", "a\x7f", "a\\x7f", "a\\x7f"},
        {"bytes that are not UTF-8", "a\xff\xc3", "a\\xff\\xc3", "a\\xff\\xc3"},
        {"backslash beside an escape", "\\x1b\x1b", "\\\\x1b\\x1b", "\\\\x1b\\x1b"},
        {"empty", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vpn::escapedForDisplay(c.text), c.escaped);
        EXPECT_EQ(vpn::safeForTerminal(c.text), c.printed);
        // needsEscapeForDisplay is true exactly when safeForTerminal changes the text; for
        // "C:\vpn" the printed form equals the text, so it is false.
        EXPECT_EQ(vpn::needsEscapeForDisplay(c.text), c.printed != c.text);
    }
}

TEST(DisplayText, LinesKeepTheirLineFeedsAndAreEscapedOneByOne)
{
    // Each line is judged alone. "sec\x1b[Hond\x" has an escape, so its backslash is doubled,
    // while the next line "C:\vpn" stays as it is. The line feeds between them are kept.
    EXPECT_EQ(vpn::safeLinesForTerminal("first\nsec\x1b[Hond\\x\nC:\\vpn\n"),
              "first\nsec\\x1b[Hond\\\\x\nC:\\vpn\n");
    // In "\r\n" the carriage return is escaped and the line feed kept.
    EXPECT_EQ(vpn::safeLinesForTerminal("one\r\ntwo"), "one\\r\ntwo");
    EXPECT_EQ(vpn::safeLinesForTerminal(""), "");
}

} // namespace

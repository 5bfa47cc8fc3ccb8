/*
 * Exercises the configurator's account table through a sandbox: adding, removing and
 * batch-creating accounts, the stored password length, and the administrator check on deleting all
 * of them. The password generator is tested directly for its lengths, alphabet, spread and
 * seeding. The Accounts fixture makes and starts one configurator per test, so each table starts
 * empty. names() reads the user names in the table's arranged order, which is the order the
 * expected lists use.
 */
#include "ConfiguratorSandbox.h"
#include "PasswordGenerator.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> names(const tarnwick::ServerConfigurator &main)
{
    std::vector<std::string> result;
    for (const auto &record : main.controls.usersTableController.arrangedObjects())
        result.push_back(record->user());
    return result;
}

class Accounts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = &sandbox.make();
        main->start();
    }

    ConfiguratorSandbox sandbox;
    tarnwick::ServerConfigurator *main = nullptr;
};

// A new account is named User followed by the row count after the add, so names can repeat. With
// User3 and User4 left, two rows plus one gives a second User3.
TEST_F(Accounts, AddNamesTheRecordAfterTheRowCountAndNamesMayRepeat)
{
    for (int i = 0; i < 3; ++i)
        main->addUsers();
    EXPECT_EQ(names(*main), (std::vector<std::string>{"User1", "User2", "User3"}));
    main->addUsers();
    EXPECT_EQ(names(*main).back(), "User4");

    // Remove User1 and User2, then add: the new record is a second User3.
    auto &users = main->controls.usersTableController;
    users.setSelectionIndex(0);
    main->removeUsers();
    users.setSelectionIndex(0);
    main->removeUsers();
    main->addUsers();
    EXPECT_EQ(names(*main), (std::vector<std::string>{"User3", "User4", "User3"}));
}

TEST_F(Accounts, AddTakesThePasswordLengthFromTheFieldAndStoresIt)
{
    // The length is read from the field at each add and saved to the lengthPassword default.
    main->controls.lengthPassword.setStringValue("12");
    main->addUsers();
    EXPECT_EQ(sandbox.defaults.stringForKey("lengthPassword"), "12");
    EXPECT_EQ(main->controls.usersTableController.arrangedObjects()[0]->password().size(), 12u);

    // A length that is no number gives an empty password.
    main->controls.lengthPassword.setStringValue("abc");
    main->addUsers();
    EXPECT_EQ(main->controls.usersTableController.arrangedObjects()[1]->password(), "");
}

TEST_F(Accounts, RemoveWithoutSelectionRemovesNothing)
{
    main->addUsers();
    // Index -1 stands for no selection.
    main->controls.usersTableController.setSelectionIndex(-1);
    main->removeUsers();
    EXPECT_EQ(main->controls.usersTableController.count(), 1u);
}

TEST_F(Accounts, BatchContinuesTheNumberingWithFreshPasswords)
{
    main->addUsers();
    main->addUsers();
    main->controls.countUsersCreate.setStringValue("5");
    main->createUsersCount();
    EXPECT_EQ(names(*main), (std::vector<std::string>{"User1", "User2", "User3", "User4", "User5",
                                                      "User6", "User7"}));
    std::set<std::string> passwords;
    for (const auto &record : main->controls.usersTableController.arrangedObjects())
        passwords.insert(record->password());
    EXPECT_EQ(passwords.size(), 7u);
}

TEST_F(Accounts, BatchOfNothingAddsNothing)
{
    // Zero, a negative number, text and an empty field all add nothing, and the table stays at
    // zero rows after each.
    for (const char *count : {"0", "-3", "abc", ""}) {
        main->controls.countUsersCreate.setStringValue(count);
        main->createUsersCount();
        EXPECT_EQ(main->controls.usersTableController.count(), 0u) << count;
    }
}

TEST_F(Accounts, DeleteAllOnlyWithAdministratorRights)
{
    // createUsersCountProc takes the count as an argument instead of reading the field.
    main->createUsersCountProc(3);
    // While the sandbox refuses rights, deleteAllUsers leaves all three accounts in place.
    sandbox.privileges.setRefuse(true);
    main->deleteAllUsers();
    EXPECT_EQ(main->controls.usersTableController.count(), 3u);
    sandbox.privileges.setRefuse(false);
    main->deleteAllUsers();
    EXPECT_EQ(main->controls.usersTableController.count(), 0u);
}

TEST(GenPassword, LengthsAndAlphabet)
{
    tarnwick::PasswordGenerator info;
    // Zero and negative lengths, down to INT32_MIN, all give an empty string.
    EXPECT_EQ(info.generate(0), "");
    EXPECT_EQ(info.generate(-1), "");
    EXPECT_EQ(info.generate(INT32_MIN), "");
    EXPECT_EQ(info.generate(20).size(), 20u);

    // 62000 characters give each of the 62 an expected share of 1000. The bounds of 800 to 1200
    // leave room for random spread.
    const std::string big = info.generate(62000);
    ASSERT_EQ(big.size(), 62000u);
    std::map<char, int> seen;
    for (char c : big) {
        ASSERT_NE(tarnwick::PasswordGenerator::kAlphabet.find(c), std::string_view::npos) << c;
        ++seen[c];
    }
    // Every one of the 62 characters turns up, none far from its share of 1000.
    EXPECT_EQ(seen.size(), 62u);
    for (const auto &[c, n] : seen) {
        EXPECT_GT(n, 800) << c;
        EXPECT_LT(n, 1200) << c;
    }
}

TEST(GenPassword, AlphabetIsInKeyboardOrder)
{
    // The four positions show a block of lowercase letters, then uppercase from index 26, then
    // digits from index 52 ending with '0'.
    const auto alphabet = tarnwick::PasswordGenerator::kAlphabet;
    ASSERT_EQ(alphabet.size(), 62u);
    EXPECT_EQ(alphabet[0], 'q');
    EXPECT_EQ(alphabet[26], 'Q');
    EXPECT_EQ(alphabet[52], '1');
    EXPECT_EQ(alphabet[61], '0');
}

TEST(GenPassword, RunsDoNotRepeatEachOther)
{
    // An unseeded generator would hand every run the same secrets.
    tarnwick::PasswordGenerator info;
    EXPECT_NE(info.generate(20), info.generate(20));
}

} // namespace

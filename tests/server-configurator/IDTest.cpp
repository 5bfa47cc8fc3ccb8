/*
 * Tests the configurator ID. genID makes one from PasswordGenerator's alphabet and stores it in an
 * encrypted file that a new window reads back in start. Lengths that hold no number give an empty
 * ID that is still stored. Hand edits are stored through changeStringValueID, and showing or
 * copying the ID asks for rights only while it is masked. The fixture starts one window, and
 * idFile locates the stored ID inside the sandbox's system tree.
 */
#include "ConfiguratorSandbox.h"
#include "PasswordGenerator.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class ConfiguratorID : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = &sandbox.make();
        main->start();
    }
    fs::path idFile() const { return sandbox.system("/Users/Shared/.vpn/.idvpn"); }

    ConfiguratorSandbox sandbox;
    tarnwick::ServerConfigurator *main = nullptr;
};

TEST_F(ConfiguratorID, GeneratedIDSurvivesARestartAndIsStoredEncrypted)
{
    main->genID();
    const std::string id = main->stringValueID();
    // Here the ID comes out 20 characters long, each character taken from kAlphabet.
    ASSERT_EQ(id.size(), 20u);
    for (char c : id)
        EXPECT_NE(tarnwick::PasswordGenerator::kAlphabet.find(c), std::string_view::npos);
    EXPECT_EQ(main->controls.stringTextSecID.stringValue(), id);

    const std::string stored = testsupport::readFile(idFile());
    // The stored file is a non-empty multiple of 16 bytes and does not hold the ID in the clear.
    // Its permission bits, masked with 07777, are 0640.
    EXPECT_EQ(stored.size() % 16, 0u);
    EXPECT_GT(stored.size(), 0u);
    EXPECT_EQ(stored.find(id), std::string::npos);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(idFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    auto &again = sandbox.make();
    again.start();
    EXPECT_EQ(again.stringValueID(), id);
}

TEST_F(ConfiguratorID, LengthsWithoutDigitsGiveAnEmptyIDThatIsStored)
{
    for (const char *length : {"0", "-4", "abc"}) {
        // An 8-character ID is made first, so an empty result afterwards shows the bad length
        // replaced a real ID.
        main->controls.lengthID.setStringValue("8");
        main->genID();
        main->controls.lengthID.setStringValue(length);
        main->genID();
        EXPECT_EQ(main->stringValueID(), "") << length;
        // The bad length is stored as typed, and reading the file back also gives the empty ID.
        EXPECT_EQ(sandbox.defaults.stringForKey("lengthID"), length);
        main->readIDVpnFromFile();
        EXPECT_EQ(main->stringValueID(), "") << length;
    }
}

TEST_F(ConfiguratorID, EditedIDIsStoredAndAnUnreadableFileGivesNone)
{
    main->controls.stringTextID.setStringValue("typed-by-hand");
    main->changeStringValueID();
    main->setStringValueID("other");
    main->readIDVpnFromFile();
    EXPECT_EQ(main->stringValueID(), "typed-by-hand");

    // A file that does not decrypt gives an empty ID.
    testsupport::writeFile(idFile(), "garbage that is no ciphertext");
    main->readIDVpnFromFile();
    EXPECT_EQ(main->stringValueID(), "");
}

TEST_F(ConfiguratorID, ShowingAndCopyingNeedRightsWhileMasked)
{
    main->genID();
    auto &o = main->controls;

    // While refused, ticking showID is undone and copyID copies nothing.
    sandbox.privileges.setRefuse(true);
    o.showID.setState(1);
    main->changeShowID();
    EXPECT_EQ(o.showID.state(), 0);
    EXPECT_TRUE(o.stringTextID.isHidden());
    main->copyID();
    EXPECT_EQ(sandbox.pasteboard.copies, 0);

    sandbox.privileges.setRefuse(false);
    int asked = sandbox.privileges.passwordRequests();
    // Each copy while masked asks again, and the copied text is marked concealed on the
    // pasteboard.
    main->copyID();
    main->copyID();
    EXPECT_EQ(sandbox.privileges.passwordRequests(), asked + 2);
    EXPECT_EQ(sandbox.pasteboard.text, main->stringValueID());
    EXPECT_TRUE(sandbox.pasteboard.concealed);

    o.showID.setState(1);
    main->changeShowID();
    EXPECT_FALSE(o.stringTextID.isHidden());
    EXPECT_TRUE(o.stringTextSecID.isHidden());
    EXPECT_TRUE(sandbox.defaults.boolForKey("showID"));
    asked = sandbox.privileges.passwordRequests();
    main->copyID();
    // Once shown, copying asks for no rights, and the pasteboard has now been written three times.
    EXPECT_EQ(sandbox.privileges.passwordRequests(), asked);
    EXPECT_EQ(sandbox.pasteboard.copies, 3);

    o.showID.setState(0);
    main->changeShowID();
    EXPECT_TRUE(o.stringTextID.isHidden());
    EXPECT_FALSE(sandbox.defaults.boolForKey("showID"));
}

} // namespace

// The client configurator's state: the ID file, the remembered showID, the show/hide
// controls and the account fields that follow the selected account.
#include "ClientSandbox.h"

#include "AesCipher.h"
#include "KeyedArchiver.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using pellory::ClientConfigurator;

namespace {

TEST(ClientState, FirstStartHasNoIDAndMasksEverything)
{
    ClientSandbox sandbox;
    // A fresh sandbox gives a started configurator on empty folders, so no ID file exists yet.
    auto &main = sandbox.start();
    const auto &o = main.controls;
    EXPECT_EQ(main.stringValueID(), "");
    EXPECT_FALSE(o.showID.isOn());
    // Each secret has a plain and a masked control. With showID off, the plain ID, shared secret
    // and password column are hidden and their masked partners shown.
    EXPECT_TRUE(o.stringTextID.isHidden());
    EXPECT_FALSE(o.stringTextSecID.isHidden());
    EXPECT_TRUE(o.Shared_Secret.isHidden());
    EXPECT_FALSE(o.Shared_SecretSec.isHidden());
    EXPECT_TRUE(o.tableColumnPasswordText.isHidden());
    EXPECT_FALSE(o.tableColumnPasswordSecText.isHidden());
    EXPECT_TRUE(sandbox.alerts.errors.empty());
    // A new account record starts with the fixed texts.
    const auto record = o.usersTableController.newObject();
    // New records take these fixed texts, not empty strings.
    EXPECT_EQ(record->user(), "User");
    EXPECT_EQ(record->password(), "Password");
}

TEST(ClientState, TheIDAndItsVisibilitySurviveARestart)
{
    ClientSandbox sandbox;
    auto &first = sandbox.start();
    // The ID is typed into the masked field because it is the visible one; changeStringValueID
    // then takes it over. After this and changeShowID, the ID file must exist.
    first.controls.stringTextSecID.setStringValue("Pz8cVn1QyR5tGb6Jw2Ke");
    first.changeStringValueID();
    // setState alone only moves the box; changeShowID applies it to the fields and remembers it
    // for the next start.
    first.controls.showID.setState(1);
    first.changeShowID();
    EXPECT_TRUE(sandbox.alerts.errors.empty()); // no authorisation asked for

    const fs::path idFile = sandbox.supportFolder() / ClientConfigurator::kIDFileName;
    ASSERT_TRUE(fs::exists(idFile));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(idFile.c_str(), &info), 0);
    // The ID file is readable and writable only by its owner, and its folder is 0700, so other
    // local users can neither list nor read it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(sandbox.supportFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Only ciphertext on disk.
    EXPECT_EQ(testsupport::readFile(idFile).find("Pz8cVn1Q"), std::string::npos);

    // A new configurator on the same folders reads back the ID file and the remembered showID.
    // Shown, the plain field holds the ID and the masked one is hidden.
    auto &second = sandbox.start();
    EXPECT_EQ(second.stringValueID(), "Pz8cVn1QyR5tGb6Jw2Ke");
    EXPECT_EQ(second.controls.stringTextID.stringValue(), "Pz8cVn1QyR5tGb6Jw2Ke");
    EXPECT_TRUE(second.controls.showID.isOn());
    EXPECT_FALSE(second.controls.stringTextID.isHidden());
    EXPECT_TRUE(second.controls.stringTextSecID.isHidden());
}

TEST(ClientState, ClosingTheWindowSavesTheID)
{
    ClientSandbox sandbox;
    auto &main = sandbox.start();
    // The value is set directly, not typed. The next start finding it shows that the
    // last-window-closed hook saves the ID.
    main.setStringValueID("typed, never saved");
    // Returning true lets the application quit once its last window closes.
    EXPECT_TRUE(main.applicationShouldTerminateAfterLastWindowClosed());
    EXPECT_EQ(sandbox.start().stringValueID(), "typed, never saved");
}

TEST(ClientState, AnIDFileMadeWithAnotherKeyIsNotRead)
{
    // The server configurator's ID file format under its own key, at Pellory's place;
    // then bytes that are no ID file at all.
    ClientSandbox sandbox;
    sandbox.start();
    const fs::path idFile = sandbox.supportFolder() / ClientConfigurator::kIDFileName;
    const auto archive = vpn::KeyedArchiver::archivedDataWithRootObject("server's ID");
    const auto tarnwickFile = vpn::AesCipher(*archive).AES256EncryptWithKey("Qm7TzR2xLp9WbN4kHs6D");
    // Three contents: a well-formed archive encrypted under another key, a short plain string, and
    // 1 << 17 = 131072 bytes of one letter. Each must yield an empty ID and raise no error alert.
    for (const std::string &content : {std::string(tarnwickFile->begin(), tarnwickFile->end()),
                                       std::string("garbage"), std::string(1 << 17, 'x')}) {
        // Each content overwrites the same file, so each start sees only that content.
        testsupport::writeFile(idFile, content);
        EXPECT_EQ(sandbox.start().stringValueID(), "");
        EXPECT_TRUE(sandbox.alerts.errors.empty());
    }
}

TEST(ClientState, NoDataFolderMeansNoIDFileAndNoCrash)
{
    ClientSandbox sandbox;
    auto services = sandbox.services();
    // An empty support directory leaves the configurator no place for its ID file.
    services.applicationSupportDirectory.clear();
    ClientConfigurator main(services);
    main.start();
    main.setStringValueID("x");
    // Saving with no place must leave the data folder empty and must not throw.
    main.saveID();
    // With no support directory the path helper returns an empty string for the file name.
    EXPECT_EQ(main.currentPathFileAppSupportDirectory("idvpnc"), "");
    EXPECT_TRUE(fs::is_empty(sandbox.data.path()));
}

TEST(ClientState, ShowAndHideEachPair)
{
    ClientSandbox sandbox;
    auto &main = sandbox.start();
    auto &o = main.controls;
    // One show/hide pair: its check box, the action that applies the box's state, and the plain
    // and masked controls it swaps.
    struct Pair
    {
        const char *name;
        vpn::CheckBox &box;
        // Pointer to a member action taking a Sender. The actions read the box, so nullptr is
        // passed below.
        void (ClientConfigurator::*action)(pellory::Sender);
        vpn::Control &plain;
        vpn::Control &masked;
    };
    const std::vector<Pair> pairs = {
        {"passwords", o.showPassword, &ClientConfigurator::showPassword, o.tableColumnPasswordText,
         o.tableColumnPasswordSecText},
        {"user password", o.showUserPassword, &ClientConfigurator::showUserPassword, o.userPassword,
         o.userPasswordSec},
        {"shared secret", o.showSharedSecret, &ClientConfigurator::showSharedSecret,
         o.Shared_Secret, o.Shared_SecretSec},
        {"ID", o.showID, &ClientConfigurator::changeShowID, o.stringTextID, o.stringTextSecID},
    };
    for (const auto &pair : pairs) {
        // Alternating twice checks each switch in both directions and again after a round trip,
        // not just from the starting state.
        for (bool on : {true, false, true, false}) {
            pair.box.setState(on);
            (main.*pair.action)(nullptr);
            // At every step exactly one control of the pair is hidden.
            EXPECT_EQ(pair.plain.isHidden(), !on) << pair.name;
            EXPECT_EQ(pair.masked.isHidden(), on) << pair.name;
        }
    }
    // Only the ID's visibility is remembered.
    EXPECT_FALSE(sandbox.defaults.boolForKey("showID"));
    // showPassword was never written, so the lookup has no value, while showID was written false
    // after the last off.
    EXPECT_FALSE(sandbox.defaults.stringForKey("showPassword").has_value());
}

TEST(ClientState, PasswordColumnsShare534PointsWith216ForTheUser)
{
    ClientSandbox sandbox;
    auto &main = sandbox.start();
    auto &o = main.controls;
    // The user column is widened by hand beforehand; showing or hiding resets it to 216 either
    // way.
    o.tableColumnUser.setWidth(300); // dragged by hand
    o.showPassword.setState(1);
    // The visible password column takes 534 - 216 = 318 points and the hidden one 0, so the three
    // columns total 534 in both states.
    main.showPassword();
    EXPECT_EQ(o.tableColumnUser.width(), 216);
    EXPECT_EQ(o.tableColumnPasswordText.width(), 318);
    EXPECT_EQ(o.tableColumnPasswordSecText.width(), 0);
    o.showPassword.setState(0);
    main.showPassword();
    EXPECT_EQ(o.tableColumnUser.width(), 216);
    EXPECT_EQ(o.tableColumnPasswordText.width(), 0);
    EXPECT_EQ(o.tableColumnPasswordSecText.width(), 318);
}

TEST(ClientState, AccountFieldsFollowTheSelectionBothWays)
{
    ClientSandbox sandbox;
    auto &main = sandbox.start();
    auto &o = main.controls;
    // Two accounts are added; selecting index 0 fills the account fields from anna's record.
    o.usersTableController.addObject(std::make_shared<vpn::Users>("anna", "pw-a"));
    o.usersTableController.addObject(std::make_shared<vpn::Users>("marek", "pw-m"));
    o.usersTableController.setSelectionIndex(0);
    EXPECT_EQ(o.userName.stringValue(), "anna");
    EXPECT_EQ(o.userPasswordSec.stringValue(), "pw-a");

    // Typing into the fields edits the selected account.
    o.userName.setStringValue("anna.k");
    // Typing in the masked password field writes into the selected record and also into the plain
    // field, so the two stay equal.
    o.userPasswordSec.setStringValue("new-pw");
    EXPECT_EQ(o.usersTableController.arrangedObjects()[0]->user(), "anna.k");
    EXPECT_EQ(o.usersTableController.arrangedObjects()[0]->password(), "new-pw");
    EXPECT_EQ(o.userPassword.stringValue(), "new-pw");

    // A cell edited in the table shows in the fields.
    o.usersTableController.setSelectionIndex(1);
    // setValueAt edits row 1's password cell as the table would. The fields, now following row 1,
    // show it, and row 0 keeps its earlier edit.
    o.usersTableController.setValueAt(1, "password", "cell-pw");
    EXPECT_EQ(o.userName.stringValue(), "marek");
    EXPECT_EQ(o.userPassword.stringValue(), "cell-pw");
    EXPECT_EQ(o.usersTableController.arrangedObjects()[0]->user(), "anna.k");
}

TEST(ClientState, HelpThatCannotOpenSaysSo)
{
    ClientSandbox sandbox;
    auto &main = sandbox.start();
    // The fake workspace records each location it is asked to open and succeeds by default.
    main.viewHelp();
    EXPECT_TRUE(sandbox.alerts.errors.empty());
    ASSERT_EQ(sandbox.workspace.opened.size(), 1u);
    // The help page ships with the program: it opens without a network.
    EXPECT_TRUE(sandbox.workspace.opened[0].ends_with("/share/vpn-suite/help/pellory.html"));
    // Once the workspace fails, the next request adds exactly one error alert with a fixed opening
    // sentence.
    sandbox.workspace.succeeds = false;
    main.viewHelp();
    ASSERT_EQ(sandbox.alerts.errors.size(), 1u);
    EXPECT_TRUE(sandbox.alerts.errors[0].starts_with("The help page could not be opened."));
}

} // namespace

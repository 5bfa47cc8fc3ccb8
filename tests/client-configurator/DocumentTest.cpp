// The VPN connection document and the copy actions.
#include "ClientSandbox.h"

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;
using pellory::ClientConfigurator;

namespace {

// Any text will do here. It only has to match the ID the sample is encoded with in SetUp.
constexpr const char *kID = "the-id";

class Document : public ::testing::Test
{
protected:
    // Each test starts with the sample imported: anna selected and the address 203.0.113.7. `path`
    // is where createVPN writes.
    void SetUp() override
    {
        main = &sandbox.start();
        main->setStringValueID(kID);
        ASSERT_TRUE(main->loadFromString(encoded(sampleConfiguration(), kID)));
        path = sandbox.supportFolder() / ClientConfigurator::kDocumentName;
    }

    ClientSandbox sandbox;
    ClientConfigurator *main = nullptr;
    fs::path path;
};

// For each pair of protocol box states, createVPN writes the document and plistlib must read it.
// With both boxes on, only L2TP is written. TokenCard appears only under L2TP. With neither on,
// the root is an empty dictionary. Each click gives one success alert and opens the path.
TEST_F(Document, HoldsOneServiceCheckedByPlistlib)
{
    struct Case
    {
        const char *name;
        bool l2tp, pptp;
        std::string json;
    };
    const std::string ppp = R"("AuthName": "anna", "CommRemoteAddress": "203.0.113.7", )";
    const std::vector<Case> cases = {
        {"L2TP wins over PPTP", true, true,
         R"({"L2TP": [{"PPP": {)" + ppp +
             R"("TokenCard": 0, "UserDefinedName": "VpnAutoConfig"}}]})"},
        {"L2TP only", true, false,
         R"({"L2TP": [{"PPP": {)" + ppp +
             R"("TokenCard": 0, "UserDefinedName": "VpnAutoConfig"}}]})"},
        {"PPTP has no TokenCard", false, true,
         R"({"PPTP": [{"PPP": {)" + ppp + R"("UserDefinedName": "VpnAutoConfig"}}]})"},
        {"neither: empty dictionary", false, false, "{}"},
    };
    for (const auto &c : cases) {
        main->controls.Enable_L2TP.setState(c.l2tp);
        main->controls.Enable_PPTP.setState(c.pptp);
        // Cleared so that the size check counts only this click's alert.
        sandbox.alerts.successes.clear();
        main->createVPN();
        EXPECT_EQ(plistlibJson(path.string()), c.json) << c.name;
        ASSERT_EQ(sandbox.alerts.successes.size(), 1u) << c.name;
        // Says what was done here: the document written where it is and handed over,
        // what it lacks and how to carry that over.
        EXPECT_EQ(sandbox.alerts.successes[0],
                  "The VPN connection document was written and handed to your desktop.\n"
                  "It holds the server address and the user name only. Where your network "
                  "settings open it, enter the password and the shared secret with the Copy "
                  "buttons. To add the whole connection to NetworkManager at once, press "
                  "\"Linux (NetworkManager)…\" instead.\n" +
                      path.string());
        // `opened` accumulates across cases, so the last entry is this click's.
        EXPECT_EQ(sandbox.workspace.opened.back(), path.string());
    }
    // No password, no secret, no DNS server in it.
    const std::string text = testsupport::readFile(path);
    // The DNS server stands in for the whole DNS list. None of these values may appear in the
    // file.
    for (const char *secret : {"pw-a", "the shared secret", "10.8.0.1"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    EXPECT_TRUE(sandbox.alerts.errors.empty());
}

// The second click follows the selection moved to marek and the edited address. It overwrites the
// file at the same path and opens it again.
TEST_F(Document, TakesTheFieldsAtTheClickAndReplacesTheLastDocument)
{
    main->createVPN();
    main->controls.usersTableController.setSelectionIndex(1);
    main->controls.ipAddressServer.setStringValue("vpn.example.org");
    main->createVPN();
    const std::string json = plistlibJson(path.string());
    EXPECT_NE(json.find(R"("AuthName": "marek")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("CommRemoteAddress": "vpn.example.org")"), std::string::npos) << json;
    EXPECT_EQ(sandbox.workspace.opened.size(), 2u);
}

// With an empty user name, createVPN does nothing at all: no file, no opening, and no alert of
// either kind.
TEST_F(Document, AnEmptyUserNameWritesNothing)
{
    main->controls.userName.setStringValue("");
    main->createVPN();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(sandbox.workspace.opened.empty());
    EXPECT_TRUE(sandbox.alerts.successes.empty());
    EXPECT_TRUE(sandbox.alerts.errors.empty());
}

TEST_F(Document, ADocumentThatCannotOpenOrBeWrittenSaysSoInsteadOfSuccess)
{
    // Opening fails, but the file has already been written. The error alert takes the place of the
    // success alert.
    sandbox.workspace.succeeds = false;
    main->createVPN();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(sandbox.alerts.successes.empty());
    ASSERT_EQ(sandbox.alerts.errors.size(), 1u);
    EXPECT_TRUE(sandbox.alerts.errors[0].starts_with("The VPN connection document could not be "
                                                     "opened."));

    // The support folder's place is taken by a file: nothing can be written.
    fs::remove_all(sandbox.supportFolder());
    // A regular file where the support folder should be means the folder cannot be made, so the
    // write fails with its own message.
    testsupport::writeFile(sandbox.supportFolder(), "in the way");
    sandbox.alerts.errors.clear();
    sandbox.workspace.succeeds = true;
    main->createVPN();
    EXPECT_TRUE(sandbox.alerts.successes.empty());
    ASSERT_EQ(sandbox.alerts.errors.size(), 1u);
    EXPECT_TRUE(sandbox.alerts.errors[0].starts_with("The VPN connection document could not be "
                                                     "written."));
}

TEST_F(Document, CopyActionsPutEachValueOnTheClipboard)
{
    auto &o = main->controls;
    o.dnsServersTableController.setSelectionIndex(1);
    o.domainsTableController.setSelectionIndex(0);
    struct Case
    {
        std::function<void()> action;
        std::string text;
        bool concealed;
    };
    auto &m = *main;
    const std::vector<Case> cases = {
        {[&m] { m.copyIpAddressServer(); }, "203.0.113.7", false},
        {[&m] { m.copyUserName(); }, "anna", false},
        // The clear password, though the window shows it masked.
        {[&m] { m.copyUserPassword(); }, "pw-a", true},
        {[&m] { m.copySharedSecret(); }, "the shared secret", true},
        {[&m] { m.copyDns(); }, "9.9.9.9", false},
        {[&m] { m.copyDomain(); }, "corp.example", false},
    };
    ASSERT_TRUE(o.userPassword.isHidden());
    for (const auto &c : cases) {
        c.action();
        EXPECT_EQ(sandbox.pasteboard.text, c.text);
        EXPECT_EQ(sandbox.pasteboard.concealed, c.concealed) << c.text;
    }
    // With no record selected there is nothing to copy.
    const int copies = sandbox.pasteboard.copies;
    o.dnsServersTableController.setSelectionIndex(-1);
    o.domainsTableController.setSelectionIndex(-1);
    main->copyDns();
    main->copyDomain();
    EXPECT_EQ(sandbox.pasteboard.copies, copies);
}

} // namespace

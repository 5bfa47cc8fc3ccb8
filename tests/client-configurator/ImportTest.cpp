// Importing a client configuration: every step of decode-and-fill, and every way a
// text can fail to be one.
#include "ClientSandbox.h"
#include "PropertyList.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using pellory::ClientConfigurator;
using vpn::PlistValue;

namespace {

constexpr const char *kID = "Pz8cVn1QyR5tGb6Jw2Ke";

// Each test gets a started controller with kID set and nothing imported yet.
class Import : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = &sandbox.start();
        main->setStringValueID(kID);
    }

    // Builds "user/password" for each row in table order, so one comparison checks names,
    // passwords and order together.
    std::vector<std::string> users() const
    {
        std::vector<std::string> names;
        for (const auto &record : main->controls.usersTableController.arrangedObjects())
            names.push_back(record->user() + "/" + record->password());
        return names;
    }
    std::vector<std::string> dnsServers() const
    {
        std::vector<std::string> values;
        for (const auto &record : main->controls.dnsServersTableController.arrangedObjects())
            values.push_back(record->dnsServer());
        return values;
    }
    std::vector<std::string> domains() const
    {
        std::vector<std::string> values;
        for (const auto &record : main->controls.domainsTableController.arrangedObjects())
            values.push_back(record->domain());
        return values;
    }

    ClientSandbox sandbox;
    ClientConfigurator *main = nullptr;
};

// The password is in both userPassword and userPasswordSec, and the secret is in both secret
// fields. An import raises no success alert, keeps the ID and writes neither the document nor the
// ID file.
TEST_F(Import, FillsEveryFieldAndSelectsTheFirstAccount)
{
    ASSERT_TRUE(main->loadFromString(encoded(sampleConfiguration(), kID)));
    const auto &o = main->controls;
    EXPECT_TRUE(sandbox.alerts.errors.empty());
    EXPECT_EQ(o.ipAddressServer.stringValue(), "203.0.113.7");
    EXPECT_TRUE(o.Enable_L2TP.isOn());
    EXPECT_FALSE(o.Enable_PPTP.isOn());
    EXPECT_TRUE(o.MPPEKeySize.isOn());
    EXPECT_EQ(dnsServers(), (std::vector<std::string>{"10.8.0.1", "9.9.9.9"}));
    EXPECT_EQ(domains(), (std::vector<std::string>{"corp.example"}));
    EXPECT_EQ(users(), (std::vector<std::string>{"anna/pw-a", "marek/pw-m"}));
    EXPECT_EQ(o.usersTableController.selectionIndex(), 0);
    EXPECT_EQ(o.userName.stringValue(), "anna");
    EXPECT_EQ(o.userPassword.stringValue(), "pw-a");
    EXPECT_EQ(o.userPasswordSec.stringValue(), "pw-a");
    EXPECT_EQ(main->sharedSecretValue(), "the shared secret");
    EXPECT_EQ(o.Shared_Secret.stringValue(), "the shared secret");
    EXPECT_EQ(o.Shared_SecretSec.stringValue(), "the shared secret");
    // An import is no success message, changes no ID and writes no file.
    EXPECT_TRUE(sandbox.alerts.successes.empty());
    EXPECT_EQ(main->stringValueID(), kID);
    EXPECT_FALSE(fs::exists(sandbox.supportFolder() / ClientConfigurator::kDocumentName));
    EXPECT_FALSE(fs::exists(sandbox.supportFolder() / ClientConfigurator::kIDFileName));
}

// A real server's settings file from SUITE_FIXTURES replaces settingDic. MPPE is switched on
// first, so turning it off is visible when the file has no PPTP service.
TEST_F(Import, ARealServersSettingsFileReadsAsItsAuthorDescribesIt)
{
    const char *fixtures = std::getenv("SUITE_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const auto settings = vpn::PropertyList::readFile(
        fs::path(fixtures) / "vpnd" / "peel_blog_2012_com.apple.RemoteAccessServers.plist");
    ASSERT_TRUE(settings);
    PlistValue configuration = sampleConfiguration();
    configuration.asDictionary()->insert_or_assign("settingDic", *settings);
    main->controls.MPPEKeySize.setState(1);
    ASSERT_TRUE(main->loadFromString(encoded(configuration, kID)));
    EXPECT_EQ(dnsServers(), (std::vector<std::string>{"8.8.8.8", "8.8.4.4"}));
    EXPECT_TRUE(domains().empty());
    EXPECT_TRUE(main->controls.Enable_L2TP.isOn());
    EXPECT_FALSE(main->controls.Enable_PPTP.isOn());
    EXPECT_FALSE(main->controls.MPPEKeySize.isOn()); // the file has no PPTP service
}

// The boxes follow the number of ActiveServers entries. Two of anything turns both on. Zero
// entries, or no key at all, turns both off. One entry turns on L2TP alone if it is the L2TP
// service, and PPTP alone otherwise. Three entries leave both as they were before.
TEST_F(Import, ProtocolBoxesFollowTheActiveServers)
{
    struct Case
    {
        const char *name;
        std::optional<PlistValue::Array> active;
        bool l2tpBefore, pptpBefore;
        bool l2tp, pptp;
    };
    const std::vector<Case> cases = {
        {"both", PlistValue::Array{"com.apple.ppp.l2tp", "com.apple.ppp.pptp"}, false, false, true,
         true},
        {"both reversed", PlistValue::Array{"com.apple.ppp.pptp", "com.apple.ppp.l2tp"}, false,
         false, true, true},
        {"two of anything", PlistValue::Array{"x", "y"}, false, false, true, true},
        {"none", PlistValue::Array{}, true, true, false, false},
        {"missing", std::nullopt, true, true, false, false},
        {"l2tp only", PlistValue::Array{"com.apple.ppp.l2tp"}, false, true, true, false},
        {"pptp only", PlistValue::Array{"com.apple.ppp.pptp"}, true, false, false, true},
        {"one unknown", PlistValue::Array{"com.example.other"}, true, false, false, true},
        {"three: unchanged", PlistValue::Array{"a", "b", "c"}, true, false, true, false},
        {"three: unchanged too", PlistValue::Array{"a", "b", "c"}, false, true, false, true},
    };
    for (const auto &c : cases) {
        PlistValue configuration = sampleConfiguration();
        // In the sample, settingDic is a dictionary, so the pointer from asDictionary can be
        // dereferenced.
        auto &settings = *configuration.find("settingDic")->asDictionary();
        if (c.active)
            settings["ActiveServers"] = *c.active;
        else
            settings.erase("ActiveServers");
        main->controls.Enable_L2TP.setState(c.l2tpBefore);
        main->controls.Enable_PPTP.setState(c.pptpBefore);
        ASSERT_TRUE(main->loadFromString(encoded(configuration, kID))) << c.name;
        EXPECT_EQ(main->controls.Enable_L2TP.isOn(), c.l2tp) << c.name;
        EXPECT_EQ(main->controls.Enable_PPTP.isOn(), c.pptp) << c.name;
    }
}

// MPPE is on only for a number equal to one: integer 1, real 1.0 or true. 0, 2, the string "1" and
// a missing key all leave it off. The box is set to the opposite first, so every result is a real
// change.
TEST_F(Import, MppeIsOnForANumberEqualToOne)
{
    const std::vector<std::pair<std::optional<PlistValue>, bool>> cases = {
        {PlistValue(1), true},  {PlistValue(1.0), true}, {PlistValue(true), true},
        {PlistValue(0), false}, {PlistValue(2), false},  {PlistValue("1"), false},
        {std::nullopt, false},
    };
    for (const auto &[value, on] : cases) {
        PlistValue configuration = sampleConfiguration();
        // The sample has this PPP dictionary under the PPTP service, so `ppp` is not null.
        auto *ppp = configuration.at({"settingDic", "Servers", "com.apple.ppp.pptp", "PPP"});
        if (value)
            ppp->asDictionary()->insert_or_assign("MPPEKeySize128", *value);
        else
            ppp->asDictionary()->erase("MPPEKeySize128");
        main->controls.MPPEKeySize.setState(!on);
        ASSERT_TRUE(main->loadFromString(encoded(configuration, kID)));
        EXPECT_EQ(main->controls.MPPEKeySize.isOn(), on)
            << (value ? value->debugString() : "missing");
    }
}

// A second import replaces every list whole and clears the fields whose keys are missing. L2TP
// goes off because ActiveServers is absent. An empty root dictionary leaves no accounts and
// selection -1.
TEST_F(Import, ListsAreReplacedWholeAndMissingEntriesReadEmpty)
{
    ASSERT_TRUE(main->loadFromString(encoded(sampleConfiguration(), kID)));
    // Only the accounts and an empty settings dictionary: everything else goes empty.
    const PlistValue bare = PlistValue::Dictionary{
        {"usersArray",
         PlistValue::Array{PlistValue::Dictionary{{"User", "solo"}, {"Password", "pw"}}}},
        {"settingDic", PlistValue::Dictionary{}}};
    ASSERT_TRUE(main->loadFromString(encoded(bare, kID)));
    EXPECT_TRUE(dnsServers().empty());
    EXPECT_TRUE(domains().empty());
    EXPECT_EQ(users(), (std::vector<std::string>{"solo/pw"}));
    EXPECT_EQ(main->controls.userName.stringValue(), "solo");
    EXPECT_EQ(main->controls.ipAddressServer.stringValue(), "");
    EXPECT_EQ(main->sharedSecretValue(), "");
    EXPECT_FALSE(main->controls.Enable_L2TP.isOn());
    EXPECT_FALSE(main->controls.MPPEKeySize.isOn());

    // No accounts at all: nothing selected, the account fields empty.
    ASSERT_TRUE(main->loadFromString(encoded(PlistValue::Dictionary{}, kID)));
    EXPECT_TRUE(users().empty());
    EXPECT_EQ(main->controls.usersTableController.selectionIndex(), -1);
    EXPECT_EQ(main->controls.userName.stringValue(), "");
    EXPECT_EQ(main->controls.userPassword.stringValue(), "");
}

TEST_F(Import, ATextThatIsNoConfigurationOrStaysShutSaysWhichAndChangesNothing)
{
    const std::string good = encoded(sampleConfiguration(), kID);
    // Drops the first and last characters. The cases below put back "+" and "-" around cut or
    // altered digits.
    const std::string hex = good.substr(1, good.size() - 2);
    auto withEntry = [](std::initializer_list<std::string_view> path, PlistValue value) {
        PlistValue configuration = sampleConfiguration();
        configuration.setAt(path, std::move(value));
        return configuration;
    };
    // The "no configuration" alert is two lines: the message, then a description of what a
    // configuration looks like.
    const std::string noConfiguration = std::string(ClientConfigurator::kNoConfiguration) + "\n" +
                                        ClientConfigurator::kConfigurationLooks;
    const std::string wrongID = "ID Tarnwick is not correct";
    struct Case
    {
        const char *name;
        std::string text;
        std::string message;
        // Defaults to kID, so only the first group of cases sets another ID.
        std::string id = kID;
    };
    // An empty or different ID on a text that is a configuration is blamed on the ID. Everything
    // else, including wrong value types anywhere in the tree, reads as no configuration.
    const std::vector<Case> cases = {
        // A configuration is there, and only the ID keeps it shut.
        {"one character off", good, wrongID, "Pz8cVn1QyR5tGb6Jw2Kf"},
        {"empty ID", good, wrongID, ""},
        {"another ID, in a mail", "Hello,\n\n" + good + "\n\nBye", wrongID, "another"},
        // No configuration at all: the ID is not to blame.
        {"no text", "", noConfiguration},
        {"hello", "hello", noConfiguration},
        {"no markers", "Hello, here is nothing", noConfiguration},
        {"cut before its end", good.substr(0, good.size() / 2), noConfiguration},
        {"cut inside a block", "+" + hex.substr(0, 40) + "-", noConfiguration},
        {"empty payload", "+-", noConfiguration},
        {"a phone number", "Call +44 20 7946 0000 - thanks", noConfiguration},
        {"HTML line breaks inside", "<p>" + good.substr(0, 40) + "<br>" + good.substr(40) + "</p>",
         noConfiguration},
        {"quoted-printable that escaped the payload",
         "+" + hex.substr(0, 32) + "=3D" + hex.substr(32) + "-", noConfiguration},
        {"root not a dictionary", encoded(PlistValue::Array{"a"}, kID), noConfiguration},
        {"root a string", encoded("just text", kID), noConfiguration},
        {"account not a dictionary",
         encoded(withEntry({"usersArray"}, PlistValue::Array{"anna"}), kID), noConfiguration},
        {"accounts not a list", encoded(withEntry({"usersArray"}, "anna"), kID), noConfiguration},
        {"user name a number",
         encoded(withEntry({"usersArray"}, PlistValue::Array{PlistValue::Dictionary{{"User", 7}}}),
                 kID),
         noConfiguration},
        {"secret a number", encoded(withEntry({"sharedSecret"}, 42), kID), noConfiguration},
        {"address a list", encoded(withEntry({"ipPublicAddress"}, PlistValue::Array{}), kID),
         noConfiguration},
        {"settings a list", encoded(withEntry({"settingDic"}, PlistValue::Array{}), kID),
         noConfiguration},
        {"DNS entry a number",
         encoded(withEntry({"settingDic", "Servers", "com.apple.ppp.l2tp", "DNS",
                            "OfferedServerAddresses"},
                           PlistValue::Array{"10.0.0.1", 3}),
                 kID),
         noConfiguration},
        {"active servers a text", encoded(withEntry({"settingDic", "ActiveServers"}, "l2tp"), kID),
         noConfiguration},
        {"service a text",
         encoded(withEntry({"settingDic", "Servers", "com.apple.ppp.pptp"}, "off"), kID),
         noConfiguration},
        // A 100 MB paste is refused before anything is decoded.
        {"hostile size", good + std::string(100u << 20, ' '), noConfiguration},
    };
    // A good import first, so each failure can be checked against the data it must leave alone.
    ASSERT_TRUE(main->loadFromString(good));
    for (const auto &c : cases) {
        main->setStringValueID(c.id);
        sandbox.alerts.errors.clear();
        EXPECT_FALSE(main->loadFromString(c.text)) << c.name;
        EXPECT_EQ(sandbox.alerts.errors, (std::vector<std::string>{c.message})) << c.name;
        // The previous import stays.
        EXPECT_EQ(users(), (std::vector<std::string>{"anna/pw-a", "marek/pw-m"})) << c.name;
        EXPECT_EQ(main->controls.ipAddressServer.stringValue(), "203.0.113.7") << c.name;
        EXPECT_EQ(main->sharedSecretValue(), "the shared secret") << c.name;
        EXPECT_EQ(dnsServers().size(), 2u) << c.name;
        // The ID set for the case stays after the failure; a failed import does not reset it.
        EXPECT_EQ(main->stringValueID(), c.id) << c.name;
    }
}

// The text is cut into 60-character lines, with a prefix before each and a line end after each but
// the last. A 130-character text, for example, gives lines at 0, 60 and 120, and only the last one
// ends with "\n".
TEST_F(Import, QuotedRepliesAndOtherWrappingsOfTheTextLoadLikeTheFile)
{
    const std::string good = encoded(sampleConfiguration(), kID);
    auto wrapped = [&good](const std::string &before, const std::string &lineEnd) {
        std::string text;
        for (size_t at = 0; at < good.size(); at += 60)
            text += before + good.substr(at, 60) + (at + 60 < good.size() ? lineEnd : "\n");
        return text;
    };
    const std::vector<std::pair<const char *, std::string>> cases = {
        {"quoted reply", "Anna wrote:\n" + wrapped("> ", "\n") + "> \n> Bye\n"},
        {"quoted twice", "> Anna wrote:\n" + wrapped(">> ", "\r\n")},
        {"quoted with blanks between the marks", wrapped("> > ", "\n")},
        {"quoted-printable soft line breaks", wrapped("", "=\r\n")},
        {"a dash and a plus sign before it", "Hi - here it is, +1 for the new server:\n" + good},
        {"lower-case digits",
         [&good] {
             // Every letter is lower-cased, so the digits must be read without regard to case.
             std::string lower = good;
             for (char &c : lower)
                 c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
             return lower;
         }()},
    };
    for (const auto &[name, text] : cases) {
        // Emptied first, so a successful load shows as two rows again.
        main->controls.usersTableController.removeAll();
        sandbox.alerts.errors.clear();
        EXPECT_TRUE(main->loadFromString(text)) << name << "\n" << text;
        EXPECT_TRUE(sandbox.alerts.errors.empty()) << name;
        EXPECT_EQ(users(), (std::vector<std::string>{"anna/pw-a", "marek/pw-m"})) << name;
    }
}

TEST_F(Import, BlanksAroundAPastedIDAreNoPartOfIt)
{
    const std::string good = encoded(sampleConfiguration(), kID);
    for (const std::string id :
         {std::string(" ") + kID, std::string(kID) + " \n", "\t" + std::string(kID) + "\r\n"}) {
        main->controls.usersTableController.removeAll();
        sandbox.alerts.errors.clear();
        // The field's edit stores the ID without them, for this run and the next.
        main->setStringValueID(id);
        // changeStringValueID trims and stores the ID. A new controller at the end reads back the
        // trimmed ID.
        main->changeStringValueID();
        EXPECT_EQ(main->stringValueID(), kID);
        EXPECT_TRUE(main->loadFromString(good));
        EXPECT_TRUE(sandbox.alerts.errors.empty());
        EXPECT_EQ(users().size(), 2u);
        // Even before the edit is taken in, the import reads the ID as meant.
        main->setStringValueID(id);
        // loadFromString trims too, even when the untrimmed ID was never taken in.
        EXPECT_TRUE(main->loadFromString(good));
    }
    EXPECT_EQ(sandbox.start().stringValueID(), kID);
}

TEST_F(Import, AConfigurationWithoutServerAddressLoadsAndAsksForOne)
{
    PlistValue configuration = sampleConfiguration();
    configuration.asDictionary()->insert_or_assign("ipPublicAddress", "");
    main->controls.ipAddressServer.setStringValue("198.51.100.1");
    // The import succeeds and clears the address typed earlier. The request for an address comes
    // as a success alert, not an error.
    ASSERT_TRUE(main->loadFromString(encoded(configuration, kID)));
    EXPECT_EQ(users().size(), 2u);
    EXPECT_EQ(main->controls.ipAddressServer.stringValue(), "");
    EXPECT_EQ(sandbox.alerts.successes,
              (std::vector<std::string>{std::string(ClientConfigurator::kNoServerAddress) + "\n" +
                                        ClientConfigurator::kTypeServerAddress}));

    // Nothing is created until an address is typed in.
    sandbox.alerts.errors.clear();
    // With no address, createVPN refuses with an error and opens nothing. profileText returns
    // false and puts the reason in `problem`.
    main->createVPN();
    EXPECT_EQ(sandbox.alerts.errors,
              (std::vector<std::string>{std::string("The VPN connection was not created.\n") +
                                        ClientConfigurator::kTypeServerAddress}));
    EXPECT_TRUE(sandbox.workspace.opened.empty());
    std::string problem;
    EXPECT_FALSE(main->profileText(vpn::ProfileFormat::ManualSettings, problem));
    EXPECT_EQ(problem, ClientConfigurator::kTypeServerAddress);

    main->controls.ipAddressServer.setStringValue("vpn.example.org");
    main->createVPN();
    EXPECT_EQ(sandbox.workspace.opened.size(), 1u);
    EXPECT_TRUE(main->profileText(vpn::ProfileFormat::ManualSettings, problem)) << problem;
}

TEST_F(Import, AMailWrappedPasteFromTheClipboardLoadsLikeTheFile)
{
    // Mail-style wrapping: 76-character lines with two leading spaces and CRLF endings, between a
    // greeting and a sign-off.
    const std::string text = encoded(sampleConfiguration(), kID);
    std::string mail = "Hi, your settings:\r\n\r\n";
    for (size_t at = 0; at < text.size(); at += 76)
        mail += "  " + text.substr(at, 76) + "\r\n";
    mail += "\r\nBest regards\r\n";
    sandbox.pasteboard.setString(mail, false);
    main->loadFromClipboard();
    EXPECT_TRUE(sandbox.alerts.errors.empty());
    EXPECT_EQ(users(), (std::vector<std::string>{"anna/pw-a", "marek/pw-m"}));

    // An empty clipboard holds no configuration.
    sandbox.pasteboard.hasText = false;
    main->loadFromClipboard();
    EXPECT_EQ(sandbox.alerts.errors,
              (std::vector<std::string>{std::string(ClientConfigurator::kNoConfiguration) + "\n" +
                                        ClientConfigurator::kConfigurationLooks}));
}

TEST_F(Import, FromAFileOrNothingWhenTheDialogIsCancelled)
{
    const fs::path file = sandbox.data.path() / "Tarnwick.txt";
    testsupport::writeFile(file, encoded(sampleConfiguration(), kID));
    // No openAnswer set stands for a cancelled dialog: nothing loads and no alert appears.
    main->loadFromFile();
    EXPECT_TRUE(users().empty());
    EXPECT_TRUE(sandbox.alerts.errors.empty());

    sandbox.panels.openAnswer = file.string();
    main->loadFromFile();
    EXPECT_EQ(users().size(), 2u);

    // A file that cannot be read, or is far too long, holds no configuration.
    for (const auto &[name, content] :
         {std::pair{"missing", std::string()}, {"huge", std::string(20u << 20, 'A')}}) {
        const fs::path bad = sandbox.data.path() / name;
        if (!content.empty())
            testsupport::writeFile(bad, content);
        sandbox.alerts.errors.clear();
        sandbox.panels.openAnswer = bad.string();
        main->loadFromFile();
        ASSERT_EQ(sandbox.alerts.errors.size(), 1u) << name;
        EXPECT_TRUE(sandbox.alerts.errors[0].starts_with(ClientConfigurator::kNoConfiguration))
            << name;
        EXPECT_EQ(users().size(), 2u) << name;
    }
}

} // namespace

// The real configurator window, offscreen, bound to a configurator on a sandbox
// system root: widgets and holders must follow each other both ways.
#include "ConfiguratorSandbox.h"
#include "MnemonicCheck.h"
#include "ServerWindow.h"
#include "StatusMenu.h"
#include "TarnwickApplication.h"
#include "ui_ServerWindow.h"

#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;

namespace {

// Each test gets a configurator made by the sandbox, a status menu and application bound to it,
// and a started application whose server window is in place. Tests reach widgets through ui() and
// holders through main->controls.
class ConfiguratorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The configurator is owned by the sandbox; main only points into it. Declaring the
        // sandbox first makes it the last member destroyed, after everything bound to it.
        main = &sandbox.make();
        // The status menu and the application take the same configurator, so actions from either
        // reach one set of holders.
        statusMenu = std::make_unique<tarnwick::StatusMenu>(*main);
        application = std::make_unique<tarnwick::TarnwickApplication>(*main);
        // The window is read only after start(). If it is still null, ASSERT_NE fails SetUp and
        // the test body does not run.
        application->start();
        window = application->serverWindow();
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override
    {
        // Widgets go before the holders they are bound to.
        application.reset();
        // The status menu goes after the application; both go before the sandbox member destroys
        // the configurator they reference.
        statusMenu.reset();
    }

    // There is no null check here; ui() relies on SetUp having asserted the window exists.
    Ui::ServerWindow &ui() { return window->ui(); }

    ConfiguratorSandbox sandbox;
    tarnwick::ServerConfigurator *main = nullptr;
    std::unique_ptr<tarnwick::StatusMenu> statusMenu;
    std::unique_ptr<tarnwick::TarnwickApplication> application;
    // The window is not owned by the fixture; it is taken from the application and used only while
    // the application lives.
    tarnwick::ServerWindow *window = nullptr;
};

// On start-up each length and count field shows 20, the plain secret and ID fields are hidden
// behind their masked twins, and the plain password column is hidden.
TEST_F(ConfiguratorWindow, StartUpShowsTheDefaultsAndMasksTheSecrets)
{
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ui().lengthID->text(), QStringLiteral("20"));
    EXPECT_EQ(ui().countUsersCreate->text(), QStringLiteral("20"));
    EXPECT_EQ(ui().lengthPassword->text(), QStringLiteral("20"));
    EXPECT_EQ(ui().lengthGenSharedSecret->text(), QStringLiteral("20"));
    EXPECT_TRUE(ui().Shared_Secret->isHidden());
    EXPECT_FALSE(ui().Shared_SecretSec->isHidden());
    EXPECT_TRUE(ui().stringTextID->isHidden());
    EXPECT_FALSE(ui().stringTextSecID->isHidden());
    // Column 1 holds the plain passwords and column 2 the masked ones; showing passwords later
    // swaps which of the two is hidden.
    EXPECT_TRUE(ui().usersTable->isColumnHidden(1));
    EXPECT_FALSE(ui().usersTable->isColumnHidden(2));
    // Both the start and the stop actions are enabled right after start-up.
    EXPECT_TRUE(statusMenu->startAction()->isEnabled());
    EXPECT_TRUE(statusMenu->stopAction()->isEnabled());
}

TEST_F(ConfiguratorWindow, FieldsAndHoldersFollowEachOther)
{
    ui().Start_ip_L2TP->clear();
    // keyClicks types one key at a time with no focus change, so the binding must carry typed text
    // into the holder without an editing-finished event.
    QTest::keyClicks(ui().Start_ip_L2TP, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(main->controls.service(vpn::keys::kL2tpService).firstAddress.stringValue(),
              "10.0.0.2");

    // In the other direction, setting the holder updates the widget at once, without spinning the
    // event loop.
    main->controls.service(vpn::keys::kPptpService).lastAddress.setStringValue("10.0.1.254");
    EXPECT_EQ(ui().End_ip_PPTP->text(), QStringLiteral("10.0.1.254"));

    ui().Enable_L2TP->click();
    // A checked box is state 1 in its holder.
    EXPECT_EQ(main->controls.service(vpn::keys::kL2tpService).enabled.state(), 1);
    main->controls.MPPEKeySize.setState(1);
    EXPECT_TRUE(ui().MPPEKeySize->isChecked());

    QTest::mouseClick(ui().runVpnButtonOff, Qt::LeftButton);
    // Off is segment 1 and On is segment 0, as the next two lines confirm both ways.
    EXPECT_EQ(main->controls.runVpnButton.selectedSegment(), 1);
    main->controls.runVpnButton.setSelectedSegment(0);
    EXPECT_TRUE(ui().runVpnButtonOn->isChecked());

    // Locking the settings reaches the widgets.
    main->controls.service(vpn::keys::kPptpService).firstAddress.setEnabled(false);
    main->controls.btSaveParamStatus.setEnabled(false);
    // The holders' enabled flags are mirrored, not only their values.
    EXPECT_FALSE(ui().Start_ip_PPTP->isEnabled());
    EXPECT_FALSE(ui().btSaveParamStatus->isEnabled());
}

TEST_F(ConfiguratorWindow, SharedSecretFieldsShowOneValue)
{
    // The masked field is the one typed into; the semicolon and quotes must reach the stored value
    // unchanged.
    QTest::keyClicks(ui().Shared_SecretSec, QStringLiteral("s3cret; \"quoted\""));
    EXPECT_EQ(main->sharedSecretValue(), "s3cret; \"quoted\"");
    // While masked, the hidden plain field holds nothing an accessibility client could read.
    EXPECT_TRUE(ui().Shared_Secret->isHidden());
    EXPECT_EQ(ui().Shared_Secret->text(), QString());
    // Ticking Show as the keyboard or assistive technology does (no click) shows it.
    ui().showSharedSecret->setChecked(true);
    // setChecked alone, with no click, must be enough: the window reacts to the toggled state and
    // copies the value into the plain field.
    EXPECT_FALSE(ui().Shared_Secret->isHidden());
    EXPECT_EQ(ui().Shared_Secret->text(), QStringLiteral("s3cret; \"quoted\""));
    // Unticking empties the plain field again, not just hides it.
    ui().showSharedSecret->setChecked(false);
    EXPECT_EQ(ui().Shared_Secret->text(), QString());

    // The generator takes its length from this field, so 32 yields a 32-character secret, and the
    // masked field is refreshed to match.
    ui().lengthGenSharedSecret->setText(QStringLiteral("32"));
    QTest::mouseClick(ui().btGenSharedSecret, Qt::LeftButton);
    EXPECT_EQ(main->sharedSecretValue().size(), 32u);
    EXPECT_EQ(ui().Shared_SecretSec->text().toStdString(), main->sharedSecretValue());
}

TEST_F(ConfiguratorWindow, AccountButtonsEditTheListShownInTheTable)
{
    // Each Add appends a row named User followed by the new row's 1-based position, so the second
    // row is User2.
    QTest::mouseClick(ui().btAddUsers, Qt::LeftButton);
    QTest::mouseClick(ui().btAddUsers, Qt::LeftButton);
    auto *model = ui().usersTable->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("User2"));

    // An edit in the table is an edit of the record.
    model->setData(model->index(0, 0), QStringLiteral("alice"), Qt::EditRole);
    // An EditRole write through the model lands in the record object held by the controller.
    EXPECT_EQ(main->controls.usersTableController.arrangedObjects()[0]->user(), "alice");

    // Creating 3 on top of 2 rows gives 5, and the last new row is User5 even though row 0 was
    // renamed.
    ui().countUsersCreate->setText(QStringLiteral("3"));
    QTest::mouseClick(ui().btCreateUsersCount, Qt::LeftButton);
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->index(4, 0).data().toString(), QStringLiteral("User5"));

    // Removing the selected first row (alice) moves User2 to the top and leaves 4 rows.
    ui().usersTable->selectRow(0);
    QTest::mouseClick(ui().btRemoveUsers, Qt::LeftButton);
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("User2"));

    // The add buttons on the DNS and domain tables insert a default first entry.
    QTest::mouseClick(ui().btAddDnsServer, Qt::LeftButton);
    EXPECT_EQ(ui().dnsServersTable->model()->index(0, 0).data().toString(),
              QStringLiteral("192.168.1.1"));
    QTest::mouseClick(ui().btAddDomain, Qt::LeftButton);
    EXPECT_EQ(ui().domainsTable->model()->index(0, 0).data().toString(),
              QStringLiteral("domain.com"));
}

TEST_F(ConfiguratorWindow, RefusedRightsLeaveThePasswordsMasked)
{
    // While rights are refused, the click on Show is undone: the box stays unchecked and the plain
    // column stays hidden.
    sandbox.privileges.setRefuse(true);
    QTest::mouseClick(ui().showPassword, Qt::LeftButton);
    EXPECT_FALSE(ui().showPassword->isChecked());
    EXPECT_TRUE(ui().usersTable->isColumnHidden(1));

    sandbox.privileges.setRefuse(false);
    // Once rights are granted, the plain column shows, the masked one hides and the first column
    // is widened to 216.
    QTest::mouseClick(ui().showPassword, Qt::LeftButton);
    EXPECT_TRUE(ui().showPassword->isChecked());
    EXPECT_FALSE(ui().usersTable->isColumnHidden(1));
    EXPECT_TRUE(ui().usersTable->isColumnHidden(2));
    EXPECT_EQ(ui().usersTable->columnWidth(0), 216);
}

TEST_F(ConfiguratorWindow, ClosingKeepsTheWindowForTheStatusMenu)
{
    // The text is set without saving; it must survive the close, because closing only hides the
    // window.
    ui().Start_ip_L2TP->setText(QStringLiteral("10.9.9.9"));
    window->close();
    EXPECT_FALSE(window->isVisible());
    // The holder for the window's visibility follows the close.
    EXPECT_FALSE(main->controls.windowConfigurator.isVisible());

    // The status menu's show action brings back the same window object, with the unsaved text
    // still in it.
    statusMenu->showAction()->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(application->serverWindow(), window);
    EXPECT_EQ(ui().Start_ip_L2TP->text(), QStringLiteral("10.9.9.9"));
}

TEST_F(ConfiguratorWindow, EveryControlHasANameAPersonUnderstands)
{
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // Only line edits, buttons and table views count as controls.
        const bool control = qobject_cast<QLineEdit *>(widget) ||
                             qobject_cast<QAbstractButton *>(widget) ||
                             qobject_cast<QTableView *>(widget);
        // Unnamed widgets are inner parts of others (a table's corner button).
        if (!control || widget->objectName().isEmpty())
            continue;
        // The accessible name is tried first and a button's text is the fallback, so line edits
        // and tables must carry an accessible name.
        QString name = widget->accessibleName();
        if (name.isEmpty()) {
            if (auto *button = qobject_cast<QAbstractButton *>(widget))
                name = button->text();
        }
        EXPECT_FALSE(name.isEmpty()) << widget->objectName().toStdString();
    }
}

TEST_F(ConfiguratorWindow, EveryFieldAndDistinctActionHasItsOwnAltLetter)
{
    // Every service's group is there: the check covers the groups made at run time too.
    for (const char *name : {"l2tpGroup", "pptpGroup", "ipsecGroup", "ikev2Group"})
        EXPECT_NE(window->findChild<QGroupBox *>(QString::fromLatin1(name)), nullptr) << name;
    // Each problem string is reported as its own failure, so every missing or clashing letter
    // shows in one run.
    for (const auto &problem :
         testsupport::mnemonicProblems(window, testsupport::MnemonicRule::DistinctActions))
        ADD_FAILURE() << problem;
    // Out of letters, help answers the desktop's help key.
    EXPECT_EQ(ui().btHelp->shortcut(), QKeySequence(QKeySequence::HelpContents));
    // The shared-secret caption's buddy is the masked field, so its Alt letter moves focus to the
    // field the user types into.
    EXPECT_EQ(ui().sharedSecretLabel->buddy(), ui().Shared_SecretSec);
}

// The rule itself, on small windows that break it one way each.
TEST(MnemonicRule, FindsWhatAKeyboardUserWouldMiss)
{
    // Each case holds a description, a builder that fills an empty window, and whether the rule
    // should find no problems.
    struct Case
    {
        const char *what;
        std::function<void(QWidget &)> build;
        bool fine;
    };
    // The button is parented to the window so it is deleted with it. An empty name leaves the text
    // as its only name.
    const auto button = [](QWidget &window, const QString &text, const QString &name = {}) {
        auto *made = new QPushButton(text, &window);
        made->setAccessibleName(name);
        return made;
    };
    // The label is buddied to the edit, so the caption's Alt letter targets the edit.
    const auto field = [](QWidget &window, const QString &caption, const QString &name) {
        auto *label = new QLabel(caption, &window);
        auto *edit = new QLineEdit(&window);
        edit->setAccessibleName(name);
        label->setBuddy(edit);
    };
    const std::vector<Case> cases{
        {"distinct letters",
         [&](QWidget &w) {
             button(w, "&Save");
             field(w, "&Name:", "Name");
         },
         true},
        {"a letter twice",
         [&](QWidget &w) {
             // Save and Server both take S, so the two letters clash.
             button(w, "&Save");
             field(w, "&Server:", "Server");
         },
         false},
        {"an action without a letter", [&](QWidget &w) { button(w, "Save"); }, false},
        {"help on its own key",
         [&](QWidget &w) { button(w, "Help")->setShortcut(QKeySequence::HelpContents); }, true},
        {"a caption without a letter", [&](QWidget &w) { field(w, "Name:", "Name"); }, false},
        {"a caption that leads nowhere", [&](QWidget &w) { new QLabel("Name:", &w); }, false},
        {"repeated buttons that name their fields",
         [&](QWidget &w) {
             // Identical visible texts are accepted when the accessible names tell the buttons
             // apart.
             button(w, "Copy", "Copy the name");
             button(w, "Copy…", "Copy the ID");
         },
         true},
        {"repeated buttons that do not",
         [&](QWidget &w) {
             button(w, "Copy");
             button(w, "Copy");
         },
         false},
        {"a symbol that names its field", [&](QWidget &w) { button(w, "+", "Add a server"); },
         true},
        {"repeated captions of named fields",
         [&](QWidget &w) {
             // Repeated captions are accepted when the edits' accessible names differ.
             field(w, "First:", "First L2TP");
             field(w, "First:", "First PPTP");
         },
         true},
        {"an unlettered checkable group",
         [&](QWidget &w) { (new QGroupBox("Mail", &w))->setCheckable(true); }, false},
        {"one letter on two pages",
         [&](QWidget &w) {
             auto *tabs = new QTabWidget(&w);
             // The same letter on different tab pages does not clash, as in the case named one
             // letter on two pages.
             tabs->addTab(new QPushButton("&Save"), "One");
             tabs->addTab(new QPushButton("&Send"), "Two");
         },
         true},
        {"one letter on a page and beside the pages",
         [&](QWidget &w) {
             auto *tabs = new QTabWidget(&w);
             tabs->addTab(new QPushButton("&Save"), "One");
             // A button beside the tabs clashes with a letter on a page, as in the case named one
             // letter on a page and beside the pages.
             button(w, "&Send");
         },
         false},
    };
    // Each case gets a fresh window on the stack, and its children are deleted with it at the end
    // of each pass.
    for (const Case &c : cases) {
        QWidget window;
        c.build(window);
        const auto problems =
            testsupport::mnemonicProblems(&window, testsupport::MnemonicRule::DistinctActions);
        // A mismatch names the case and, when there are problems, the first one found.
        EXPECT_EQ(problems.empty(), c.fine)
            << c.what << (problems.empty() ? std::string() : ": " + problems.front());
    }
}

} // namespace

namespace {

/// The window on a sandbox seeded with a realistic installed server, as the demo
/// command makes it.
class WindowEndToEnd : public ::testing::Test
{
protected:
    // The seed files come from the SUITE_SOURCE_DIR source tree and are placed in the sandbox
    // before any configurator reads them.
    void SetUp() override
    {
        const fs::path seed = fs::path(std::getenv("SUITE_SOURCE_DIR")) / "scripts/sandbox-seed";
        sandbox.install(tarnwick::ServerConfigurator::kRemoteAccessFile,
                        testsupport::readFile(seed / "com.apple.RemoteAccessServers.plist"));
        sandbox.install(tarnwick::ServerConfigurator::kUsersFile,
                        testsupport::readFile(seed / "users.plist"));
        sandbox.install(tarnwick::ServerConfigurator::kChapSecretsFile,
                        testsupport::readFile(seed / "chap-secrets"));
        sandbox.install(tarnwick::ServerConfigurator::kHostconfigFile,
                        testsupport::readFile(seed / "hostconfig"));
        {
            // A separate configurator stores the shared secret and is destroyed at the end of this
            // block, before the window's configurator is made, so the window reads the secret back
            // at start-up.
            tarnwick::ServerConfigurator seeder(sandbox.services());
            seeder.setSharedSecretValue("seeded secret");
            seeder.setSharedSecret();
        }
        main = &sandbox.make();
        statusMenu = std::make_unique<tarnwick::StatusMenu>(*main);
        application = std::make_unique<tarnwick::TarnwickApplication>(*main);
        application->start();
        window = application->serverWindow();
    }

    void TearDown() override
    {
        // The daemon is stopped before the window and menus are destroyed, since a test may leave
        // it running.
        sandbox.stopDaemon();
        application.reset();
        statusMenu.reset();
    }

    bool tickUntil(const char *title)
    {
        // Between ticks the waiter spins the Qt event loop for 100 ms, and the sandbox's result
        // for the title is returned.
        return sandbox.tickUntil(title, [] { QTest::qWait(100); });
    }

    Ui::ServerWindow &ui() { return window->ui(); }

    ConfiguratorSandbox sandbox;
    tarnwick::ServerConfigurator *main = nullptr;
    std::unique_ptr<tarnwick::StatusMenu> statusMenu;
    std::unique_ptr<tarnwick::TarnwickApplication> application;
    tarnwick::ServerWindow *window = nullptr;
};

// Returns the EditRole text of one column for each row, in row order; an empty model gives an
// empty list.
QStringList columnTexts(QTableView *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts << table->model()->index(row, column).data(Qt::EditRole).toString();
    return texts;
}

TEST_F(WindowEndToEnd, StartUpFillsTheWindowSaveInstallsAndOnOffDriveTheDaemon)
{
    // Filled from the installed files.
    EXPECT_TRUE(ui().Enable_L2TP->isChecked());
    EXPECT_FALSE(ui().Enable_PPTP->isChecked());
    EXPECT_EQ(ui().Start_ip_L2TP->text(), QStringLiteral("10.8.0.10"));
    EXPECT_EQ(ui().End_ip_PPTP->text(), QStringLiteral("10.8.1.60"));
    EXPECT_TRUE(ui().MPPEKeySize->isChecked());
    EXPECT_TRUE(ui().StartVPNatStart->isChecked());
    EXPECT_EQ(columnTexts(ui().dnsServersTable, 0),
              (QStringList{QStringLiteral("192.0.2.53"), QStringLiteral("198.51.100.53")}));
    EXPECT_EQ(columnTexts(ui().domainsTable, 0), QStringList{QStringLiteral("office.example.org")});
    EXPECT_EQ(columnTexts(ui().usersTable, 0),
              (QStringList{QStringLiteral("anna"), QStringLiteral("marek"),
                           QStringLiteral("office-laptop")}));
    // The masked field shows the secret stored in SetUp.
    EXPECT_EQ(ui().Shared_SecretSec->text(), QStringLiteral("seeded secret"));

    // Edit, save: the files follow.
    ui().Enable_PPTP->click();
    ui().End_ip_L2TP->setText(QStringLiteral("10.8.0.99"));
    ui().StartVPNatStart->click();
    ui().usersTable->selectRow(0);
    QTest::mouseClick(ui().btRemoveUsers, Qt::LeftButton);
    // The steps before this click tick PPTP, change the L2TP end, untick start-at-boot and drop
    // the first account.
    QTest::mouseClick(ui().btSaveParamStatus, Qt::LeftButton);
    EXPECT_TRUE(sandbox.alerts.errors.empty());
    const std::string settings =
        testsupport::readFile(sandbox.system(tarnwick::ServerConfigurator::kRemoteAccessFile));
    // The settings now hold the new L2TP end and the PPTP service.
    EXPECT_NE(settings.find("<string>10.8.0.99</string>"), std::string::npos);
    EXPECT_NE(settings.find("<string>com.apple.ppp.pptp</string>"), std::string::npos);
    // The secrets file lists the two remaining accounts in table order.
    EXPECT_EQ(testsupport::readFile(sandbox.system(tarnwick::ServerConfigurator::kChapSecretsFile)),
              "\"marek\" * \"Pz8cVn1QyR5tGb6Jw2Ke\" * \n"
              "\"office-laptop\" * \"Hx3Lf7Ds9Wq2Mb5Nc8Tr\" * \n");
    // Start-at-boot was unticked, so the host configuration line is absent.
    EXPECT_EQ(testsupport::readFile(sandbox.system(tarnwick::ServerConfigurator::kHostconfigFile))
                  .find("VPNSERVER=-YES-"),
              std::string::npos);

    // ON starts the daemon; the tick shows it and locks the settings.
    ASSERT_TRUE(tickUntil("VPN OFF"));
    // After the tick reports ON, the settings and save are locked, while adding accounts stays
    // enabled.
    QTest::mouseClick(ui().runVpnButtonOn, Qt::LeftButton);
    ASSERT_TRUE(tickUntil("VPN ON"));
    EXPECT_TRUE(ui().runVpnButtonOn->isChecked());
    EXPECT_FALSE(ui().Start_ip_L2TP->isEnabled());
    EXPECT_FALSE(ui().btSaveParamStatus->isEnabled());
    EXPECT_TRUE(ui().btAddUsers->isEnabled());

    // OFF stops it and unlocks them.
    QTest::mouseClick(ui().runVpnButtonOff, Qt::LeftButton);
    // Clicking Off stops the daemon, and once the tick reports OFF the settings and save are
    // enabled again.
    ASSERT_TRUE(tickUntil("VPN OFF"));
    EXPECT_TRUE(ui().Start_ip_L2TP->isEnabled());
    EXPECT_TRUE(ui().btSaveParamStatus->isEnabled());
}

} // namespace

namespace {

TEST_F(ConfiguratorWindow, WithoutATrayClosingTheWindowIsLeavingTheProgram)
{
    // The offscreen platform has no tray: a hidden window could never come back.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    // close() returns true, so the close is accepted and the window is gone for good.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

} // namespace

namespace {

TEST_F(ConfiguratorWindow, AnIDSetWithoutTypingIsStoredAndLengthsAreRemembered)
{
    // Assistive technology sets the text at once: no key, no editing-finished.
    ui().stringTextSecID->setText(QStringLiteral("set-by-a-screen-reader"));
    // A length set without typing is stored in the defaults straight away.
    ui().lengthPassword->setText(QStringLiteral("14"));
    EXPECT_EQ(sandbox.defaults.stringForKey("lengthPassword"), "14");
    // The ID reaches this file later, so the loop waits up to 100 times 20 ms for its content to
    // change.
    const fs::path idFile = sandbox.system("/Users/Shared/.vpn/.idvpn");
    const std::string before = testsupport::readFile(idFile);
    for (int i = 0; i < 100 && testsupport::readFile(idFile) == before; ++i)
        QTest::qWait(20);
    // A fresh configurator reads the file back, which shows the ID reached disk and not only the
    // window.
    tarnwick::ServerConfigurator again(sandbox.services());
    again.readIDVpnFromFile();
    EXPECT_EQ(again.stringValueID(), "set-by-a-screen-reader");
}

} // namespace

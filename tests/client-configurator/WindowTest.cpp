// The real client configurator window, offscreen, bound to a configurator on a
// temporary data folder: widgets and holders follow each other both ways, and no
// hidden widget holds a secret in clear.
#include "ClientSandbox.h"
#include "ClientWindow.h"
#include "MnemonicCheck.h"
#include "PelloryApplication.h"
#include "ui_ClientWindow.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The ID typed into the masked ID field before each import.
constexpr const char *kID = "Pz8cVn1QyR5tGb6Jw2Ke";

// Fixture with the real window: a configurator on the sandbox's services, an application wrapped
// around it, and the window that starting the application creates.
class ClientWindowTest : public ::testing::Test
{
protected:
    // The application takes a reference to *main, so main must be built first. start() creates and
    // shows the window, asserted non-null so that the tests may use window.
    void SetUp() override
    {
        main = std::make_unique<pellory::ClientConfigurator>(sandbox.services());
        application = std::make_unique<pellory::PelloryApplication>(*main);
        application->start();
        window = application->clientWindow();
        ASSERT_NE(window, nullptr);
    }

    // Runs before any member is destroyed, so the application and window go while main and sandbox
    // still exist.
    void TearDown() override { application.reset(); } // widgets go before their holders

    // The generated form, whose members are the widgets under their object names.
    Ui::ClientWindow &ui() { return window->ui(); }

    // Imports as a person would: clears the masked ID field, types the ID key by key, puts the
    // encoded sample on the fake pasteboard and clicks load. An ASSERT in this void helper returns
    // only from the helper, so the caller carries on after a failure.
    void importSample()
    {
        ui().stringTextSecID->clear();
        QTest::keyClicks(ui().stringTextSecID, QString::fromLatin1(kID));
        sandbox.pasteboard.setString(encoded(sampleConfiguration(), kID), false);
        ui().btLoadFromClipboard->click();
        ASSERT_TRUE(sandbox.alerts.errors.empty());
    }

    ClientSandbox sandbox;
    std::unique_ptr<pellory::ClientConfigurator> main;
    std::unique_ptr<pellory::PelloryApplication> application;
    pellory::ClientWindow *window = nullptr;
};

TEST_F(ClientWindowTest, StartsWithEverySecretMaskedAndEveryControlNamed)
{
    EXPECT_TRUE(window->isVisible());
    for (QLineEdit *plain : {ui().stringTextID, ui().Shared_Secret, ui().userPassword})
        EXPECT_TRUE(plain->isHidden()) << plain->objectName().toStdString();
    for (QLineEdit *masked : {ui().stringTextSecID, ui().Shared_SecretSec, ui().userPasswordSec}) {
        EXPECT_FALSE(masked->isHidden()) << masked->objectName().toStdString();
        EXPECT_EQ(masked->echoMode(), QLineEdit::Password);
    }
    // Column 1 is the plain password column, hidden while passwords are masked; the masked
    // passwords are in column 2.
    EXPECT_TRUE(ui().usersTable->isColumnHidden(1));
    // Every control a person can operate has a name for assistive tools.
    for (QWidget *control : window->findChildren<QWidget *>()) {
        // Qt's own parts of a table (its corner button) are named by Qt.
        if (control->objectName().startsWith(QStringLiteral("qt_")) ||
            qobject_cast<QTableView *>(control->parentWidget()))
            continue;
        // Only buttons, line edits and table views need an accessible name.
        if (qobject_cast<QAbstractButton *>(control) || qobject_cast<QLineEdit *>(control) ||
            qobject_cast<QTableView *>(control)) {
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << control->objectName().toStdString();
        }
    }
}

TEST_F(ClientWindowTest, EveryFieldAndDistinctActionHasItsOwnAltLetter)
{
    // mnemonicProblems yields one text per clash under the DistinctActions rule. Each becomes a
    // non-fatal failure, so every clash is reported in one run.
    for (const auto &problem :
         testsupport::mnemonicProblems(window, testsupport::MnemonicRule::DistinctActions))
        ADD_FAILURE() << problem;
    // The lists' captions lead into the lists.
    EXPECT_EQ(ui().dnsLabel->buddy(), ui().dnsServersTable);
    EXPECT_EQ(ui().domainLabel->buddy(), ui().domainsTable);
}

TEST_F(ClientWindowTest, AnImportShowsTheDataAndHiddenFieldsStayEmpty)
{
    importSample();
    EXPECT_EQ(ui().ipAddressServer->text(), QStringLiteral("203.0.113.7"));
    EXPECT_TRUE(ui().Enable_L2TP->isChecked());
    EXPECT_FALSE(ui().Enable_PPTP->isChecked());
    EXPECT_TRUE(ui().MPPEKeySize->isChecked());
    EXPECT_EQ(ui().usersTable->model()->rowCount(), 2);
    EXPECT_EQ(ui().dnsServersTable->model()->rowCount(), 2);
    EXPECT_EQ(ui().domainsTable->model()->index(0, 0).data().toString(),
              QStringLiteral("corp.example"));
    // After the import the first account fills the account fields, its password only in the masked
    // field.
    EXPECT_EQ(ui().userName->text(), QStringLiteral("anna"));
    EXPECT_EQ(ui().userPasswordSec->text(), QStringLiteral("pw-a"));
    EXPECT_EQ(ui().Shared_SecretSec->text(), QStringLiteral("the shared secret"));

    // While masked, no hidden widget or hidden column holds a secret in clear.
    EXPECT_EQ(ui().Shared_Secret->text(), QString());
    EXPECT_EQ(ui().userPassword->text(), QString());
    EXPECT_EQ(ui().stringTextID->text(), QString());
    // While masked, the plain column returns no data at all, and the masked column gives assistive
    // tools the word hidden instead of the password.
    EXPECT_FALSE(ui().usersTable->model()->index(0, 1).data().isValid());
    EXPECT_EQ(ui().usersTable->model()->index(0, 2).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("hidden"));

    // Saves a picture of the window to the working directory; the test checks nothing about it.
    window->grab().save(QStringLiteral("pellory-window.png"), "PNG");
}

TEST_F(ClientWindowTest, ShowBoxesActOnTheirValueChangeHoweverItCame)
{
    importSample();
    // setChecked, as keyboard and assistive tools do: no click.
    ui().showSharedSecret->setChecked(true);
    EXPECT_FALSE(ui().Shared_Secret->isHidden());
    EXPECT_TRUE(ui().Shared_SecretSec->isHidden());
    EXPECT_EQ(ui().Shared_Secret->text(), QStringLiteral("the shared secret"));
    ui().showSharedSecret->setChecked(false);
    // Hiding again empties the plain field, so the secret is in clear only while it is shown.
    EXPECT_EQ(ui().Shared_Secret->text(), QString());

    ui().showUserPassword->setChecked(true);
    EXPECT_EQ(ui().userPassword->text(), QStringLiteral("pw-a"));
    // Showing passwords unhides column 1, whose cells now carry each account's password, pw-m for
    // row 1.
    ui().showPassword->setChecked(true);
    EXPECT_FALSE(ui().usersTable->isColumnHidden(1));
    EXPECT_EQ(ui().usersTable->model()->index(1, 1).data().toString(), QStringLiteral("pw-m"));

    ui().showID->setChecked(true);
    EXPECT_EQ(ui().stringTextID->text(), QString::fromLatin1(kID));
    // Only showID reaches the defaults, as the state tests also require.
    EXPECT_TRUE(sandbox.defaults.boolForKey("showID"));

    // A masked cell is edited in a password field.
    const QModelIndex cell = ui().usersTable->model()->index(0, 2);
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(
        ui().usersTable->itemDelegateForIndex(cell)->createEditor(window, option, cell));
    auto *edit = qobject_cast<QLineEdit *>(editor.get());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
}

TEST_F(ClientWindowTest, SelectingAnAccountFillsTheAccountFields)
{
    importSample();
    // Selecting row 1 in the view moves the controller's selection, which refills the account
    // fields.
    ui().usersTable->selectRow(1);
    EXPECT_EQ(ui().userName->text(), QStringLiteral("marek"));
    EXPECT_EQ(ui().userPasswordSec->text(), QStringLiteral("pw-m"));
    // Editing the field writes back to the model, row 1, user column 0.
    ui().userName->setText(QStringLiteral("marek.n"));
    EXPECT_EQ(ui().usersTable->model()->index(1, 0).data().toString(), QStringLiteral("marek.n"));
}

TEST_F(ClientWindowTest, TheTypedIDIsSavedAndClosingSavesItToo)
{
    importSample();
    // Typing the ID already saved it, so a configurator started again on the same folders reads it
    // back.
    EXPECT_EQ(sandbox.start().stringValueID(), kID); // saved as it was typed
    // Set without typing; window->close() must then save it, as the last-window-closed hook does
    // in the state tests.
    main->setStringValueID("set, then the window closes");
    window->close();
    EXPECT_EQ(sandbox.start().stringValueID(), "set, then the window closes");
}

TEST_F(ClientWindowTest, ShowingTheWindowAgainReusesIt)
{
    // The window must come to the front once more through the configurator, and the same window
    // object must be reused.
    const int requests = main->controls.windowConfigurator.frontRequests();
    application->showWindow();
    EXPECT_EQ(application->clientWindow(), window);
    EXPECT_EQ(main->controls.windowConfigurator.frontRequests(), requests + 1);
}

} // namespace

namespace {

TEST_F(ClientWindowTest, EachCreateConnectionChoiceWritesItsFormat)
{
    importSample();
    const std::pair<QPushButton *, std::string> choices[]{
        {ui().btProfileMobileConfig, "anna-203.0.113.7.mobileconfig"},
        {ui().btProfilePowerShell, "anna-203.0.113.7.ps1"},
        {ui().btProfileText, "anna-203.0.113.7.txt"},
        // No NetworkManager was handed to this window: the keyfile is saved.
        {ui().btProfileNetworkManager, "anna-203.0.113.7.nmconnection"},
    };
    // Before each click the fake panel is given its own path, so each format lands in a separate
    // file.
    for (const auto &[button, name] : choices) {
        EXPECT_FALSE(button->accessibleName().isEmpty());
        const fs::path path = sandbox.data.path() / name;
        sandbox.panels.saveAnswer = path.string();
        button->click();
        EXPECT_EQ(sandbox.panels.proposedNames.back(), name);
        EXPECT_TRUE(fs::exists(path)) << name;
    }
    EXPECT_TRUE(sandbox.alerts.errors.empty());
    // One success alert per format, four in all.
    EXPECT_EQ(sandbox.alerts.successes.size(), 4u);
}

TEST_F(ClientWindowTest, TheServiceChoiceActsOnItsChangeAndNamesWhatTheServerRuns)
{
    importSample();
    QComboBox *service = ui().profileService;
    EXPECT_FALSE(service->accessibleName().isEmpty());
    EXPECT_FALSE(ui().btProfileSswan->accessibleName().isEmpty());
    // An empty profileKind stands for the automatic entry, which sits at index 0.
    EXPECT_FALSE(main->profileKind) << "the best the server runs, until one is chosen";
    // By keyboard: the first service after the automatic choice is IKEv2.
    service->setFocus();
    // One step down from the automatic entry selects IKEv2. The kind follows the box's value
    // change, not a click.
    QTest::keyClick(service, Qt::Key_Down);
    EXPECT_EQ(main->profileKind, vpn::ConnectionKind::Ikev2);
    // The server offers only L2TP, so an IKEv2 profile is refused with one error saying what it
    // does offer, before any save location is asked for.
    ui().btProfileSswan->click();
    ASSERT_EQ(sandbox.alerts.errors.size(), 1u);
    EXPECT_NE(sandbox.alerts.errors[0].find("does not run IKEv2; it offers L2TP."),
              std::string::npos)
        << sandbox.alerts.errors[0];
    EXPECT_TRUE(sandbox.panels.proposedNames.empty()) << "no place is asked for";

    // Choosing by text keeps the check independent of the list's order. L2TP matches what the
    // server runs, so the text profile is written.
    service->setCurrentIndex(service->findText(QStringLiteral("L2TP")));
    EXPECT_EQ(main->profileKind, vpn::ConnectionKind::L2tp);
    const fs::path path = sandbox.data.path() / "anna.txt";
    sandbox.panels.saveAnswer = path.string();
    ui().btProfileText->click();
    EXPECT_TRUE(fs::exists(path));
    // Back at index 0 the automatic choice returns and profileKind is empty again.
    service->setCurrentIndex(0);
    EXPECT_FALSE(main->profileKind);
}

} // namespace

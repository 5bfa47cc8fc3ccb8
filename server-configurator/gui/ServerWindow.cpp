/*
 * Builds the Qt form for the server configurator, ties each widget to its holder in the
 * configurator's controls, and connects widget signals to the configurator's methods. The
 * constructor needs its order: setupUi creates the widgets, then bindControls binds them and adds
 * the server name row and any protocol groups the form lacks, then connectActions wires signals,
 * including to widgets that bindControls added. The configurator is held by reference and captured
 * by reference in every connected lambda, so it must outlive the window. Closing the window hides
 * it when a system tray exists and ends the program when none does.
 */
#include "ServerWindow.h"

#include "HolderBinding.h"
#include "ServerConfigurator.h"
#include "ui_ServerWindow.h"

#include "VpnProtocol.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QTimer>

namespace tarnwick {

using namespace vpn::binding;

// m_ui is owned by the window, while m_main is only referenced and must stay alive as long as the
// window does.
ServerWindow::ServerWindow(ServerConfigurator &main, QWidget *parent)
    : QWidget(parent), m_main(main), m_ui(std::make_unique<Ui::ServerWindow>())
{
    m_ui->setupUi(this);
    // The window has more controls than Alt has letters: help takes the desktop's own key.
    m_ui->btHelp->setShortcut(QKeySequence::HelpContents);
    // The tooltip quotes the shortcut in the platform's own notation, so it names whatever key the
    // desktop maps to help.
    m_ui->btHelp->setToolTip(tr("Open the help page (%1)")
                                 .arg(m_ui->btHelp->shortcut().toString(QKeySequence::NativeText)));
    // Binding must come before connecting: connectActions looks up the server name field that
    // bindControls creates, and findChild would return null without it.
    bindControls();
    connectActions();
}

ServerWindow::~ServerWindow() = default;

void ServerWindow::closeEvent(QCloseEvent *event)
{
    // With a tray, closing hides the window and the program goes on there. Without
    // one nothing would bring the window back: closing ends the program.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        hide();
        // Ignoring the event keeps the widget and its bindings alive after it is hidden.
        event->ignore();
        return;
    }
    event->accept();
    // This ends the application's event loop with status 0.
    QCoreApplication::exit(0);
}

void ServerWindow::bindControls()
{
    auto &o = m_main.controls;
    auto &ui = *m_ui;

    bindWindow(o.windowConfigurator, this);
    bindSegmentedControl(o.runVpnButton, ui.runVpnButtonOn, ui.runVpnButtonOff);
    bindCheckBox(o.StartVPNatStart, ui.StartVPNatStart);
    bindButton(o.btSaveParamStatus, ui.btSaveParamStatus);
    bindButton(o.btLoadParamStatus, ui.btLoadParamStatus);
    bindButton(o.btLoadFromFile, ui.btLoadFromFile);

    bindServiceControls();
    // The server name field is not part of the form; it is created here and inserted at the top of
    // the left column.
    bindTextField(o.serverName, addServerNameField());
    // The plain fields hold the secret only while they are shown.
    bindRevealedTextField(o.Shared_Secret, ui.Shared_Secret);
    bindTextField(o.Shared_SecretSec, ui.Shared_SecretSec);
    bindCheckBox(o.showSharedSecret, ui.showSharedSecret);
    bindTextField(o.lengthGenSharedSecret, ui.lengthGenSharedSecret);

    bindCheckBox(o.MPPEKeySize, ui.MPPEKeySize);

    bindTable(o.dnsServersTableController, ui.dnsServersTable,
              {{tr("DNS server"), "dnsServer", false, nullptr}});
    bindTable(o.domainsTableController, ui.domainsTable,
              {{tr("Domain"), "domain", false, nullptr}});
    // The password is bound twice, the second time with the flag set, and each column has its own
    // holder in controls.
    bindTable(o.usersTableController, ui.usersTable,
              {{tr("User"), "user", false, &o.tableColumnUser},
               {tr("Password"), "password", false, &o.tableColumnPasswordText},
               {tr("Password"), "password", true, &o.tableColumnPasswordSecText}});

    bindCheckBox(o.showPassword, ui.showPassword);
    bindTextField(o.countUsersCreate, ui.countUsersCreate);
    bindTextField(o.lengthPassword, ui.lengthPassword);

    bindRevealedTextField(o.stringTextID, ui.stringTextID);
    bindTextField(o.stringTextSecID, ui.stringTextSecID);
    bindCheckBox(o.showID, ui.showID);
    bindTextField(o.lengthID, ui.lengthID);

    bindLabel(o.readProblem, ui.readProblem);
    bindLabel(o.serverState, ui.serverState);
    bindButton(o.btGenSharedSecret, ui.btGenSharedSecret);
    bindButton(o.btAddDnsServer, ui.btAddDnsServer);
    bindButton(o.btRemoveDnsServer, ui.btRemoveDnsServer);
    bindButton(o.btAddDomain, ui.btAddDomain);
    bindButton(o.btRemoveDomain, ui.btRemoveDomain);
    bindLabel(o.showIpPublicAddress, ui.showIpPublicAddress);
    bindLabel(o.showIpLocalAddress, ui.showIpLocalAddress);
    bindTextField(o.countUsersAutoConfig, ui.countUsersAutoConfig);
    bindButton(o.btAutoConfig, ui.btAutoConfig);
    bindLabel(o.autoConfigNotice, ui.autoConfigNotice);
}

// The name clients dial, above the services that need it.
QLineEdit *ServerWindow::addServerNameField()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    // Zero margins keep the row's edges in line with the form's other widgets in the column.
    layout->setContentsMargins(0, 0, 0, 0);
    // The ampersand together with setBuddy lets the mnemonic move focus to the field.
    auto *caption = new QLabel(tr("Server &name:"), row);
    auto *field = new QLineEdit(row);
    // connectActions finds the field by this object name, so the two must stay identical.
    field->setObjectName(QStringLiteral("serverName"));
    field->setAccessibleName(tr("Server name"));
    field->setPlaceholderText(tr("vpn.example.org or the public address"));
    field->setToolTip(tr("The name or address your users' devices dial. IKEv2's certificate "
                         "carries it, and client configurations name it."));
    caption->setBuddy(field);
    layout->addWidget(caption);
    layout->addWidget(field, 1);
    m_ui->leftColumn->insertWidget(0, row);
    return field;
}

// Each protocol's switch and pool. The form lays out the groups of the protocols it
// knows (Enable_LABEL, Start_ip_LABEL, End_ip_LABEL); a protocol it does not know
// gets a group of its own below them, so a new protocol needs no change here.
void ServerWindow::bindServiceControls()
{
    for (ServiceControls &service : m_main.controls.services) {
        const QString label = QString::fromUtf8(service.protocol.label());
        // Widgets are found by object names built from the protocol's label; for a label X these
        // are Enable_X, Start_ip_X and End_ip_X.
        auto *enabled = findChild<QCheckBox *>(QStringLiteral("Enable_") + label);
        auto *first = findChild<QLineEdit *>(QStringLiteral("Start_ip_") + label);
        auto *last = findChild<QLineEdit *>(QStringLiteral("End_ip_") + label);
        // If any one of the three is missing, a whole new group is created and the widgets that
        // were found are not used.
        if (!enabled || !first || !last)
            std::tie(enabled, first, last) = addServiceGroup(service.protocol);
        bindCheckBox(service.enabled, enabled);
        bindTextField(service.firstAddress, first);
        bindTextField(service.lastAddress, last);
        // Below the group's rows, in the group the switch sits in.
        if (auto *layout = qobject_cast<QGridLayout *>(enabled->parentWidget()->layout())) {
            auto *caution = new QLabel(enabled->parentWidget());
            caution->setWordWrap(true);
            caution->setStyleSheet(QStringLiteral("color: #a04000;"));
            layout->addWidget(caution, layout->rowCount(), 0, 1, layout->columnCount());
            bindLabel(service.caution, caution);
        }
    }
}

std::tuple<QCheckBox *, QLineEdit *, QLineEdit *>
ServerWindow::addServiceGroup(const vpn::VpnProtocol &protocol)
{
    const QString title = QString::fromUtf8(protocol.title());
    const QString label = QString::fromUtf8(protocol.label());
    auto *group = new QGroupBox(title, this);
    // The group's object name is the lowercased label followed by Group, so a label XY gives
    // xyGroup.
    group->setObjectName(label.toLower() + QStringLiteral("Group"));
    auto *layout = new QGridLayout(group);
    auto *enabled = new QCheckBox(tr("Enabled"), group);
    enabled->setAccessibleName(tr("%1 enabled").arg(title));
    layout->addWidget(enabled, 0, 0, 1, 2);
    // Each call puts a caption and its field in the given row, with the caption in column 0 and
    // the field in column 1; the caption is the field's buddy for keyboard focus.
    const auto addAddress = [&](int row, const QString &text, const QString &name) {
        auto *caption = new QLabel(text, group);
        auto *field = new QLineEdit(group);
        field->setAccessibleName(name);
        caption->setBuddy(field);
        layout->addWidget(caption, row, 0);
        layout->addWidget(field, row, 1);
        return field;
    };
    QLineEdit *first =
        addAddress(1, tr("First client address:"), tr("First %1 client address").arg(label));
    QLineEdit *last =
        addAddress(2, tr("Last client address:"), tr("Last %1 client address").arg(label));
    // After the groups before it, in the table's order.
    m_ui->leftColumn->insertWidget(m_ui->leftColumn->indexOf(m_ui->pptpGroup) + ++m_addedGroups,
                                   group);
    return {enabled, first, last};
}

void ServerWindow::connectActions()
{
    auto &o = m_main.controls;
    auto &ui = *m_ui;
    auto &main = m_main;

    // Because this window is the context object, every connection is removed when the window is
    // destroyed, so no lambda outlives the window.
    connect(ui.btAddDnsServer, &QPushButton::clicked, this,
            [&o] { o.dnsServersTableController.add(); });
    connect(ui.btRemoveDnsServer, &QPushButton::clicked, this,
            [&o] { o.dnsServersTableController.remove(); });
    connect(ui.btAddDomain, &QPushButton::clicked, this, [&o] { o.domainsTableController.add(); });
    connect(ui.btRemoveDomain, &QPushButton::clicked, this,
            [&o] { o.domainsTableController.remove(); });

    connect(ui.btAddUsers, &QPushButton::clicked, this, [&main] { main.addUsers(); });
    connect(ui.btRemoveUsers, &QPushButton::clicked, this, [&main] { main.removeUsers(); });
    connect(ui.btDeleteAllUsers, &QPushButton::clicked, this, [&main] { main.deleteAllUsers(); });
    connect(ui.btCreateUsersCount, &QPushButton::clicked, this,
            [&main] { main.createUsersCount(); });
    connect(ui.countUsersCreate, &QLineEdit::textChanged, this,
            [&main] { main.changeCreateUsersCount(); });
    connect(ui.lengthPassword, &QLineEdit::textChanged, this,
            [&main] { main.changeLengthPassword(); });
    connect(ui.lengthGenSharedSecret, &QLineEdit::textChanged, this,
            [&main] { main.changeLengthSharedSecret(); });

    // Toggled, not clicked: the keyboard and assistive technology change boxes too.
    // The binding sets boxes quietly, so these run for a person's changes only.
    connect(ui.showPassword, &QCheckBox::toggled, this, [&main] { main.showPassword(); });
    connect(ui.showSharedSecret, &QCheckBox::toggled, this, [&main] { main.showSharedSecret(); });
    connect(ui.btGenSharedSecret, &QPushButton::clicked, this, [&main] { main.GenSharedSecret(); });

    connect(ui.btGenID, &QPushButton::clicked, this, [&main] { main.genID(); });
    connect(ui.btCopyID, &QPushButton::clicked, this, [&main] { main.copyID(); });
    connect(ui.showID, &QCheckBox::toggled, this, [&main] { main.changeShowID(); });
    // The ID is stored once typing pauses, however it was changed (typing, pasting,
    // assistive technology): one write, not one per keystroke.
    auto *storeID = new QTimer(this);
    storeID->setSingleShot(true);
    // Each textChanged restarts the single-shot timer, so the store runs 500 ms after the last
    // change. For example, five characters typed 100 ms apart produce one call 500 ms after the
    // fifth.
    storeID->setInterval(500);
    connect(storeID, &QTimer::timeout, this, [&main] { main.changeStringValueID(); });
    // Both ID fields restart the same timer, so a change in either leads to a single
    // changeStringValueID call.
    connect(ui.stringTextID, &QLineEdit::textChanged, storeID, qOverload<>(&QTimer::start));
    connect(ui.stringTextSecID, &QLineEdit::textChanged, storeID, qOverload<>(&QTimer::start));
    // The server name likewise, once typing pauses.
    auto *storeName = new QTimer(this);
    storeName->setSingleShot(true);
    storeName->setInterval(500);
    connect(storeName, &QTimer::timeout, this, [&main] { main.changeServerName(); });
    // The field created by addServerNameField is looked up by its object name because it has no
    // member in the generated form.
    connect(findChild<QLineEdit *>(QStringLiteral("serverName")), &QLineEdit::textChanged,
            storeName, qOverload<>(&QTimer::start));

    connect(ui.btAutoConfig, &QPushButton::clicked, this, [&main] { main.autoConfig(); });
    connect(ui.btSaveConfigAll, &QPushButton::clicked, this,
            [&main] { main.saveConfigFileForAllUsers(); });
    connect(ui.btSaveConfigSelected, &QPushButton::clicked, this,
            [&main] { main.saveConfigFileForSelectedUser(); });
    connect(ui.btSaveConfigEach, &QPushButton::clicked, this,
            [&main] { main.saveConfigFileForEachUser(); });
    connect(ui.btSendConfigAll, &QPushButton::clicked, this,
            [&main] { main.sendConfigFileForAllUsers(); });
    connect(ui.btSendConfigSelected, &QPushButton::clicked, this,
            [&main] { main.sendConfigFileForSelectedUser(); });
    connect(ui.btLoadFromFile, &QPushButton::clicked, this, [&main] { main.loadFromFile(); });
    connect(ui.btHelp, &QPushButton::clicked, this, [&main] { main.viewHelp(); });

    connect(ui.btLoadParamStatus, &QPushButton::clicked, this, [&main] { main.readParam(); });
    // saveParam reports its own failures in alerts, so its result is not used here.
    connect(ui.btSaveParamStatus, &QPushButton::clicked, this, [&main] { main.saveParam(); });
    connect(ui.btViewLog, &QPushButton::clicked, this, [&main] { main.viewLog(); });
    // The segment's selection has reached the holder by then: the binding connects first.
    connect(ui.runVpnButtonOn, &QPushButton::toggled, this, [&main](bool on) {
        // Selecting one segment turns the other off, and both emit toggled; acting only on the
        // button that turns on makes each switch produce a single call.
        if (on)
            main.btChangeStatusVPN();
    });
    connect(ui.runVpnButtonOff, &QPushButton::toggled, this, [&main](bool on) {
        if (on)
            main.btChangeStatusVPN();
    });
}

} // namespace tarnwick

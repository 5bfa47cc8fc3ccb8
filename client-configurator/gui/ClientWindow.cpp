/*
 * Builds the client window from its generated form, ties each widget to its value holder in the
 * controller's controls, and then routes widget signals to controller actions. The constructor
 * binds before it connects, so a handler that fires always reads holders that are already tied to
 * their widgets. The window keeps only a reference to the controller and the form object it owns.
 * Profile buttons and the service combo box feed createProfile and profileKind. On close, the
 * application quits only when the controller agrees.
 */
#include "ClientWindow.h"

#include "ClientConfigurator.h"
#include "HolderBinding.h"
#include "ui_ClientWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>

namespace pellory {

using namespace vpn::binding;

ClientWindow::ClientWindow(ClientConfigurator &main, QWidget *parent)
    : QWidget(parent), m_main(main), m_ui(std::make_unique<Ui::ClientWindow>())
{
    // This must run first, because bindControls and connectActions read the widget pointers that
    // setupUi fills in.
    m_ui->setupUi(this);
    bindControls();
    connectActions();
}

ClientWindow::~ClientWindow() = default;

void ClientWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // The close is always accepted, and quitting is left to the controller. The application is set
    // not to quit by itself when its last window closes.
    if (m_main.applicationShouldTerminateAfterLastWindowClosed())
        QCoreApplication::quit();
}

void ClientWindow::bindControls()
{
    auto &o = m_main.controls;
    auto &ui = *m_ui;

    bindWindow(o.windowConfigurator, this);
    bindButton(o.btLoadFromFile, ui.btLoadFromFile);

    bindRevealedTextField(o.stringTextID, ui.stringTextID);
    bindTextField(o.stringTextSecID, ui.stringTextSecID);
    bindCheckBox(o.showID, ui.showID);

    bindTextField(o.ipAddressServer, ui.ipAddressServer);
    bindCheckBox(o.Enable_L2TP, ui.Enable_L2TP);
    bindCheckBox(o.Enable_PPTP, ui.Enable_PPTP);
    bindCheckBox(o.MPPEKeySize, ui.MPPEKeySize);
    bindRevealedTextField(o.Shared_Secret, ui.Shared_Secret);
    bindTextField(o.Shared_SecretSec, ui.Shared_SecretSec);
    bindCheckBox(o.showSharedSecret, ui.showSharedSecret);

    bindTextField(o.userName, ui.userName);
    bindRevealedTextField(o.userPassword, ui.userPassword);
    bindTextField(o.userPasswordSec, ui.userPasswordSec);
    bindCheckBox(o.showUserPassword, ui.showUserPassword);
    // The password column is bound twice, once plain and once with the true flag. Each binding has
    // its own column holder, and the two share one header.
    bindTable(o.usersTableController, ui.usersTable,
              {{tr("User"), "user", false, &o.tableColumnUser},
               {tr("Password"), "password", false, &o.tableColumnPasswordText},
               {tr("Password"), "password", true, &o.tableColumnPasswordSecText}});
    bindCheckBox(o.showPassword, ui.showPassword);

    bindTable(o.dnsServersTableController, ui.dnsServersTable,
              {{tr("DNS server"), "dnsServer", false, nullptr}});
    bindTable(o.domainsTableController, ui.domainsTable,
              {{tr("Domain"), "domain", false, nullptr}});
}

void ClientWindow::connectActions()
{
    auto &ui = *m_ui;
    auto &main = m_main;

    // Value controls act on their change, however it came (mouse, keys, assistive
    // tools); the bindings above have updated the holders by then.
    connect(ui.showID, &QCheckBox::toggled, this, [&main] { main.changeShowID(); });
    connect(ui.showPassword, &QCheckBox::toggled, this, [&main] { main.showPassword(); });
    connect(ui.showUserPassword, &QCheckBox::toggled, this, [&main] { main.showUserPassword(); });
    connect(ui.showSharedSecret, &QCheckBox::toggled, this, [&main] { main.showSharedSecret(); });
    // The plain ID field and its twin both emit textChanged. Only the one that is shown passes the
    // change on, so an edit that reaches the hidden twin does not save the ID a second time.
    connect(ui.stringTextID, &QLineEdit::textChanged, this, [&main, &ui] {
        if (!ui.stringTextID->isHidden())
            main.changeStringValueID();
    });
    connect(ui.stringTextSecID, &QLineEdit::textChanged, this, [&main, &ui] {
        if (!ui.stringTextSecID->isHidden())
            main.changeStringValueID();
    });

    connect(ui.btLoadFromFile, &QPushButton::clicked, this, [&main] { main.loadFromFile(); });
    connect(ui.btLoadFromClipboard, &QPushButton::clicked, this,
            [&main] { main.loadFromClipboard(); });
    connect(ui.btHelp, &QPushButton::clicked, this, [&main] { main.viewHelp(); });
    connect(ui.btCreateVPN, &QPushButton::clicked, this, [&main] { main.createVPN(); });
    // One "Create connection" choice per profile format.
    const std::pair<QPushButton *, vpn::ProfileFormat> profiles[]{
        {ui.btProfileMobileConfig, vpn::ProfileFormat::MobileConfig},
        {ui.btProfileNetworkManager, vpn::ProfileFormat::NetworkManager},
        {ui.btProfilePowerShell, vpn::ProfileFormat::PowerShell},
        {ui.btProfileText, vpn::ProfileFormat::ManualSettings},
        {ui.btProfileSswan, vpn::ProfileFormat::Sswan},
    };
    // The profiles' service: the best the server runs unless one is chosen; one it
    // does not run is refused with those it does.
    ui.profileService->addItem(tr("Best the server offers"));
    // The items follow connectionKinds() in order, after the single "best" entry at index 0. Combo
    // index i therefore maps to connectionKinds()[i-1].
    for (const auto &kind : vpn::connectionKinds())
        ui.profileService->addItem(QString::fromUtf8(kind.label));
    connect(ui.profileService, &QComboBox::currentIndexChanged, this, [&main](int index) {
        // For example, index 2 picks connectionKinds()[1].kind. Index 0, or -1 when the box is
        // cleared, sets profileKind back to nullopt so the best offered service is used.
        main.profileKind = index <= 0
                               ? std::nullopt
                               : std::optional(vpn::connectionKinds()[size_t(index - 1)].kind);
    });
    // Each of the five buttons gets its format's title as a tooltip and sends that format to
    // createProfile.
    for (const auto &[button, format] : profiles) {
        button->setToolTip(QString::fromUtf8(vpn::profileFormatInfo(format).title));
        // The format is copied into the lambda with an init-capture, because a structured binding
        // cannot be captured directly before C++20.
        connect(button, &QPushButton::clicked, this,
                [&main, format = format] { main.createProfile(format); });
    }
    connect(ui.btCopyIpAddressServer, &QPushButton::clicked, this,
            [&main] { main.copyIpAddressServer(); });
    connect(ui.btCopyUserName, &QPushButton::clicked, this, [&main] { main.copyUserName(); });
    connect(ui.btCopyUserPassword, &QPushButton::clicked, this,
            [&main] { main.copyUserPassword(); });
    connect(ui.btCopySharedSecret, &QPushButton::clicked, this,
            [&main] { main.copySharedSecret(); });
    connect(ui.btCopyDns, &QPushButton::clicked, this, [&main] { main.copyDns(); });
    connect(ui.btCopyDomain, &QPushButton::clicked, this, [&main] { main.copyDomain(); });
}

} // namespace pellory

/*
 * Binds each widget of the designed settings form to its holder in AgentSettings, so edits reach
 * the controller and its changes show in the widgets. The security combo box is bound by hand,
 * mapping its index to a stored name. Checked text fields report to the controller when their
 * editing ends, so a refused text can be replaced. Closing the window tells the controller. The
 * destructor cuts the line edits' connections and gives back the listener token.
 */
#include "SettingsWindow.h"

#include "AgentSettings.h"
#include "HolderBinding.h"
#include "NamedComboBoxAccessible.h"
#include "ui_SettingsWindow.h"

#include <QCloseEvent>
#include <QLineEdit>

namespace brisken {

namespace {

// A position in this list serves as the combo box index in both directions, so its order must
// match the order of the box's items.
const QStringList kSecurityNames{QStringLiteral("none"), QStringLiteral("starttls"),
                                 QStringLiteral("tls")};

} // namespace

SettingsWindow::SettingsWindow(AgentSettings &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_ui(std::make_unique<Ui::SettingsWindow>())
{
    m_ui->setupUi(this);
    using namespace vpn::binding;
    bindTextField(controller.timeIntervalTextField, m_ui->timeIntervalTextField);
    bindCheckBox(controller.sendEmail, m_ui->sendEmail);
    bindTextField(controller.outEmailAddress, m_ui->outEmailAddress);
    bindTextField(controller.inEmailAddress, m_ui->inEmailAddress);
    bindTextField(controller.smtpServer, m_ui->smtpServer);
    bindTextField(controller.smtpPort, m_ui->smtpPort);
    bindTextField(controller.smtpUser, m_ui->smtpUser);
    bindTextField(controller.smtpPassword, m_ui->smtpPassword);
    bindCheckBox(controller.startAtLogin, m_ui->startAtLogin);
    // Plain text keeps status and problem messages from being read as rich text.
    m_ui->loginStatus->setTextFormat(Qt::PlainText);
    bindLabel(controller.loginStatus, m_ui->loginStatus);
    bindTextField(controller.siteUrl, m_ui->siteUrl);
    m_ui->mailStatus->setTextFormat(Qt::PlainText);
    bindLabel(controller.mailStatus, m_ui->mailStatus);
    m_ui->entryProblem->setTextFormat(Qt::PlainText);
    bindLabel(controller.entryProblem, m_ui->entryProblem);
    // Marks the box so that a screen reader hears its accessible name rather than the chosen
    // value.
    NamedComboBoxAccessible::useFor(m_ui->smtpSecurity);
    bindWindow(controller.window, this);

    // The security choice is a text holder ("none", "starttls", "tls"). An unknown
    // stored value selects nothing (the status line says why) rather than "none".
    auto showSecurity = [this] {
        // indexOf gives -1 for a stored value not in the list, such as "ssl", and
        // setCurrentIndex(-1) leaves nothing selected.
        const int index =
            kSecurityNames.indexOf(QString::fromStdString(m_controller.smtpSecurity.stringValue()));
        m_ui->smtpSecurity->setCurrentIndex(index);
    };
    // Shows the stored value once before the listener takes over.
    showSecurity();
    m_securityToken = controller.smtpSecurity.addListener(showSecurity);
    connect(m_ui->smtpSecurity, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The range check stops index -1 from writing anything. That index comes back from
        // showSecurity when it clears the selection.
        if (index >= 0 && index < kSecurityNames.size())
            m_controller.smtpSecurity.setStringValue(kSecurityNames[index].toStdString());
    });

    // A field whose text was refused shows the stored value again once left.
    const std::pair<QLineEdit *, vpn::TextField *> checkedFields[] = {
        {m_ui->timeIntervalTextField, &controller.timeIntervalTextField},
        {m_ui->outEmailAddress, &controller.outEmailAddress},
        {m_ui->inEmailAddress, &controller.inEmailAddress},
        {m_ui->smtpPort, &controller.smtpPort},
        {m_ui->siteUrl, &controller.siteUrl},
    };
    // editingFinished fires on Return or when the field loses focus. The controller gets the
    // field's holder, so it knows which value to check or show again.
    for (const auto &[edit, holder] : checkedFields)
        connect(edit, &QLineEdit::editingFinished, this,
                [this, holder] { m_controller.controlTextShouldEndEditing(holder); });
    connect(m_ui->sendTestMail, &QPushButton::clicked, this,
            [this] { m_controller.sendEmailMessageTest(m_ui->sendTestMail); });
}

SettingsWindow::~SettingsWindow()
{
    // A field that loses the focus while its window is torn down ends its editing:
    // by then there is no window left to tell.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->disconnect(this);
    m_controller.smtpSecurity.removeListener(m_securityToken);
}

void SettingsWindow::closeEvent(QCloseEvent *event)
{
    // The controller hears of the close before the base class handles the event.
    m_controller.windowClosed();
    QWidget::closeEvent(event);
}

} // namespace brisken

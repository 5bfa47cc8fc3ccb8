#include "SettingsWindow.h"

#include "AgentSettings.h"
#include "HolderBinding.h"
#include "ui_SettingsWindow.h"

#include <QCloseEvent>

namespace brisken {

namespace {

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
    m_ui->mailStatus->setTextFormat(Qt::PlainText);
    bindLabel(controller.mailStatus, m_ui->mailStatus);
    bindWindow(controller.window, this);

    // The security choice is a text holder ("none", "starttls", "tls"). An unknown
    // stored value selects nothing (the status line says why) rather than "none".
    auto showSecurity = [this] {
        const int index =
            kSecurityNames.indexOf(QString::fromStdString(m_controller.smtpSecurity.stringValue()));
        m_ui->smtpSecurity->setCurrentIndex(index);
    };
    showSecurity();
    m_securityToken = controller.smtpSecurity.addListener(showSecurity);
    connect(m_ui->smtpSecurity, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < kSecurityNames.size())
            m_controller.smtpSecurity.setStringValue(kSecurityNames[index].toStdString());
    });

    connect(m_ui->timeIntervalTextField, &QLineEdit::editingFinished, this, [this] {
        m_controller.controlTextShouldEndEditing(&m_controller.timeIntervalTextField);
    });
    connect(m_ui->sendTestMail, &QPushButton::clicked, this,
            [this] { m_controller.sendEmailMessageTest(m_ui->sendTestMail); });
}

SettingsWindow::~SettingsWindow()
{
    m_controller.smtpSecurity.removeListener(m_securityToken);
}

void SettingsWindow::closeEvent(QCloseEvent *event)
{
    m_controller.windowClosed();
    QWidget::closeEvent(event);
}

} // namespace brisken

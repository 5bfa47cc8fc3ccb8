/*
 * Builds a modal password dialog on each call and returns the typed text, or nothing when it is
 * cancelled. The dialog shows the request's purpose, a wrong-password notice on retries and a
 * masked field. Every widget is a child of the dialog on the stack, so all of them go away when
 * the method returns.
 */
#include "QtPasswordPrompt.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vpn {

std::optional<std::string> QtPasswordPrompt::askPassword(const Request &request)
{
    QDialog dialog(m_window);
    dialog.setWindowTitle(
        QCoreApplication::translate("QtPasswordPrompt", "%1: administrator rights")
            .arg(QCoreApplication::applicationName()));
    dialog.setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog.setObjectName(QStringLiteral("passwordDialog"));

    auto *layout = new QVBoxLayout(&dialog);
    auto *purpose = new QLabel(QString::fromStdString(request.purpose), &dialog);
    purpose->setWordWrap(true);
    layout->addWidget(purpose);

    // Shown only on a retry; with attempt 2 and attempts 3 the notice reads "try 2 of 3".
    if (request.previousWasWrong) {
        auto *wrong =
            new QLabel(QCoreApplication::translate(
                           "QtPasswordPrompt", "That password was wrong. Try again (try %1 of %2).")
                           .arg(request.attempt)
                           .arg(request.attempts),
                       &dialog);
        wrong->setObjectName(QStringLiteral("wrongPasswordNotice"));
        wrong->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold;"));
        // The notice's text doubles as its accessible name, so assistive tools announce the
        // warning itself.
        wrong->setAccessibleName(wrong->text());
        layout->addWidget(wrong);
    }

    auto *label = new QLabel(QCoreApplication::translate("QtPasswordPrompt", "&Password of %1:")
                                 .arg(QString::fromStdString(request.account)),
                             &dialog);
    auto *field = new QLineEdit(&dialog);
    field->setEchoMode(QLineEdit::Password);
    field->setObjectName(QStringLiteral("password"));
    field->setAccessibleName(QCoreApplication::translate("QtPasswordPrompt", "Password"));
    // The buddy makes the & in the untranslated label an Alt+P shortcut that focuses the field.
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(QCoreApplication::translate("QtPasswordPrompt", "Authenticate"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // Focus starts in the field so typing goes straight into it.
    field->setFocus();
    // Cancel or closing the dialog gives nullopt, which is distinct from an accepted empty field,
    // returned as an empty string.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::string password = field->text().toStdString();
    // The text leaves the dialog's buffer before it goes away.
    field->clear();
    return password;
}

} // namespace vpn

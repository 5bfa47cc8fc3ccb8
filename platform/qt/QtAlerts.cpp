/*
 * Shows alerts as QMessageBoxes over a window that may be set or absent. Errors, successes and
 * confirmations all pass through one helper, which builds, labels and runs the box and returns the
 * button pressed.
 */
#include "QtAlerts.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace vpn {

namespace {

int showBox(QWidget *window, QMessageBox::Icon icon, const std::string &message,
            const std::string &details, QMessageBox::StandardButtons buttons,
            const QString &acceptLabel = {})
{
    QMessageBox box(icon, QCoreApplication::applicationName(), QString::fromStdString(message),
                    buttons, window);
    // Without a window there is nothing to be modal to, so the box blocks the whole application.
    box.setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    if (!details.empty())
        box.setInformativeText(QString::fromStdString(details));
    if (!acceptLabel.isEmpty())
        box.button(QMessageBox::Ok)->setText(acceptLabel);
    // Enter must never choose the answer that changes something.
    if (buttons & QMessageBox::Cancel)
        box.setDefaultButton(QMessageBox::Cancel);
    return box.exec();
}

} // namespace

void QtAlerts::alertError(const std::string &message, const std::string &details)
{
    // Errors and successes offer only Ok, so their result is not looked at.
    showBox(m_window, QMessageBox::Critical, message, details, QMessageBox::Ok);
}

void QtAlerts::alertSuccess(const std::string &message, const std::string &details)
{
    showBox(m_window, QMessageBox::Information, message, details, QMessageBox::Ok);
}

bool QtAlerts::confirm(const std::string &message, const std::string &details,
                       const std::string &acceptLabel)
{
    // Only Ok counts as yes; Cancel or closing the box gives false.
    return showBox(m_window, QMessageBox::Warning, message, details,
                   QMessageBox::Ok | QMessageBox::Cancel,
                   QString::fromStdString(acceptLabel)) == QMessageBox::Ok;
}

} // namespace vpn

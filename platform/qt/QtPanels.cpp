/*
 * Wraps QFileDialog for save, open and folder choices over an optional parent window, and the
 * system clipboard for text. Each panel returns the first selected path, or nothing when the
 * dialog is cancelled or selects nothing.
 */
#include "QtPanels.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMimeData>

namespace vpn {

namespace {

std::optional<std::string> chosen(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Only the first path is returned; the file modes used here select at most one.
    return dialog.selectedFiles().constFirst().toStdString();
}

} // namespace

std::optional<std::string> QtPanels::runSavePanel(const std::string &proposedName)
{
    QFileDialog dialog(m_window);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile lets the user name a file that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!proposedName.empty())
        dialog.selectFile(QString::fromStdString(proposedName));
    return chosen(dialog);
}

std::optional<std::string> QtPanels::runOpenPanel()
{
    QFileDialog dialog(m_window);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosen(dialog);
}

std::optional<std::string> QtPanels::runDirectoryPanel(const std::string &title)
{
    QFileDialog dialog(m_window, QString::fromStdString(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The accept button carries the title as its label.
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(title));
    return chosen(dialog);
}

void QtPasteboard::setString(const std::string &text, bool concealed)
{
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    auto *data = new QMimeData;
    data->setText(QString::fromStdString(text));
    // The hint desktop clipboard managers honour to keep secrets out of history.
    if (concealed)
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QApplication::clipboard()->setMimeData(data);
}

std::optional<std::string> QtPasteboard::string() const
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // No clipboard data, or data without text, gives nullopt rather than an empty string.
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text().toStdString();
}

} // namespace vpn

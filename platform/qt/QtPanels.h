#pragma once

#include "Panels.h"

#include <QPointer>
#include <QWidget>

namespace vpn {

/// Save and open dialogs as QFileDialog over the program's window.
class QtPanels : public Panels
{
public:
    void setWindow(QWidget *window) { m_window = window; }

    std::optional<std::string> runSavePanel(const std::string &proposedName) override;
    std::optional<std::string> runOpenPanel() override;
    std::optional<std::string> runDirectoryPanel(const std::string &title) override;

private:
    QPointer<QWidget> m_window;
};

/// The clipboard through QClipboard.
class QtPasteboard : public Pasteboard
{
public:
    void setString(const std::string &text, bool concealed) override;
    std::optional<std::string> string() const override;
};

} // namespace vpn

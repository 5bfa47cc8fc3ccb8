#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class SettingsWindow;
}

namespace brisken {

class AgentSettings;

/// The settings window: each widget bound to its holder in the controller.
class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsWindow(AgentSettings &controller, QWidget *parent = nullptr);
    ~SettingsWindow() override;

    Ui::SettingsWindow &ui() { return *m_ui; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    AgentSettings &m_controller;
    std::unique_ptr<Ui::SettingsWindow> m_ui;
    int m_securityToken = 0;
};

} // namespace brisken

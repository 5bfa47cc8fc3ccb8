#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class SettingsWindow;
}

namespace brisken {

class KYSettingsController;

/// The settings window: each widget bound to its holder in the controller.
class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsWindow(KYSettingsController &controller, QWidget *parent = nullptr);
    ~SettingsWindow() override;

    Ui::SettingsWindow &ui() { return *m_ui; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    KYSettingsController &m_controller;
    std::unique_ptr<Ui::SettingsWindow> m_ui;
    int m_securityToken = 0;
};

} // namespace brisken

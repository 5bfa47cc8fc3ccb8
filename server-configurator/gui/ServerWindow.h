#pragma once

#include <QWidget>

#include <memory>
#include <tuple>

class QCheckBox;
class QLineEdit;

namespace vpn {
class VpnProtocol;
}

namespace Ui {
class ServerWindow;
}

namespace tarnwick {

class ServerConfigurator;

/// The configurator window, loaded from the "ServerWindow" form: it binds every
/// widget to its holder in the controller's controls and sends the widgets' actions
/// to the controller. It holds no state of its own.
class ServerWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ServerWindow(ServerConfigurator &main, QWidget *parent = nullptr);
    ~ServerWindow() override;

    Ui::ServerWindow &ui() { return *m_ui; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void bindControls();
    void bindServiceControls();
    QLineEdit *addServerNameField();
    std::tuple<QCheckBox *, QLineEdit *, QLineEdit *>
    addServiceGroup(const vpn::VpnProtocol &protocol);
    void connectActions();

    ServerConfigurator &m_main;
    std::unique_ptr<Ui::ServerWindow> m_ui;
    int m_addedGroups = 0;
};

} // namespace tarnwick

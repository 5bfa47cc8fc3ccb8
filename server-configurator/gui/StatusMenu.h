#pragma once

#include <QObject>

#include <memory>

class QAction;
class QMenu;

namespace vpn {
class StatusTrayIcon;
}

namespace tarnwick {

class ServerConfigurator;

/// The configurator's item in the desktop tray and its menu: bring the window
/// back, start and stop the VPN server, quit.
class StatusMenu : public QObject
{
    Q_OBJECT
public:
    explicit StatusMenu(ServerConfigurator &main, QObject *parent = nullptr);
    ~StatusMenu() override;

    QMenu *menu() const { return m_menu.get(); }
    QAction *showAction() const { return m_show; }
    QAction *startAction() const { return m_start; }
    QAction *stopAction() const { return m_stop; }

private:
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<vpn::StatusTrayIcon> m_icon;
    QAction *m_show = nullptr;
    QAction *m_start = nullptr;
    QAction *m_stop = nullptr;
};

} // namespace tarnwick

#pragma once

#include <QObject>

#include <memory>

class QAction;
class QMenu;

namespace vpn {
class StatusTrayIcon;
}

namespace brisken {

class ServerAgent;

/// The agent's status menu: the public address, the active connections submenu
/// (rebuilt each time the menu opens), and the actions. With a tray, it hangs on
/// the tray icon; without one, the state window offers the same actions.
class AgentTray : public QObject
{
    Q_OBJECT
public:
    explicit AgentTray(ServerAgent &agent, QObject *parent = nullptr);
    ~AgentTray() override;

    QMenu *statusMenu() const { return m_statusMenu.get(); }
    QMenu *activeUsersMenu() const { return m_activeUsersMenu; }
    QAction *ipPublicAction() const { return m_ipPublic; }
    vpn::StatusTrayIcon *icon() const { return m_icon.get(); }

    /// Shows the icon in the tray (when the desktop has one).
    void show();

private:
    void showConnections();

    ServerAgent &m_agent;
    std::unique_ptr<QMenu> m_statusMenu;
    QMenu *m_activeUsersMenu = nullptr;
    QAction *m_ipPublic = nullptr;
    std::unique_ptr<vpn::StatusTrayIcon> m_icon;
    int m_usersToken = 0;
    int m_ipToken = 0;
};

/// A menu or button title for text that may hold "&": shown as it is, not as a
/// keyboard mnemonic.
QString literalTitle(const std::string &text);

} // namespace brisken

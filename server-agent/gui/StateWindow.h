#pragma once

#include <QWidget>

class QLabel;
class QListWidget;

namespace brisken {

class ServerAgent;

/// Stands in for the tray when the desktop has none, so the agent is never
/// invisible: the server's state in words, the public address, the active
/// connections, and the status menu's actions as buttons.
class StateWindow : public QWidget
{
    Q_OBJECT
public:
    explicit StateWindow(ServerAgent &agent, QWidget *parent = nullptr);
    ~StateWindow() override;

    QLabel *stateLabel() const { return m_state; }
    QListWidget *connectionList() const { return m_connections; }

private:
    void showState();
    void showConnections();

    ServerAgent &m_agent;
    QLabel *m_state = nullptr;
    QLabel *m_address = nullptr;
    QListWidget *m_connections = nullptr;
    int m_itemToken = 0;
    int m_usersToken = 0;
    int m_ipToken = 0;
};

} // namespace brisken

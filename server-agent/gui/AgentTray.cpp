/*
 * Builds the agent's status menu and tray icon and keeps them current by listening to the agent's
 * public address and its connection list. Each action calls back into the agent and passes the
 * tray as an argument. The listener tokens taken in the constructor are given back in the
 * destructor, so no callback reaches a tray that is gone.
 */
#include "AgentTray.h"

#include "ServerAgent.h"
#include "StatusTrayIcon.h"

#include <QApplication>
#include <QMenu>

namespace brisken {

// Doubling each "&" makes Qt show the character itself instead of underlining the next letter:
// "R&D" becomes "R&&D".
QString literalTitle(const std::string &text)
{
    QString title = QString::fromStdString(text);
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return title;
}

AgentTray::AgentTray(ServerAgent &agent, QObject *parent)
    : QObject(parent), m_agent(agent), m_statusMenu(std::make_unique<QMenu>()),
      m_icon(std::make_unique<vpn::StatusTrayIcon>(agent.statusItem))
{
    QMenu &menu = *m_statusMenu;
    m_ipPublic = menu.addAction(literalTitle(agent.ipPublic.title()));
    // The address entry only displays the address, so it cannot be chosen.
    m_ipPublic->setEnabled(false);
    menu.addAction(tr("Get Public Address"), this, [this] { m_agent.getPublicAddress(this); });
    m_activeUsersMenu = menu.addMenu(tr("Active Connections"));
    menu.addSeparator();
    menu.addAction(tr("View Log"), this, [this] { m_agent.viewLog(this); });
    menu.addAction(tr("Settings…"), this, [this] { m_agent.showWindowSettings(this); });
    menu.addAction(tr("Help"), this, [this] { m_agent.viewHelp(this); });
    menu.addSeparator();
    menu.addAction(tr("Quit Brisken"), qApp, &QCoreApplication::quit);

    // The agent is the menu's delegate: every opening rebuilds the connections.
    connect(&menu, &QMenu::aboutToShow, this, [this] { m_agent.refreshConnections(); });
    // The listeners capture `this`, which is why the destructor must remove them.
    m_usersToken = agent.activeUsersMenu.addListener([this] { showConnections(); });
    m_ipToken = agent.ipPublic.addListener(
        [this] { m_ipPublic->setText(literalTitle(m_agent.ipPublic.title())); });
    // Fills the submenu once, before any listener has fired.
    showConnections();

    m_icon->setContextMenu(&menu);
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A click opens the menu, as a menu-bar item does.
                if (reason == QSystemTrayIcon::Trigger)
                    m_statusMenu->popup(QCursor::pos());
            });
}

AgentTray::~AgentTray()
{
    m_agent.activeUsersMenu.removeListener(m_usersToken);
    m_agent.ipPublic.removeListener(m_ipToken);
}

void AgentTray::show()
{
    // Without a system tray the icon stays hidden.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon->show();
}

void AgentTray::showConnections()
{
    // The submenu is rebuilt from scratch each time. An empty list gets a disabled placeholder, so
    // the submenu is never empty.
    m_activeUsersMenu->clear();
    const auto &titles = m_agent.activeUsersMenu.itemTitles();
    for (const std::string &title : titles)
        m_activeUsersMenu->addAction(literalTitle(title));
    if (titles.empty())
        m_activeUsersMenu->addAction(tr("No active connections"))->setEnabled(false);
}

} // namespace brisken

/*
 * Builds the configurator's tray icon and its menu. Each menu item forwards to the controller, and
 * the Start and Stop items' enabled state follows two controller properties. The menu becomes the
 * icon's context menu, and a plain click on the icon brings the window forward.
 */
#include "StatusMenu.h"

#include "HolderBinding.h"
#include "ServerConfigurator.h"
#include "StatusTrayIcon.h"

#include <QApplication>
#include <QMenu>

namespace tarnwick {

StatusMenu::StatusMenu(ServerConfigurator &main, QObject *parent)
    : QObject(parent), m_menu(std::make_unique<QMenu>()),
      m_icon(std::make_unique<vpn::StatusTrayIcon>(main.statusItem))
{
    m_show = m_menu->addAction(tr("Show Configurator…"), this, [&main] { main.showWindow(); });
    m_menu->addSeparator();
    m_start = m_menu->addAction(tr("Start VPN Server"), this, [&main] { main.menuStartVPN(); });
    m_stop = m_menu->addAction(tr("Stop VPN Server"), this, [&main] { main.menuStopVPN(); });
    m_menu->addSeparator();
    // exit, not quit: quit first asks the windows to close, and an open window only
    // hides, so the first Quit would end nothing.
    m_menu->addAction(tr("Quit Tarnwick"), qApp, [] { QCoreApplication::exit(0); });

    vpn::binding::bindEnabledFlag(main.statusMenuVpnOnProperty(), m_start);
    vpn::binding::bindEnabledFlag(main.statusMenuVpnOffProperty(), m_stop);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [&main](QSystemTrayIcon::ActivationReason reason) {
                // Only a plain click shows the window; other activations, such as a context-menu
                // request, are left to the menu set above.
                if (reason == QSystemTrayIcon::Trigger)
                    main.showWindow();
            });
}

StatusMenu::~StatusMenu() = default;

} // namespace tarnwick

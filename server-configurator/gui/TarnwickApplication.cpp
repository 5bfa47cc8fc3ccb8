#include "TarnwickApplication.h"

#include "ServerConfigurator.h"
#include "ServerWindow.h"

namespace tarnwick {

TarnwickApplication::TarnwickApplication(ServerConfigurator &main, QObject *parent)
    : QObject(parent), m_main(main)
{
}

TarnwickApplication::~TarnwickApplication() = default;

void TarnwickApplication::start()
{
    showWindow();
}

ServerWindow *TarnwickApplication::createWindow()
{
    if (!m_serverWindow)
        m_serverWindow = std::make_unique<ServerWindow>(m_main);
    return m_serverWindow.get();
}

void TarnwickApplication::showWindow(const void *)
{
    const bool starting = !m_started;
    createWindow();
    m_main.controls.windowConfigurator.makeKeyAndOrderFront();
    if (starting) {
        m_started = true;
        // The window's controls are bound and it is on screen: the controller can
        // start up, and its questions have a window to belong to.
        m_main.start();
    }
}

void TarnwickApplication::viewHelp(const void *sender)
{
    m_main.viewHelp(sender);
}

} // namespace tarnwick

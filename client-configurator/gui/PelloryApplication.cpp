/*
 * Opens the client window. The first showWindow creates the ClientWindow and only then starts the
 * ClientConfigurator. Later calls only bring that window forward, and help requests go to the
 * controller.
 */
#include "PelloryApplication.h"

#include "ClientConfigurator.h"
#include "ClientWindow.h"

namespace pellory {

PelloryApplication::PelloryApplication(ClientConfigurator &main, QObject *parent)
    : QObject(parent), m_main(main)
{
}

PelloryApplication::~PelloryApplication() = default;

void PelloryApplication::start()
{
    showWindow();
}

void PelloryApplication::showWindow(const void *)
{
    if (!m_clientWindow) {
        m_clientWindow = std::make_unique<ClientWindow>(m_main);
        // The window's controls are bound now: the controller can start up.
        m_main.start();
    }
    m_main.controls.windowConfigurator.makeKeyAndOrderFront();
}

void PelloryApplication::viewHelp(const void *sender)
{
    m_main.viewHelp(sender);
}

} // namespace pellory

#include "PelloryApplication.h"

#include "ClientWindow.h"
#include "ClientConfigurator.h"

namespace pellory {

PelloryApplication::PelloryApplication(ClientConfigurator &main, QObject *parent) : QObject(parent), m_main(main) {}

PelloryApplication::~PelloryApplication() = default;

void PelloryApplication::awakeFromNib()
{
    showWindowGonfigurator();
}

void PelloryApplication::showWindowGonfigurator(const void *)
{
    if (!m_clientWindow) {
        m_clientWindow = std::make_unique<ClientWindow>(m_main);
        // The window's controls are bound now: the controller can start up.
        m_main.awakeFromNib();
    }
    m_main.outlets.windowConfigurator.makeKeyAndOrderFront();
}

void PelloryApplication::viewHelp(const void *sender)
{
    m_main.viewHelp(sender);
}

} // namespace pellory

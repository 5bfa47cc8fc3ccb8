#include "KYMainMenu.h"

#include "ConfiguratorController.h"
#include "KYConfiguratorMain.h"

namespace tarnwick {

KYMainMenu::KYMainMenu(KYConfiguratorMain &main, QObject *parent) : QObject(parent), m_main(main) {}

KYMainMenu::~KYMainMenu() = default;

void KYMainMenu::awakeFromNib()
{
    showWindowGonfigurator();
}

ConfiguratorController *KYMainMenu::createWindow()
{
    if (!m_configuratorController)
        m_configuratorController = std::make_unique<ConfiguratorController>(m_main);
    return m_configuratorController.get();
}

void KYMainMenu::showWindowGonfigurator(const void *)
{
    const bool starting = !m_started;
    createWindow();
    m_main.outlets.windowConfigurator.makeKeyAndOrderFront();
    if (starting) {
        m_started = true;
        // The window's controls are bound and it is on screen: the controller can
        // start up, and its questions have a window to belong to.
        m_main.awakeFromNib();
    }
}

void KYMainMenu::viewHelp(const void *sender)
{
    m_main.viewHelp(sender);
}

} // namespace tarnwick

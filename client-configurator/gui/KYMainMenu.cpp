/*
 * Opens the configurator window. The first call creates the ConfiguratorController and only then
 * lets KYConfiguratorMain start. Later calls just bring the same window forward, and help requests
 * go straight to the controller.
 */
#include "KYMainMenu.h"

#include "ConfiguratorController.h"
#include "KYConfiguratorMain.h"

namespace pellory {

KYMainMenu::KYMainMenu(KYConfiguratorMain &main, QObject *parent) : QObject(parent), m_main(main) {}

KYMainMenu::~KYMainMenu() = default;

void KYMainMenu::awakeFromNib()
{
    showWindowGonfigurator();
}

void KYMainMenu::showWindowGonfigurator(const void *)
{
    if (!m_configuratorController) {
        m_configuratorController = std::make_unique<ConfiguratorController>(m_main);
        // The window's controls are bound now: the controller can start up.
        m_main.awakeFromNib();
    }
    m_main.outlets.windowConfigurator.makeKeyAndOrderFront();
}

void KYMainMenu::viewHelp(const void *sender)
{
    m_main.viewHelp(sender);
}

} // namespace pellory

#pragma once

#include <QObject>

#include <memory>

namespace tarnwick {

class ConfiguratorController;
class KYConfiguratorMain;

/// The application's main-menu object: it opens the configurator window, creating
/// it on first use and keeping it for the life of the program.
class KYMainMenu : public QObject
{
    Q_OBJECT
public:
    explicit KYMainMenu(KYConfiguratorMain &main, QObject *parent = nullptr);
    ~KYMainMenu() override;

    /// Opens the window, then starts the configurator up: whatever the start-up
    /// asks (the password for the first read) appears over the window.
    void awakeFromNib();
    /// Creates the window, without showing it or starting anything; the program
    /// hands it to the services that put dialogs over it.
    ConfiguratorController *createWindow();
    void showWindowGonfigurator(const void *sender = nullptr);
    void viewHelp(const void *sender = nullptr);

    ConfiguratorController *configuratorController() const
    {
        return m_configuratorController.get();
    }

private:
    KYConfiguratorMain &m_main;
    std::unique_ptr<ConfiguratorController> m_configuratorController;
    bool m_started = false;
};

} // namespace tarnwick

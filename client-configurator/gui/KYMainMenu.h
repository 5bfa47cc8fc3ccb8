#pragma once

#include <QObject>

#include <memory>

namespace pellory {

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

    void awakeFromNib();
    /// Shows the window, or brings it forward when it already is; never a second one.
    void showWindowGonfigurator(const void *sender = nullptr);
    void viewHelp(const void *sender = nullptr);

    ConfiguratorController *configuratorController() const
    {
        return m_configuratorController.get();
    }

private:
    KYConfiguratorMain &m_main;
    std::unique_ptr<ConfiguratorController> m_configuratorController;
};

} // namespace pellory

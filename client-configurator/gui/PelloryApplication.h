#pragma once

#include <QObject>

#include <memory>

namespace pellory {

class ClientWindow;
class ClientConfigurator;

/// The application's main-menu object: it opens the configurator window, creating
/// it on first use and keeping it for the life of the program.
class PelloryApplication : public QObject
{
    Q_OBJECT
public:
    explicit PelloryApplication(ClientConfigurator &main, QObject *parent = nullptr);
    ~PelloryApplication() override;

    void start();
    /// Shows the window, or brings it forward when it already is; never a second one.
    void showWindow(const void *sender = nullptr);
    void viewHelp(const void *sender = nullptr);

    ClientWindow *clientWindow() const { return m_clientWindow.get(); }

private:
    ClientConfigurator &m_main;
    std::unique_ptr<ClientWindow> m_clientWindow;
};

} // namespace pellory

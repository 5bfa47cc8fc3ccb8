#pragma once

#include <QObject>

#include <memory>

namespace tarnwick {

class ServerWindow;
class ServerConfigurator;

/// The application's main-menu object: it opens the configurator window, creating
/// it on first use and keeping it for the life of the program.
class TarnwickApplication : public QObject
{
    Q_OBJECT
public:
    explicit TarnwickApplication(ServerConfigurator &main, QObject *parent = nullptr);
    ~TarnwickApplication() override;

    /// Opens the window, then starts the configurator up: whatever the start-up
    /// asks (the password for the first read) appears over the window.
    void start();
    /// Creates the window, without showing it or starting anything; the program
    /// hands it to the services that put dialogs over it.
    ServerWindow *createWindow();
    void showWindow(const void *sender = nullptr);
    void viewHelp(const void *sender = nullptr);

    ServerWindow *serverWindow() const { return m_serverWindow.get(); }

private:
    ServerConfigurator &m_main;
    std::unique_ptr<ServerWindow> m_serverWindow;
    bool m_started = false;
};

} // namespace tarnwick

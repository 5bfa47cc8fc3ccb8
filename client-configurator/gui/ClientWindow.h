#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class ClientWindow;
}

namespace pellory {

class ClientConfigurator;

/// The client configurator window, loaded from the "ClientWindow" form: it binds
/// every widget to its holder in the controller's controls and sends the widgets'
/// actions to the controller. It holds no state of its own.
class ClientWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ClientWindow(ClientConfigurator &main, QWidget *parent = nullptr);
    ~ClientWindow() override;

    Ui::ClientWindow &ui() { return *m_ui; }

protected:
    /// The only window closing ends the program, once the ID is saved.
    void closeEvent(QCloseEvent *event) override;

private:
    void bindControls();
    void connectActions();

    ClientConfigurator &m_main;
    std::unique_ptr<Ui::ClientWindow> m_ui;
};

} // namespace pellory

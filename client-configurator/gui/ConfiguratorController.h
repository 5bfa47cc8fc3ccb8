#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class Configurator;
}

namespace pellory {

class KYConfiguratorMain;

/// The client configurator window, loaded from the "Configurator" form: it binds
/// every widget to its holder in the controller's outlets and sends the widgets'
/// actions to the controller. It holds no state of its own.
class ConfiguratorController : public QWidget
{
    Q_OBJECT
public:
    explicit ConfiguratorController(KYConfiguratorMain &main, QWidget *parent = nullptr);
    ~ConfiguratorController() override;

    Ui::Configurator &ui() { return *m_ui; }

protected:
    /// The only window closing ends the program, once the ID is saved.
    void closeEvent(QCloseEvent *event) override;

private:
    void bindOutlets();
    void connectActions();

    KYConfiguratorMain &m_main;
    std::unique_ptr<Ui::Configurator> m_ui;
};

} // namespace pellory

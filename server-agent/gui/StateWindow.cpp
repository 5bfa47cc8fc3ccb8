/*
 * A window in place of the tray. It shows the server state, the public address and the active
 * connections, with a row of buttons that call the same agent methods as the status menu. Three
 * listeners keep the labels and the list current, and their tokens are given back in the
 * destructor.
 */
#include "StateWindow.h"

#include "AgentTray.h"
#include "ServerAgent.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace brisken {

StateWindow::StateWindow(ServerAgent &agent, QWidget *parent) : QWidget(parent), m_agent(agent)
{
    setWindowTitle(tr("Brisken"));
    auto *layout = new QVBoxLayout(this);
    m_state = new QLabel(this);
    // Plain text shows the agent's tooltip as it is, even if it looks like markup.
    m_state->setTextFormat(Qt::PlainText);
    // The label's own text is what a screen reader reads out.
    m_state->setAccessibleDescription(tr("VPN server state"));
    m_address = new QLabel(this);
    m_address->setTextFormat(Qt::PlainText);
    m_address->setAccessibleDescription(tr("Public address"));
    // The "&A" mnemonic moves the focus to the list, its buddy.
    auto *listTitle = new QLabel(tr("&Active connections:"), this);
    m_connections = new QListWidget(this);
    m_connections->setAccessibleName(tr("Active connections"));
    listTitle->setBuddy(m_connections);
    layout->addWidget(m_state);
    layout->addWidget(m_address);
    layout->addWidget(listTitle);
    layout->addWidget(m_connections);

    auto *buttons = new QHBoxLayout;
    // Each button is a child of the window and is connected with the window as context, so the
    // connection ends with the window.
    const auto addButton = [this, buttons](const QString &title, auto action) {
        auto *button = new QPushButton(title, this);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
    };
    // There is no menu opening here to refresh the connections, so a button does it.
    addButton(tr("&Refresh Connections"), [this] { m_agent.refreshConnections(); });
    addButton(tr("&Get Public Address"), [this] { m_agent.getPublicAddress(this); });
    addButton(tr("View &Log"), [this] { m_agent.viewLog(this); });
    addButton(tr("&Settings…"), [this] { m_agent.showWindowSettings(this); });
    addButton(tr("&Help"), [this] { m_agent.viewHelp(this); });
    addButton(tr("&Quit"), [] { QCoreApplication::quit(); });
    layout->addLayout(buttons);

    // The tokens are kept because the lambdas capture `this` and must be removed in the
    // destructor.
    m_itemToken = agent.statusItem.addListener([this] { showState(); });
    m_usersToken = agent.activeUsersMenu.addListener([this] { showConnections(); });
    // A change to the address redraws both labels, since showState sets the state and the address
    // together.
    m_ipToken = agent.ipPublic.addListener([this] { showState(); });
    // Fills the window once before any listener fires.
    showState();
    showConnections();
}

StateWindow::~StateWindow()
{
    m_agent.statusItem.removeListener(m_itemToken);
    m_agent.activeUsersMenu.removeListener(m_usersToken);
    m_agent.ipPublic.removeListener(m_ipToken);
}

void StateWindow::showState()
{
    m_state->setText(QString::fromStdString(m_agent.statusItem.toolTip()));
    m_address->setText(QString::fromStdString(m_agent.ipPublic.title()));
}

void StateWindow::showConnections()
{
    // The list is rebuilt whole. List items take no mnemonics, so the titles are added as they
    // are, without literalTitle.
    m_connections->clear();
    for (const std::string &line : m_agent.activeUsersMenu.itemTitles())
        m_connections->addItem(QString::fromStdString(line));
}

} // namespace brisken

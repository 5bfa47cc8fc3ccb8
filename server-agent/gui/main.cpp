// Brisken, the VPN server agent: a tray item, or one headless command.
#include "AgentCommandLine.h"
#include "AgentSettings.h"
#include "AgentTray.h"
#include "DesktopIdentity.h"
#include "DisplayStartGuard.h"
#include "DesktopWorkspace.h"
#include "LocalSocketSingleInstance.h"
#include "PlatformServices.h"
#include "QtAlerts.h"
#include "QtBackgroundRunner.h"
#include "QtScheduler.h"
#include "ServerAgent.h"
#include "SettingsWindow.h"
#include "StateWindow.h"
#include "WindowArguments.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <optional>
#include <iostream>

namespace {

int runHeadless(const brisken::AgentCommand &command, const vpn::SystemPaths &paths)
{
    // No application object: nothing here may need a display.
    brisken::PlatformServices platform(paths);
    brisken::ServerAgent agent(platform.services(nullptr, nullptr));
    return brisken::runAgentCommand(agent, command.kind, std::cout, std::cerr);
}

int runTray(int argc, char **argv, const vpn::SystemPaths &paths)
{
    std::optional<vpn::DisplayStartGuard> noDisplay;
    noDisplay.emplace("Brisken", "Without a display, Brisken's commands do the same work: "
                                 "brisken status, brisken connections and brisken "
                                 "check-address (brisken --help tells more).");
    if (!noDisplay->displayNamed())
        return 1;
    QApplication app(argc, argv);
    noDisplay.reset();
    QApplication::setApplicationName(QStringLiteral("Brisken"));
    QApplication::setOrganizationName(QStringLiteral("vpn-suite"));
    vpn::setDesktopIdentity("org.vpnsuite.Brisken");
    // With a tray, closing the settings window leaves the agent in the tray and Quit
    // ends it. Without one its windows are all there is of it: closing the last
    // one ends it, rather than leave it running with nothing on screen.
    const bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    QApplication::setQuitOnLastWindowClosed(!trayAvailable);

    // One agent per user (and per sandbox): a second start brings the first forward.
    vpn::LocalSocketSingleInstance instance(vpn::singleInstanceKey("brisken", paths.root()));
    // Set once the windows exist; a second start before then finds nothing to show.
    std::function<void()> showWindows;
    const auto claim = instance.claim([&showWindows] {
        if (showWindows)
            showWindows();
    });
    if (claim == vpn::SingleInstance::Claim::Refused) {
        std::fprintf(stderr, "Brisken cannot start: %s.\n", instance.refusal().c_str());
        return 1;
    }
    if (claim == vpn::SingleInstance::Claim::AnotherRuns) {
        std::fputs("Brisken is already running; it was asked to show its windows.\n", stdout);
        return 0;
    }

    brisken::PlatformServices platform(paths);
    vpn::QtScheduler scheduler;
    vpn::DesktopWorkspace workspace = vpn::DesktopWorkspace::fromEnvironment();
    vpn::QtAlerts alerts;
    // Declared after the services it runs on, so it ends first, waiting for them.
    vpn::QtBackgroundRunner background;
    brisken::ServerAgent agent(platform.services(&scheduler, &workspace, &background, &alerts));

    std::unique_ptr<brisken::StateWindow> stateWindow;
    std::unique_ptr<brisken::SettingsWindow> settingsWindow;
    agent.agentSettingsCreated = [&settingsWindow, &stateWindow,
                                  &alerts](brisken::AgentSettings &controller) {
        settingsWindow = std::make_unique<brisken::SettingsWindow>(controller);
        // Opened beside the state window, never over its buttons or off screen.
        if (stateWindow)
            brisken::placeBeside(settingsWindow.get(), stateWindow.get());
        else
            alerts.setWindow(settingsWindow.get());
    };
    brisken::AgentTray tray(agent);
    agent.start();
    tray.show();

    // Without a tray the agent shows itself in windows instead.
    if (!trayAvailable) {
        stateWindow = std::make_unique<brisken::StateWindow>(agent);
        alerts.setWindow(stateWindow.get());
        stateWindow->show();
        agent.showWindowSettings();
        agent.setControlVPN();
        agent.refreshConnections();
    }

    // --screenshot FILE: pictures of the windows once the first ticks have run.
    QString file;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QStringLiteral("--screenshot") && i + 1 < arguments.size())
            file = arguments.at(i + 1);
        else if (arguments.at(i).startsWith(QStringLiteral("--screenshot=")))
            file = arguments.at(i).mid(int(sizeof "--screenshot=") - 1);
    }
    if (!file.isEmpty()) {
        QTimer::singleShot(2500, &app, [&agent, &stateWindow, &settingsWindow, file] {
            agent.showWindowSettings();
            bool saved =
                settingsWindow && settingsWindow->grab().save(QString(file).replace(
                                      QStringLiteral(".png"), QStringLiteral("-settings.png")));
            if (stateWindow)
                saved = stateWindow->grab().save(file) && saved;
            std::fprintf(saved ? stdout : stderr, "%s %s\n",
                         saved ? "Screenshots saved beside" : "Could not save", qPrintable(file));
            QApplication::exit(saved ? 0 : 1);
        });
    }

    showWindows = [&agent, &stateWindow] {
        if (stateWindow) {
            stateWindow->show();
            stateWindow->raise();
            stateWindow->activateWindow();
        }
        agent.showWindowSettings();
    };

    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&agent] { agent.quit(); });
    const int status = app.exec();
    // Windows go before the holders they are bound to.
    stateWindow.reset();
    settingsWindow.reset();
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    const brisken::AgentCommand command = brisken::parseAgentCommand(argc, argv);
    switch (command.kind) {
    case brisken::AgentCommand::Help:
        std::fputs(brisken::kAgentUsage, stdout);
        return brisken::Done;
    case brisken::AgentCommand::Version:
        std::fputs(vpn::versionLine("brisken").c_str(), stdout);
        return brisken::Done;
    case brisken::AgentCommand::Invalid:
        std::fprintf(stderr, "brisken: %s\n\n%s", command.problem.c_str(), brisken::kAgentUsage);
        return brisken::BadUsage;
    default:
        break;
    }
    const vpn::SystemPaths paths = vpn::SystemPaths::fromArguments(argc, argv);
    if (command.kind != brisken::AgentCommand::Tray)
        return runHeadless(command, paths);
    return runTray(argc, argv, paths);
}

// Pellory, the VPN client configurator: the window, or with a command the same
// controller without one.
#include "ClientConfigurator.h"
#include "ClientWindow.h"
#include "CommandLine.h"
#include "DesktopIdentity.h"
#include "DesktopWorkspace.h"
#include "DisplayStartGuard.h"
#include "LocalSocketSingleInstance.h"
#include "NetworkManagerConnections.h"
#include "PelloryApplication.h"
#include "PrivilegedExecutor.h"
#include "QtAlerts.h"
#include "QtPanels.h"
#include "QtPasswordPrompt.h"
#include "SettingsUserDefaults.h"
#include "TerminalPasswordPrompt.h"
#include "UserDataFolder.h"
#include "WindowArguments.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <optional>

// Runs either a command without any display, returning its status, or the single-instance window,
// returning the event loop's exit code.
int main(int argc, char *argv[])
{
    // Commands need no display: they run before any Qt application exists.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (pellory::CommandLine::wanted(arguments)) {
        // The command path prompts for passwords on stderr, while CommandLine::run gets stdout for
        // its own output.
        vpn::TerminalPasswordPrompt prompt(std::cerr);
        const auto rights =
            vpn::createPrivilegedExecutor(vpn::privilegeModeFromEnvironment(), &prompt);
        vpn::NetworkManagerConnections networkManager(
            vpn::NetworkManagerConnections::Places::system(), rights.get());
        return pellory::CommandLine::run(arguments, std::cin, std::cout, std::cerr,
                                         vpn::userDataFolder(), &networkManager);
    }
    // The window's options are read before anything reaches for a display.
    const auto windowArguments = vpn::readWindowArguments(arguments, {{"--screenshot", true}});
    // A negative status means the window should start; zero or above is returned as the exit
    // status before any display is touched.
    if (const int status = vpn::endBeforeWindow(windowArguments, "pellory", pellory::CommandLine::usage());
        status >= 0)
        return status;

    // The guard is held in an optional so that it can be released as soon as QApplication exists.
    // If no display is named, main returns 1 before Qt tries to open one.
    std::optional<vpn::DisplayStartGuard> noDisplay;
    noDisplay.emplace("Pellory",
                      "Without a display, Pellory's commands do the same work: pellory import, "
                      "pellory document, pellory profile and pellory connect (pellory --help "
                      "tells more).");
    if (!noDisplay->displayNamed())
        return 1;
    QApplication app(argc, argv);
    noDisplay.reset();
    QApplication::setApplicationName(QStringLiteral("Pellory"));
    QApplication::setOrganizationName(QStringLiteral("vpn-suite"));
    vpn::setDesktopIdentity("org.vpnsuite.Pellory");
    // Closing the window asks the controller, which saves the ID and then quits.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Imports a VPN client configuration and prepares the connection. "
                       "Run \"pellory --help\" without a display for the commands."));
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the window to FILE once started, then quit."),
        QStringLiteral("FILE"));
    parser.addOption(screenshotOption);
    parser.process(app);

    // The services hold plain pointers to the locals that follow. These locals live until main
    // returns, and they are declared before configurator, so they outlast it and app.exec().
    pellory::ClientServices services;
    services.applicationSupportDirectory = vpn::userDataFolder();
    vpn::SettingsUserDefaults defaults("pellory");
    vpn::QtAlerts alerts;
    vpn::DesktopWorkspace workspace = vpn::DesktopWorkspace::fromEnvironment();
    vpn::QtPanels panels;
    vpn::QtPasteboard pasteboard;
    services.defaults = &defaults;
    services.alerts = &alerts;
    services.workspace = &workspace;
    services.panels = &panels;
    services.pasteboard = &pasteboard;
    vpn::QtPasswordPrompt prompt;
    // The window path builds its own executor, which prompts through a window rather than the
    // terminal prompt used by commands.
    const auto rights = vpn::createPrivilegedExecutor(vpn::privilegeModeFromEnvironment(), &prompt);
    rights->setPurpose("Pellory needs administrator rights to add the VPN connection to "
                       "NetworkManager.");
    vpn::NetworkManagerConnections networkManager(vpn::NetworkManagerConnections::Places::system(),
                                                  rights.get());
    services.networkManager = &networkManager;

    // The configurator and the application exist before the claim, so that the claim's callback
    // can bring this process's window forward.
    pellory::ClientConfigurator configurator(services);
    pellory::PelloryApplication application(configurator);

    // One window per user: a second start brings this one forward and ends.
    vpn::LocalSocketSingleInstance instance(vpn::singleInstanceKey("pellory"));
    // There are three outcomes: Refused ends with 1, AnotherRuns ends with 0 after the running
    // copy was asked to show its window, and any other result carries on here.
    const auto claim = instance.claim([&application] { application.showWindow(); });
    if (claim == vpn::SingleInstance::Claim::Refused) {
        std::fprintf(stderr, "Pellory cannot start: %s.\n", instance.refusal().c_str());
        return 1;
    }
    if (claim == vpn::SingleInstance::Claim::AnotherRuns) {
        std::fprintf(stderr, "Pellory is already running; its window was brought forward.\n");
        return 0;
    }

    // start creates the window, so alerts, prompt and panels can only be given their parent window
    // after this call.
    application.start();
    alerts.setWindow(application.clientWindow());
    prompt.setWindow(application.clientWindow());
    panels.setWindow(application.clientWindow());

    if (parser.isSet(screenshotOption)) {
        const QString file = parser.value(screenshotOption);
        // The timer fires 500 ms after the event loop starts. It saves a PNG of the window and
        // ends the loop with 0 on success or 1 on failure, and that code is what app.exec()
        // returns.
        QTimer::singleShot(500, &app, [&application, file] {
            QWidget *window = application.clientWindow();
            const bool saved = window && window->grab().save(file, "PNG");
            std::fprintf(saved ? stdout : stderr,
                         saved ? "Screenshot saved to %s\n" : "Could not save a screenshot to %s\n",
                         qPrintable(file));
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}

// Tarnwick, the VPN server configurator: the window, or with a command the same
// controller without one.
#include "CommandLine.h"
#include "CurlHttpClient.h"
#include "DesktopIdentity.h"
#include "DesktopWorkspace.h"
#include "DisplayStartGuard.h"
#include "LocalSocketSingleInstance.h"
#include "PrivilegedExecutor.h"
#include "QtAlerts.h"
#include "QtBackgroundRunner.h"
#include "QtPanels.h"
#include "QtPasswordPrompt.h"
#include "QtScheduler.h"
#include "Reachability.h"
#include "ServerConfigurator.h"
#include "ServerWindow.h"
#include "SettingsUserDefaults.h"
#include "StatusMenu.h"
#include "TarnwickApplication.h"
#include "TerminalPasswordPrompt.h"
#include "WindowArguments.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QProgressDialog>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

namespace {

/// The network look-ups' services, and where they go: the reference domain and the
/// public-address service are settings ("referenceDomain", "publicAddressURL") with
/// sound defaults.
struct NetworkServices
{
    explicit NetworkServices(vpn::UserDefaults &defaults)
    {
        settings.reachability = &reachability;
        settings.http = &http;
        if (auto domain = defaults.stringForKey("referenceDomain"); domain && !domain->empty())
            settings.referenceDomain = *domain;
        if (auto url = defaults.stringForKey("publicAddressURL"); url && !url->empty()) {
            settings.publicAddressUrl = *url;
            // The reachability test asks for the service's own host.
            const auto start = url->find("://");
            const auto hostStart = start == std::string::npos ? 0 : start + 3;
            const auto hostEnd = url->find_first_of(":/", hostStart);
            settings.publicAddressHost = url->substr(hostStart, hostEnd - hostStart);
        }
    }
    vpn::RouteReachability reachability;
    // The look-ups run while the window waits: a dead service must not hold it long.
    vpn::CurlHttpClient http{15};
    tarnwick::NetworkSettings settings;
};

/// A command runs before any Qt application exists: it needs no display and
/// creates no window.
int runCommand(const std::vector<std::string> &arguments)
{
    tarnwick::ConfiguratorServices services;
    services.paths = vpn::SystemPaths::fromEnvironment();
    vpn::SettingsUserDefaults defaults("tarnwick");
    services.defaults = &defaults;
    NetworkServices network(defaults);
    services.network = network.settings;
    vpn::TerminalPasswordPrompt passwordPrompt(std::cerr);
    return tarnwick::CommandLine::run(arguments, std::cin, std::cout, std::cerr, services,
                                      &passwordPrompt);
}

} // namespace

int main(int argc, char *argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (tarnwick::CommandLine::wanted(arguments))
        return runCommand(arguments);
    // The window's options are read before anything reaches for a display.
    const auto windowArguments = vpn::readWindowArguments(
        arguments, {{"--system-root", true}, {"--privileges", true}, {"--screenshot", true}});
    if (const int status = vpn::endBeforeWindow(windowArguments, "tarnwick", tarnwick::CommandLine::usage());
        status >= 0)
        return status;

    std::optional<vpn::DisplayStartGuard> noDisplay;
    noDisplay.emplace("Tarnwick",
                      "Without a display, Tarnwick's commands do the same work: tarnwick show, "
                      "set, users, start, stop, status, id, export, import, autoconfig, "
                      "addresses and log (tarnwick --help tells more).");
    if (!noDisplay->displayNamed())
        return 1;
    QApplication app(argc, argv);
    noDisplay.reset();
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setOrganizationName(QStringLiteral("vpn-suite"));
    vpn::setDesktopIdentity("org.vpnsuite.Tarnwick");
    // Closing the window leaves the program in the tray; its menu quits.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Configures, starts and stops the L2TP/IPSec and PPTP VPN server."));
    parser.addHelpOption();
    const QCommandLineOption rootOption(
        QStringLiteral("system-root"),
        QStringLiteral("Work on the system files under DIR instead of the real system."),
        QStringLiteral("DIR"));
    const QCommandLineOption privilegesOption(
        QStringLiteral("privileges"),
        QStringLiteral("How to gain administrator rights: system (default), sandbox "
                       "(run as yourself) or sandbox-refuse."),
        QStringLiteral("MODE"));
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the window to FILE once started, then quit."),
        QStringLiteral("FILE"));
    parser.addOptions({rootOption, privilegesOption, screenshotOption});
    parser.process(app);

    tarnwick::ConfiguratorServices services;
    services.paths = parser.isSet(rootOption) ? vpn::SystemPaths::fromArguments(argc, argv)
                                              : vpn::SystemPaths::fromEnvironment();
    // One configurator per user and system root: a second start brings the first
    // one's window forward and ends.
    vpn::LocalSocketSingleInstance instance(
        vpn::singleInstanceKey("tarnwick", services.paths.root()));
    std::function<void()> showWindow;
    const auto claim = instance.claim([&showWindow] {
        if (showWindow)
            showWindow();
    });
    if (claim == vpn::SingleInstance::Claim::Refused) {
        std::fprintf(stderr, "Tarnwick cannot start: %s.\n", instance.refusal().c_str());
        return 1;
    }
    if (claim == vpn::SingleInstance::Claim::AnotherRuns) {
        std::fputs("Tarnwick is already running; its window was brought forward.\n", stdout);
        return 0;
    }
    // The helper programs started without sudo (the sandbox) find the same root.
    if (services.paths.isSandboxed())
        qputenv("VPN_SYSTEM_ROOT", QByteArray::fromStdString(services.paths.root()));
    const auto mode = parser.isSet(privilegesOption)
                          ? vpn::privilegeModeFromText(parser.value(privilegesOption).toStdString())
                          : vpn::privilegeModeFromEnvironment();
    vpn::QtPasswordPrompt passwordPrompt;
    auto privileges = vpn::createPrivilegedExecutor(mode, &passwordPrompt);
    vpn::SettingsUserDefaults defaults("tarnwick");
    vpn::QtScheduler scheduler;
    vpn::QtAlerts alerts;
    // QDesktopServices only says whether the opener started; ours says whether it opened.
    vpn::DesktopWorkspace workspace = vpn::DesktopWorkspace::fromEnvironment();
    vpn::QtPanels panels;
    vpn::QtPasteboard pasteboard;
    services.panels = &panels;
    services.pasteboard = &pasteboard;
    services.alerts = &alerts;
    services.workspace = &workspace;
    services.privileges = privileges.get();
    services.defaults = &defaults;
    services.scheduler = &scheduler;
    NetworkServices network(defaults);
    services.network = network.settings;
    vpn::QtBackgroundRunner background;
    services.background = &background;

    tarnwick::ServerConfigurator configurator(services);
    tarnwick::StatusMenu statusMenu(configurator);
    tarnwick::TarnwickApplication application(configurator);
    QWidget *window = application.createWindow();
    alerts.setWindow(window);
    panels.setWindow(window);
    passwordPrompt.setWindow(window);
    showWindow = [&application] { application.showWindow(); };
    // Long exports show how far they have come, over the window, which keeps painting.
    std::unique_ptr<QProgressDialog> progress;
    configurator.setProgressHandler([&progress, window](std::size_t done, std::size_t total) {
        if (done >= total) {
            progress.reset();
            return;
        }
        if (!progress) {
            progress =
                std::make_unique<QProgressDialog>(QObject::tr("Writing the client configurations…"),
                                                  QString(), 0, static_cast<int>(total), window);
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(300);
        }
        progress->setValue(static_cast<int>(done));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    application.start();

    if (parser.isSet(screenshotOption)) {
        const QString file = parser.value(screenshotOption);
        // Wait for the first status tick so the picture shows the server's state.
        QTimer::singleShot(1500, &app, [&application, file] {
            QWidget *window = application.serverWindow();
            const bool saved = window && window->grab().save(file, "PNG");
            std::fprintf(saved ? stdout : stderr,
                         saved ? "Screenshot saved to %s\n" : "Could not save a screenshot to %s\n",
                         qPrintable(file));
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}

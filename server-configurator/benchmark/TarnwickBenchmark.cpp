// Measures what the configurator costs where lists grow and ticks repeat:
//   tarnwick-benchmark [ACCOUNTS]
// - start-up of the real window (offscreen) on a sandbox server with 10 accounts
//   and with ACCOUNTS (default 10,000): reading the installed files and filling
//   the account table;
// - one status tick (the daemon check through the process list);
// - the export of one client file per account for ACCOUNTS accounts.
// Run on the release build; numbers go to standard output.
#include "Panels.h"
#include "PrivilegedExecutorSandbox.h"
#include "PropertyList.h"
#include "ServerConfigurator.h"
#include "ServerWindow.h"
#include "SettingsUserDefaults.h"
#include "TarnwickApplication.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

/// A sandbox root with an installed server of `accounts` accounts.
fs::path makeServer(const fs::path &root, int accounts)
{
    vpn::PlistValue::Array list;
    for (int i = 1; i <= accounts; ++i)
        list.emplace_back(vpn::PlistValue::Dictionary{{"User", "user" + std::to_string(i)},
                                                      {"Password", "pw" + std::to_string(i)}});
    const vpn::SystemPaths paths(root.string());
    fs::create_directories(
        fs::path(paths.map(tarnwick::ServerConfigurator::kUsersFile)).parent_path());
    vpn::PropertyList::writeFile(paths.map(tarnwick::ServerConfigurator::kUsersFile), list,
                                 vpn::PropertyList::Format::Xml);
    const auto settings = paths.map(tarnwick::ServerConfigurator::kRemoteAccessFile);
    fs::create_directories(fs::path(settings).parent_path());
    vpn::PropertyList::writeFile(
        settings,
        vpn::PlistValue::Dictionary{{"ActiveServers", vpn::PlistValue::Array{"com.apple.ppp.l2tp"}},
                                    {"Servers", vpn::PlistValue::Dictionary{}}},
        vpn::PropertyList::Format::Xml);
    return root;
}

double startSeconds(const fs::path &root)
{
    tarnwick::ConfiguratorServices services;
    services.paths = vpn::SystemPaths(root.string());
    services.workingDir = (root / "work").string();
    vpn::PrivilegedExecutorSandbox privileges;
    vpn::MemoryUserDefaults defaults;
    services.privileges = &privileges;
    services.defaults = &defaults;
    const auto start = Clock::now();
    tarnwick::ServerConfigurator main(services);
    tarnwick::TarnwickApplication menu(main);
    menu.start();
    QApplication::processEvents();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (main.controls.usersTableController.count() == 0)
        std::fprintf(stderr, "no accounts were read\n");
    return seconds;
}

/// Answers the folder and save dialogs with places in one folder.
class FolderAnswer : public vpn::Panels
{
public:
    explicit FolderAnswer(std::string folder) : m_folder(std::move(folder)) {}
    std::optional<std::string> runSavePanel(const std::string &) override
    {
        return m_folder + "/all";
    }
    std::optional<std::string> runOpenPanel() override { return {}; }
    std::optional<std::string> runDirectoryPanel(const std::string &) override { return m_folder; }

private:
    std::string m_folder;
};

double exportSeconds(const fs::path &root, bool each)
{
    tarnwick::ConfiguratorServices services;
    services.paths = vpn::SystemPaths(root.string());
    services.workingDir = (root / "work").string();
    vpn::PrivilegedExecutorSandbox privileges;
    vpn::MemoryUserDefaults defaults;
    fs::create_directories(root / "exports");
    FolderAnswer panels((root / "exports").string());
    services.privileges = &privileges;
    services.defaults = &defaults;
    services.panels = &panels;
    tarnwick::ServerConfigurator main(services);
    main.start();
    main.setStringValueID("benchmark-id");
    const auto start = Clock::now();
    if (each)
        main.saveConfigFileForEachUser();
    else
        main.saveConfigFileForAllUsers();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    size_t files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(root / "exports"))
        files += entry.is_regular_file() ? 1 : 0;
    std::printf("(%zu files written)\n", files);
    return seconds;
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int many = argc > 1 ? std::atoi(argv[1]) : 10000;
    char pattern[] = "/tmp/tarnwick-benchmark-XXXXXX";
    const fs::path work = ::mkdtemp(pattern);

    const double few = startSeconds(makeServer(work / "few", 10));
    const double lots = startSeconds(makeServer(work / "many", many));
    std::printf("start with 10 accounts:      %8.3f s\n", few);
    std::printf("start with %d accounts:  %8.3f s  (%.2f times the start with 10)\n", many, lots,
                lots / few);

    // The status tick on the real system's process list, as the running program does.
    tarnwick::ConfiguratorServices services;
    services.workingDir = (work / "tick").string();
    vpn::MemoryUserDefaults defaults;
    services.defaults = &defaults;
    tarnwick::ServerConfigurator main(services);
    constexpr int ticks = 1000;
    const double before = cpuSeconds();
    for (int i = 0; i < ticks; ++i)
        main.setControlVPN();
    std::printf("status tick:                 %8.3f ms of CPU each\n",
                (cpuSeconds() - before) * 1000.0 / ticks);
    std::printf("export for each of %d users: %8.3f s\n", many, exportSeconds(work / "many", true));
    std::printf("export for all %d users:     %8.3f s\n", many,
                exportSeconds(work / "many", false));
    fs::remove_all(work);
    return 0;
}

// Measures what the configurator costs where lists grow and ticks repeat:
//   tarnwick-benchmark [ACCOUNTS]
// - start-up of the real window (offscreen) on a sandbox server with 10 accounts
//   and with ACCOUNTS (default 10,000): reading the installed files and filling
//   the account table;
// - one status tick (the daemon check through the process list);
// - the export of one client file per account for ACCOUNTS accounts;
// - a save (the core's saveParam) on a sandbox server with 10 and with ACCOUNTS
//   accounts, through the sandbox privilege executor and the privileged helper
//   built beside the program: the median of several saves, its wall time and the
//   CPU time of the configurator and of the helper runs it waited for.
// Run on the release build; numbers go to standard output.
#include "Panels.h"
#include "PrivilegedExecutorSandbox.h"
#include "PropertyList.h"
#include "ServerConfigurator.h"
#include "ServerWindow.h"
#include "SettingsUserDefaults.h"
#include "TarnwickApplication.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

/// CPU time of the finished children this process waited for (the helper and what it ran).
double childCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct SaveCost
{
    double wallSeconds = 0;      ///< median wall time of one save
    double ownCpuSeconds = 0;    ///< median CPU time of the configurator itself in one save
    double helperCpuSeconds = 0; ///< median CPU time of the helper runs of one save
    int failed = 0;              ///< saves that did not install the files
};

/// Saves the window's settings `repetitions` times on the sandbox server at `root`:
/// L2TP on with a pool and a shared secret, the accounts the server was made with.
SaveCost saveCost(const fs::path &root, int repetitions)
{
    tarnwick::ConfiguratorServices services;
    services.paths = vpn::SystemPaths(root.string());
    services.workingDir = (root / "work").string();
    vpn::PrivilegedExecutorSandbox privileges;
    vpn::MemoryUserDefaults defaults;
    services.privileges = &privileges;
    services.defaults = &defaults;
    tarnwick::ServerConfigurator main(services);
    main.start();
    auto &o = main.controls;
    o.service(vpn::keys::kL2tpService).enabled.setState(1);
    o.service(vpn::keys::kL2tpService).firstAddress.setStringValue("10.8.0.10");
    o.service(vpn::keys::kL2tpService).lastAddress.setStringValue("10.8.0.60");
    main.setSharedSecretValue("benchmark secret");

    SaveCost cost;
    std::vector<double> wall, cpu, helperCpu;
    for (int i = 0; i < repetitions; ++i) {
        const double cpuBefore = cpuSeconds();
        const double helperBefore = childCpuSeconds();
        const auto start = Clock::now();
        const bool saved = main.saveParam();
        wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        cpu.push_back(cpuSeconds() - cpuBefore);
        helperCpu.push_back(childCpuSeconds() - helperBefore);
        cost.failed += saved ? 0 : 1;
    }
    // What the helper installed: every account of the window.
    std::ifstream installed(services.paths.map(tarnwick::ServerConfigurator::kUsersFile));
    const std::string text{std::istreambuf_iterator<char>(installed),
                           std::istreambuf_iterator<char>()};
    size_t users = 0;
    for (size_t at = text.find("<key>User</key>"); at != std::string::npos;
         at = text.find("<key>User</key>", at + 1))
        ++users;
    std::printf("(%zu accounts installed)\n", users);
    cost.wallSeconds = median(wall);
    cost.ownCpuSeconds = median(cpu);
    cost.helperCpuSeconds = median(helperCpu);
    return cost;
}

void reportSave(int accounts, const SaveCost &cost, int repetitions)
{
    std::printf("save with %d accounts:   %8.3f s  (median of %d saves; CPU: %.4f s the "
                "configurator's, %.4f s the helper's)%s\n",
                accounts, cost.wallSeconds, repetitions, cost.ownCpuSeconds, cost.helperCpuSeconds,
                cost.failed ? "  SOME SAVES FAILED" : "");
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

    constexpr int saves = 5;
    reportSave(10, saveCost(work / "few", saves), saves);
    reportSave(many, saveCost(work / "many", saves), saves);
    fs::remove_all(work);
    return 0;
}

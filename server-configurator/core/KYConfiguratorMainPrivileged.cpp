// Privileged execution: scripts staged in the working directory and run as the
// superuser, finished when they append to the completion marker.
#include "KYConfiguratorMain.h"

#include "AtomicFile.h"
#include "ProcessRunner.h"
#include "PropertyList.h"
#include "ShellQuote.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char *kScriptName = "/copy_file_perm.sh";
constexpr const char *kMarkerName = "/checkCopy";
constexpr auto kMarkerWait = std::chrono::milliseconds(1000);
constexpr auto kMarkerPoll = std::chrono::milliseconds(5);

bool isAscii(const std::string &text)
{
    for (unsigned char c : text) {
        if (c > 0x7f)
            return false;
    }
    return true;
}

std::string productVersion(const std::string &path)
{
    const auto plist = vpn::PropertyList::readFile(path);
    const vpn::PlistValue *version = plist ? plist->find("ProductVersion") : nullptr;
    const std::string *text = version ? version->asString() : nullptr;
    return text ? *text : std::string();
}

} // namespace

std::string KYConfiguratorMain::getCurrentDir() const
{
    return m_services.paths.preferencesFolder();
}

std::string KYConfiguratorMain::markerCommand() const
{
    return "echo 'YES'>>" + vpn::shellQuote(getCurrentDir() + kMarkerName);
}

std::string KYConfiguratorMain::writeScript(const std::string &commandText) const
{
    if (!isAscii(commandText))
        return {};
    const std::string dir = getCurrentDir();
    std::error_code error;
    fs::create_directories(dir, error);

    // Written for its owner only and renamed into place, so no one else can read or
    // swap it at any moment.
    const std::string path = dir + kScriptName;
    return vpn::writeFileAtomically(path, commandText, 0600) ? path : std::string();
}

void KYConfiguratorMain::runShFileAdmin(const std::string &scriptPath, const std::string &input)
{
    runScriptAsSuperuser(scriptPath, input, false);
}

std::optional<std::string> KYConfiguratorMain::runScriptAsSuperuser(const std::string &scriptPath,
                                                                    const std::string &input,
                                                                    bool readOutput)
{
    // A marker left by a script that finished after an earlier wait had ended must
    // not end this wait early.
    const std::string marker = getCurrentDir() + kMarkerName;
    std::error_code error;
    fs::remove(marker, error);

    const std::string script = fs::path(scriptPath).lexically_normal().string();
    std::optional<std::string> output;
    vpn::ChildProcess child;
    if (m_authorizationRef && !script.empty())
        child = m_authorizationRef->executeWithPrivileges(m_services.paths.map("/bin/sh"), {script},
                                                          input);
    if (readOutput && child.isValid())
        output = child.readAllOutput();

    const auto deadline = std::chrono::steady_clock::now() + kMarkerWait;
    while (!fs::exists(marker, error) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kMarkerPoll);
    fs::remove(marker, error);
    fs::remove(script, error);
    return output;
}

void KYConfiguratorMain::createSysDirectory()
{
    const std::string dir = m_services.paths.map("/Users/Shared/.vpn");
    std::error_code error;
    if (fs::exists(dir, error))
        return;
    fs::create_directories(dir, error);
    vpn::ProcessRunner::run(m_services.paths.map("/bin/chmod"), {"0770", dir});
    vpn::ProcessRunner::run(m_services.paths.map("/usr/sbin/chown"),
                            {":" + vpn::SystemPaths::groupName("localaccounts"), dir});
}

bool KYConfiguratorMain::checkAuthorization()
{
    if (!m_services.privileges)
        return false;
    m_services.privileges->freeAuthorization();
    m_authorizationRef = nullptr;
    if (!m_services.privileges->createAuthorization())
        return false;
    m_authorizationRef = m_services.privileges;
    vpn::ChildProcess echo =
        m_authorizationRef->executeWithPrivileges(m_services.paths.map("/bin/echo"), {});
    return echo.isValid();
}

bool KYConfiguratorMain::checkVersionOs() const
{
    const std::string path =
        m_services.paths.map("/System/Library/CoreServices/SystemVersion.plist");
    std::error_code error;
    // Linux has no such file; its file dialogs can always preset a name.
    if (!fs::exists(path, error))
        return true;
    // The first four characters read as a decimal number ("10.7.4" -> 10.7). The
    // reading ignores the locale, which a GUI program sets from the environment.
    const std::string version = productVersion(path).substr(0, 4);
    double number = 0;
    std::from_chars(version.data(), version.data() + version.size(), number);
    return number > 10.5;
}

} // namespace tarnwick

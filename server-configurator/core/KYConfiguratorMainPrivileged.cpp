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
    return m_services.workingDir.empty() ? m_services.paths.preferencesFolder()
                                         : m_services.workingDir;
}

void KYConfiguratorMain::setPrivilegePurpose(const std::string &purpose)
{
    if (m_services.privileges)
        m_services.privileges->setPurpose("Tarnwick needs administrator rights to " + purpose +
                                          ".");
}

bool KYConfiguratorMain::acquireRightsFor(const std::string &purpose)
{
    setPrivilegePurpose(purpose);
    if (!m_authorizationRef) {
        m_privilegeProblem = "Administrator rights cannot be asked for on this machine.";
        return false;
    }
    if (m_authorizationRef->acquireRights())
        return true;
    m_privilegeProblem = vpn::privilegeFailureText(m_authorizationRef->lastFailure());
    return false;
}

std::string KYConfiguratorMain::markerCommand() const
{
    return "echo 'YES'>>" + vpn::shellQuote(getCurrentDir() + kMarkerName);
}

std::string KYConfiguratorMain::writeScript(const std::string &commandText) const
{
    if (!isAscii(commandText)) {
        m_privilegeProblem = "A command holds characters other than ASCII and was not run.";
        return {};
    }
    const std::string dir = getCurrentDir();
    std::error_code error;
    // The folder holds staged copies of the server's files, secrets among them.
    vpn::createFolders(dir, 0700);

    // Written for its owner only and renamed into place, so no one else can read or
    // swap it at any moment.
    const std::string path = dir + kScriptName;
    // Whatever the umask Tarnwick was started with, what the script makes as root is
    // never writable by others.
    if (vpn::writeFileAtomically(path, "umask 022; " + commandText, 0600))
        return path;
    m_privilegeProblem = "Tarnwick's working folder " + dir +
                         " cannot be written, so nothing could be run with administrator rights. "
                         "Check that the folder belongs to you.";
    return {};
}

bool KYConfiguratorMain::runShFileAdmin(const std::string &scriptPath, const std::string &input)
{
    runScriptAsSuperuser(scriptPath, input, false);
    return m_lastScriptRan;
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
    m_lastScriptRan = false;
    if (script.empty())
        return output;
    if (!m_authorizationRef || !m_authorizationRef->acquireRights()) {
        // Nothing runs, so no marker can come: there is nothing to wait for.
        m_privilegeProblem = m_authorizationRef
                                 ? vpn::privilegeFailureText(m_authorizationRef->lastFailure())
                                 : "Administrator rights cannot be asked for on this machine.";
        fs::remove(script, error);
        return output;
    }
    vpn::ChildProcess child =
        m_authorizationRef->executeWithPrivileges(m_services.paths.map("/bin/sh"), {script}, input);
    if (readOutput && child.isValid())
        output = child.readAllOutput();

    const auto deadline = m_services.steadyNow() + kMarkerWait;
    while (child.isValid() && !fs::exists(marker, error) && m_services.steadyNow() < deadline)
        m_services.pause(kMarkerPoll);
    m_lastScriptRan = fs::exists(marker, error);
    if (!m_lastScriptRan)
        m_privilegeProblem = "The command run with administrator rights did not finish.";
    fs::remove(marker, error);
    fs::remove(script, error);
    return output;
}

bool KYConfiguratorMain::createSysDirectory()
{
    const std::string dir = m_services.paths.map(kSharedFolder);
    std::error_code error;
    if (fs::is_directory(dir, error))
        return true;
    // The folder belongs to the administrators and the group of local accounts:
    // made, given its mode and its group in one privileged step, since the
    // person's own rights cannot give a folder away.
    const std::string quoted = vpn::shellQuote(dir);
    const std::string command = "mkdir -p " + quoted + "; chmod 0770 " + quoted +
                                "; chown :" + vpn::SystemPaths::groupName("localaccounts") + " " +
                                quoted + "; " + markerCommand();
    setPrivilegePurpose("create the folder that keeps the configurator ID");
    const std::string script = writeScript(command);
    if (!script.empty())
        runShFileAdmin(script);
    if (fs::is_directory(dir, error))
        return true;
    if (m_privilegeProblem.empty() || m_lastScriptRan)
        m_privilegeProblem = "The folder " + dir + " could not be created.";
    return false;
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
    setPrivilegePurpose("show the passwords, the shared secret or the configurator ID");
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

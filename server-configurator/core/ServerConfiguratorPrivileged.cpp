// Privileged execution: every change to the system is one of the privileged
// helper's fixed operations, its data on the helper's standard input; the
// configurator waits for the helper's end and reads its exit status.
#include "ServerConfigurator.h"

#include "PrivateFolder.h"
#include "PropertyList.h"
#include "ServerFiles.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

std::string productVersion(const std::string &path)
{
    const auto plist = vpn::PropertyList::readFile(path);
    const vpn::PlistValue *version = plist ? plist->find("ProductVersion") : nullptr;
    const std::string *text = version ? version->asString() : nullptr;
    return text ? *text : std::string();
}

} // namespace

std::string ServerConfigurator::getCurrentDir() const
{
    return m_services.workingDir.empty() ? m_services.paths.preferencesFolder()
                                         : m_services.workingDir;
}

std::optional<std::string> ServerConfigurator::privateWorkingFolder() const
{
    const std::string dir = getCurrentDir();
    if (dir.empty()) {
        m_privilegeProblem = "This account has no home folder (HOME is not set and the password "
                             "database names none), so Tarnwick has no folder of its own to work "
                             "in. Set HOME or XDG_CONFIG_HOME to a folder of your own.";
        return std::nullopt;
    }
    std::string why;
    auto folder = vpn::preparePrivateFolder(dir, &why);
    if (!folder)
        m_privilegeProblem = why;
    return folder;
}

void ServerConfigurator::setPrivilegePurpose(const std::string &purpose)
{
    if (m_services.privileges)
        m_services.privileges->setPurpose("Tarnwick needs administrator rights to " + purpose +
                                          ".");
}

bool ServerConfigurator::acquireRightsFor(const std::string &purpose)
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

bool ServerConfigurator::runPrivileged(const std::vector<std::string> &operation,
                                       const vpn::HelperFields &input, vpn::HelperFields *answer)
{
    if (!m_authorizationRef) {
        m_privilegeProblem = "Administrator rights cannot be asked for on this machine.";
        return false;
    }
    vpn::HelperReply reply =
        m_authorizationRef->runHelper(vpn::helperWords(m_services.paths.root(), operation), input);
    if (!reply.done()) {
        m_privilegeProblem = reply.error;
        return false;
    }
    if (answer)
        *answer = std::move(reply.fields);
    return true;
}

bool ServerConfigurator::createSysDirectory()
{
    const std::string dir = m_services.paths.map(vpn::kSharedFolder);
    std::error_code error;
    if (fs::is_directory(dir, error))
        return true;
    // The folder belongs to root and the group of the suite's administrators, made
    // and given its owner and mode by the helper, since the person's own rights
    // cannot give a folder away.
    setPrivilegePurpose("create the folder that keeps the configurator ID");
    if (runPrivileged({"make-id-folder"}) && fs::is_directory(dir, error))
        return true;
    if (m_privilegeProblem.empty())
        m_privilegeProblem = "The folder " + dir + " could not be created.";
    return false;
}

bool ServerConfigurator::checkAuthorization()
{
    if (!m_services.privileges)
        return false;
    // A command asked for its rights a moment ago, for this same action: asking
    // again within it would only be a second password for one action.
    if (m_oneActionPerRun && m_authorizationRef) {
        setPrivilegePurpose("show the passwords, the shared secret or the configurator ID");
        return runPrivileged({"check"});
    }
    m_services.privileges->freeAuthorization();
    m_authorizationRef = nullptr;
    if (!m_services.privileges->createAuthorization())
        return false;
    m_authorizationRef = m_services.privileges;
    setPrivilegePurpose("show the passwords, the shared secret or the configurator ID");
    return runPrivileged({"check"});
}

bool ServerConfigurator::checkVersionOs() const
{
    const std::string path = m_services.paths.map(vpn::kSystemVersionFile);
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

/*
 * Carries out each operation the helper accepts. run matches the first word and the exact count of
 * arguments to one private method, which takes its data from the input fields, leaves its answer
 * in output, and sets "error" through fail when it goes wrong. Every file is reached through a
 * FolderHandle opened on a trusted folder, at a path that m_settings.paths maps, so a system root
 * moves all of them together. Programs run only through runSuiteProgram: it checks the first
 * usable candidate on an open descriptor, runs that same descriptor, and hands the program's
 * output to collect. owner, rootGroup and administrators give root's ids only when the helper runs
 * as root.
 */
#include "PrivilegedOperations.h"
#include "SettingsKeys.h"

#include "FolderHandle.h"
#include "Keychain.h"
#include "KeychainStatus.h"
#include "PropertyList.h"
#include "ServerCertificates.h"
#include "ServerFiles.h"
#include "ServerSettings.h"
#include "VpnProtocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace helper {

namespace fs = std::filesystem;
using vpn::FolderHandle;
using vpn::HelperFields;

namespace {

// Upper bound, 64 MiB, on the bytes read from any one server file, here and in setStartAtBoot.
constexpr std::size_t kMaxServerFile = 64 * 1024 * 1024;
constexpr const char *kKeychainService = vpn::keys::kSecretService;
constexpr const char *kSystemKeychain = vpn::kSystemKeychainFile;

/// Installed places of the suite's programs; a build tree keeps them beside this one.
#ifndef SUITE_INSTALLED_DAEMON
#define SUITE_INSTALLED_DAEMON "/usr/local/sbin/vpnd"
#endif
#ifndef SUITE_INSTALLED_DRAVIK
#define SUITE_INSTALLED_DRAVIK "/usr/local/bin/dravik"
#endif

// Puts the sentence under "error" and returns kFailed, so each failure branch is a single return.
// Fields already set in output stay there beside it.
int fail(HelperFields &output, std::string why)
{
    output["error"] = std::move(why);
    return PrivilegedOperations::kFailed;
}

// Parent folder as text: "/etc/ppp/chap-secrets" gives "/etc/ppp", and a bare name gives an empty
// string.
std::string folderOf(const std::string &path)
{
    return fs::path(path).parent_path().string();
}

// Last component only: "/etc/ppp/chap-secrets" gives "chap-secrets", and a path ending in '/'
// gives an empty string.
std::string nameOf(const std::string &path)
{
    return fs::path(path).filename().string();
}

/// The group of the suite's administrators; root's group where the install made none.
gid_t administratorsGroup()
{
    // getgrnam gives null when no such group exists, and 0 is then used.
    const group *entry = ::getgrnam(vpn::kAdministratorsGroup);
    return entry ? entry->gr_gid : 0;
}

// The whole text must parse, and the value must be of the wanted kind: a dictionary passed where
// an array is wanted gives false.
bool isPropertyList(const std::string &bytes, bool wantArray)
{
    const auto value = vpn::PropertyList::read(std::string_view(bytes));
    return value && (wantArray ? value->isArray() : value->isDictionary());
}

/// Reads what the child writes until it closes its end, then waits for it.
int collect(pid_t pid, int fd, std::string &said)
{
    // Reading goes on to end of file even past the 64 KiB kept, so the child never blocks on a
    // full pipe. One chunk may still take said up to 4095 bytes past that limit.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (said.size() < 64 * 1024)
            said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    int status = 0;
    // waitpid is retried after a signal interrupts it, so the child is always reaped before its
    // status is read.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child killed by a signal gives 128 plus its number, so SIGKILL (9) gives 137. Any other
    // kind of end gives 128.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Strips trailing newlines, carriage returns and spaces only: "ok \r\n" becomes "ok", and leading
// blanks stay.
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

PrivilegedOperations::PrivilegedOperations(OperationSettings settings)
    : m_settings(std::move(settings))
{
}

std::string PrivilegedOperations::usage()
{
    return "check | read-server | install-server | read-secret | store-secret | make-id-folder "
           "| write-id | start-at-boot on|off | start-server | stop-server | "
           "install-connection NAME";
}

int PrivilegedOperations::run(const std::vector<std::string> &words, const HelperFields &input,
                              HelperFields &output)
{
    // An empty word list gives the operation "" with no arguments. That matches nothing and falls
    // through to the refusal below.
    const std::string operation = words.empty() ? std::string() : words[0];
    const std::size_t arguments = words.size() - (words.empty() ? 0 : 1);
    // Arity is exact: an operation given one word too many is refused, not run.
    const auto no = [&](std::size_t count) { return arguments == count; };
    if (operation == "check" && no(0))
        return kDone;
    if (operation == "read-server" && no(0))
        return readServerFiles(output);
    if (operation == "install-server" && no(0))
        return installServerFiles(input, output);
    if (operation == "read-secret" && no(0))
        return readSecret(output);
    if (operation == "store-secret" && no(0))
        return storeSecret(input, output);
    if (operation == "make-id-folder" && no(0))
        return makeIdFolder(output);
    if (operation == "write-id" && no(0))
        return writeId(input, output);
    // Any state other than on or off is refused here, so setStartAtBoot sees only those two.
    if (operation == "start-at-boot" && no(1) && (words[1] == "on" || words[1] == "off"))
        return setStartAtBoot(words[1], output);
    if ((operation == "start-server" || operation == "stop-server") && no(0))
        return controlServer(operation == "start-server", output);
    if (operation == "install-connection" && no(1))
        return installConnection(words[1], input, output);
    // An unknown operation, or a known one with the wrong count of arguments, gives kRefused
    // rather than kFailed.
    output["error"] = "\"" + operation + "\" is not an operation of the VPN server suite's helper";
    return kRefused;
}

int PrivilegedOperations::readServerFiles(HelperFields &output)
{
    // The server's files, and the configurator ID for administrators outside its
    // group. A missing file is no error: the server has not been set up yet.
    const std::pair<const char *, std::string> files[]{
        {"settings", m_settings.paths.map(vpn::kRemoteAccessFile)},
        {"accounts", m_settings.paths.map(vpn::kUsersFile)},
        {"id", m_settings.paths.map(vpn::kSharedFolder) + "/" + vpn::kIdFileName},
        // The IPsec authority's certificate (public), which client configurations carry.
        {"ca-certificate", m_settings.paths.map(vpn::kCertificateFolder) + "/ca.pem"},
    };
    // Files are taken in the order of the list. The first real failure returns at once, and any
    // fields already read remain in output with "error".
    for (const auto &[field, path] : files) {
        std::string why;
        // Only to tell "not set up yet" from a refusal; what is read is opened below.
        if (struct stat info{}; ::lstat(folderOf(path).c_str(), &info) != 0 && errno == ENOENT)
            continue;
        // std::nullopt as the mode: reading passes no mode at all, unlike the write paths, which
        // pass 0755.
        auto folder = FolderHandle::openTrusted(folderOf(path), std::nullopt, &why);
        // The certificate is optional: a folder that cannot be opened trusted only leaves the
        // field out.
        if (!folder && std::string(field) == "ca-certificate")
            continue;
        if (!folder && std::string(field) != "id")
            return fail(output, "The server's files could not be read: " + why + ".");
        if (!folder) {
            // An old install left the ID's folder writable by a group: the ID is still
            // read by descriptor, never through a link.
            if (!(folder = FolderHandle::openTrusted(folderOf(folderOf(path)), std::nullopt)))
                continue;
            // The ID's folder is then opened by name relative to its trusted parent's descriptor,
            // so the parent's path is never walked again.
            folder = folder->openFolder(nameOf(folderOf(path)), std::nullopt);
            if (!folder)
                continue;
        }
        bool missing = false;
        // A file that is absent sets missing and leaves its field out. Any other read failure ends
        // the operation.
        if (auto bytes = folder->readFile(nameOf(path), kMaxServerFile, &missing, &why))
            output[field] = std::move(*bytes);
        else if (!missing)
            return fail(output, "The server's file could not be read: " + why + ".");
    }
    return kDone;
}

int PrivilegedOperations::installServerFiles(const HelperFields &input, HelperFields &output)
{
    const auto settings = input.find("settings");
    const auto accounts = input.find("accounts");
    const auto secrets = input.find("chap-secrets");
    // All three fields are required before anything is written. chap-secrets is taken as it
    // stands, with no check of its form.
    if (settings == input.end() || accounts == input.end() || secrets == input.end())
        return fail(output, "The server's settings, accounts and CHAP secrets must all be given.");
    // Nothing that the daemon could not read goes in; the old files stay.
    if (!isPropertyList(settings->second, false))
        return fail(output, "The server's settings are not a property list dictionary.");
    if (!isPropertyList(accounts->second, true))
        return fail(output, "The server's accounts are not a property list array.");

    // The accounts and the CHAP secrets hold every password: root's alone. The
    // settings name no secret.
    const struct
    {
        std::string path;
        // A reference into input, which outlives the loop, so the bytes are not copied.
        const std::string &bytes;
        mode_t mode;
    } files[]{
        {m_settings.paths.map(vpn::kUsersFile), accounts->second, 0600},
        {m_settings.paths.map(vpn::kChapSecretsFile), secrets->second, 0600},
        {m_settings.paths.map(vpn::kRemoteAccessFile), settings->second, 0644},
    };
    // Written one after another in the order listed. A failure on a later file leaves the earlier
    // ones already replaced.
    for (const auto &file : files) {
        std::string why;
        auto folder = FolderHandle::openTrusted(folderOf(file.path), 0755, &why);
        if (!folder || !folder->writeFile(nameOf(file.path), file.bytes, file.mode, owner(),
                                          rootGroup(), &why))
            return fail(output, "The server's files could not be installed: " + why + ".");
    }
    // A service that proves the server with a certificate gets it now, so client
    // configurations can carry its authority before the server first runs.
    if (auto parsed = vpn::PropertyList::read(std::string_view(settings->second))) {
        const vpn::ServerSettings model = vpn::ServerSettings::fromPlist(*parsed);
        // The certificate is needed only when at least one active service's protocol proves the
        // server with one. Inactive services do not count.
        const bool certificate = std::ranges::any_of(model.services, [](const auto &service) {
            return service.active && service.protocol->usesServerCertificate();
        });
        if (certificate) {
            // ensure is given the server's name and the current time. Its error text goes straight
            // into the sentence shown to the person.
            const auto made =
                vpn::vpnd::ServerCertificates(m_settings.paths.map(vpn::kCertificateFolder))
                    .ensure(model.serverName, std::time(nullptr));
            if (!made)
                return fail(output,
                            "The server's certificate could not be made: " + made.error() + ".");
        }
    }
    return kDone;
}

int PrivilegedOperations::readSecret(HelperFields &output)
{
    const std::string path = m_settings.paths.map(kSystemKeychain);
    std::string why;
    // A keychain folder that is absent or fails the trust check counts as "no secret yet": kDone
    // with no "secret" field.
    if (!FolderHandle::openTrusted(folderOf(path), std::nullopt, &why))
        return kDone; // no keychain yet: no secret
    vpn::Keychain keychain;
    const int status = vpn::Keychain::open(path, keychain);
    // The keychain's own status number goes into the message, since the helper has no text for it.
    if (status != vpn::kKeychainSuccess)
        return fail(output, "The keychain " + path + " cannot be read (status " +
                                std::to_string(status) + ").");
    vpn::Keychain::ItemRef ref = 0;
    // No matching item leaves "secret" out, which is still kDone.
    if (keychain.findGenericPassword(kKeychainService, &ref) == vpn::kKeychainSuccess)
        output["secret"] = keychain.item(ref)->data;
    return kDone;
}

int PrivilegedOperations::storeSecret(const HelperFields &input, HelperFields &output)
{
    const auto secret = input.find("secret");
    if (secret == input.end())
        return fail(output, "No shared secret was given.");
    const std::string path = m_settings.paths.map(kSystemKeychain);
    std::string why;
    // On Linux the keychain's folder exists only once the suite made it.
    if (!FolderHandle::openTrusted(folderOf(path), 0755, &why))
        return fail(output, "The shared secret could not be stored: " + why + ".");
    // The keychain tool stores it, on its standard input: never on a command line.
    std::string said;
    // The installed tool is tried before the one beside this program, and the secret goes on the
    // child's standard input.
    const int status =
        runSuiteProgram({SUITE_INSTALLED_DRAVIK, m_settings.programDir + "/dravik"},
                        {"-passwordstdin", "1", "-path", path}, secret->second, {}, said, why);
    // A negative status means no candidate could be run at all, and why holds the reason.
    if (status < 0)
        return fail(output, "The shared secret could not be stored: " + why + ".");
    // The tool says nothing when it succeeds.
    if (status != 0 || !trimmed(said).empty())
        return fail(output, "The shared secret could not be stored in the keychain " + path + ": " +
                                trimmed(said));
    return kDone;
}

std::optional<FolderHandle> PrivilegedOperations::idFolder(std::string &why) const
{
    const std::string shared = m_settings.paths.map(vpn::kSharedFolder);
    // The parent is opened with 0755 and the shared folder with 0750, the modes used for whatever
    // these calls set up.
    auto parent = FolderHandle::openTrusted(folderOf(shared), 0755, &why);
    auto folder = parent ? parent->openFolder(nameOf(shared), 0750, &why) : std::nullopt;
    // Whatever made it before (a group every account is in, a looser mode), the
    // folder is root's and readable by the suite's administrators only; set on the
    // descriptor, so no link can turn this onto another file.
    if (!folder || !folder->setOwnerAndMode(owner(), administrators(), 0750, &why))
        return std::nullopt;
    return folder;
}

int PrivilegedOperations::makeIdFolder(HelperFields &output)
{
    std::string why;
    // Only the folder's side effects are wanted here; the handle itself is dropped.
    if (!idFolder(why))
        return fail(output, "The folder for the configurator ID could not be made: " + why + ".");
    return kDone;
}

int PrivilegedOperations::writeId(const HelperFields &input, HelperFields &output)
{
    const auto id = input.find("id");
    if (id == input.end())
        return fail(output, "No configurator ID was given.");
    std::string why;
    const auto folder = idFolder(why);
    if (!folder)
        return fail(output, "The folder for the configurator ID could not be made: " + why + ".");
    // A new file renamed over the name: a link someone put there is replaced, never
    // followed, and the mode and group go onto the new file's descriptor.
    if (!folder->writeFile(vpn::kIdFileName, id->second, 0640, owner(), administrators(), &why))
        return fail(output, "The configurator ID could not be stored: " + why + ".");
    return kDone;
}

uid_t PrivilegedOperations::owner() const
{
    // kKeepOwner when not root: a sandbox run leaves files with the running account's owner.
    return m_settings.asRoot ? 0 : FolderHandle::kKeepOwner;
}

gid_t PrivilegedOperations::rootGroup() const
{
    return m_settings.asRoot ? 0 : FolderHandle::kKeepGroup;
}

gid_t PrivilegedOperations::administrators() const
{
    // Root's case looks the group up again on every call. When the group is missing,
    // administratorsGroup gives 0.
    return m_settings.asRoot ? administratorsGroup() : FolderHandle::kKeepGroup;
}

int PrivilegedOperations::setStartAtBoot(const std::string &state, HelperFields &output)
{
    const std::string path = m_settings.paths.map(vpn::kHostconfigFile);
    std::string why;
    auto folder = FolderHandle::openTrusted(folderOf(path), 0755, &why);
    if (!folder)
        return fail(output, "The start at boot could not be changed: " + why + ".");
    bool missing = false;
    // A missing hostconfig file is no error: it is treated as empty text below.
    auto text = folder->readFile(nameOf(path), kMaxServerFile, &missing, &why);
    if (!text && !missing)
        return fail(output, "The start at boot could not be changed: " + why + ".");
    std::string content = text.value_or(std::string());
    const std::string_view setting = vpn::kStartAtBootSetting;
    // The setting is matched as a substring anywhere in the text, not as a whole line.
    const size_t found = content.find(setting);
    // For "on", trailing newlines and spaces are dropped first, then a newline and the setting are
    // added: "A=1\n\n" becomes "A=1\n" plus the setting, with no final newline, and an empty file
    // becomes "\n" plus the setting.
    if (state == "on" && found == std::string::npos) {
        while (!content.empty() && (content.back() == '\n' || content.back() == ' '))
            content.pop_back();
        content += "\n" + std::string(setting);
    } else if (state == "off" && found != std::string::npos) {
        // For "off", only the first occurrence is erased; the newline before it stays.
        content.erase(found, setting.size());
    } else {
        // Nothing to change, whether already on or already off: the file is not rewritten.
        return kDone;
    }
    if (!folder->writeFile(nameOf(path), content, 0644, owner(), rootGroup(), &why))
        return fail(output, "The start at boot could not be changed: " + why + ".");
    return kDone;
}

int PrivilegedOperations::controlServer(bool start, HelperFields &output)
{
    std::vector<std::string> candidates;
    std::vector<std::string> environment;
    // A sandbox runs only the simulator, and VPN_SYSTEM_ROOT carries the sandbox's root to it.
    if (m_settings.paths.isSandboxed()) {
        // A sandbox root has the daemon simulator; its root rides in its environment.
        candidates = {m_settings.programDir + "/vpnd-simulator"};
        environment = {"VPN_SYSTEM_ROOT=" + m_settings.paths.root()};
    } else {
        // Installed places come first, then the known daemon paths, then the build tree;
        // runSuiteProgram takes the first that passes its checks.
        candidates = {SUITE_INSTALLED_DAEMON};
        for (const std::string_view installed : vpn::SystemPaths::kInstalledDaemons)
            candidates.emplace_back(installed);
        candidates.push_back(m_settings.programDir + "/vpnd");
    }
    // The systemd unit is consulted only outside a sandbox, so a sandbox never reaches systemctl.
    if (!m_settings.paths.isSandboxed() && serverIsUnit())
        return controlServerUnit(start, candidates, output);
    std::vector<std::string> arguments;
    // Starting passes no argument at all; stopping passes only --stop.
    if (!start)
        arguments.emplace_back("--stop");
    std::string said;
    std::string why;
    const int status = runSuiteProgram(candidates, arguments, {}, environment, said, why);
    if (status < 0)
        return fail(output, "The VPN server could not be " +
                                std::string(start ? "started: " : "stopped: ") + why + ".");
    // The daemon's own output is preferred as the reason. Its exit status is shown only when it
    // printed nothing.
    if (status != 0)
        return fail(output, trimmed(said).empty() ? "The VPN server's daemon ended with status " +
                                                        std::to_string(status) + "."
                                                  : trimmed(said));
    return kDone;
}

namespace {
// Tried in this order; the first that passes runSuiteProgram's checks is run.
const std::vector<std::string> kSystemctl{"/bin/systemctl", "/usr/bin/systemctl"};
constexpr const char *kServerUnit = "vpnd.service";
} // namespace

bool PrivilegedOperations::serverIsUnit()
{
    struct stat info
    {
    };
    // No systemd folder, or a path there that is not a folder, means no unit, and systemctl is
    // never run.
    if (::stat(m_settings.systemdFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    std::string said;
    std::string why;
    const int status = runSuiteProgram(
        kSystemctl, {"show", "--property=LoadState", "--value", kServerUnit}, {}, {}, said, why);
    // Only the exact text "loaded" counts. Any failure to run systemctl, or any other state, means
    // the daemon is run directly.
    return status == 0 && trimmed(said) == "loaded";
}

int PrivilegedOperations::controlServerUnit(bool start, const std::vector<std::string> &vpnd,
                                            HelperFields &output)
{
    std::string said;
    std::string why;
    if (start) {
        // vpnd's own checks first: their reason is the administrator's to read, where
        // a failed unit would only point to the journal.
        const int checked = runSuiteProgram(vpnd, {"--check"}, {}, {}, said, why);
        if (checked < 0)
            return fail(output, "The VPN server could not be started: " + why + ".");
        if (checked != 0)
            return fail(output, trimmed(said).empty() ? "The VPN server cannot start." : trimmed(said));
        said.clear();
        const int status = runSuiteProgram(kSystemctl, {"start", kServerUnit}, {}, {}, said, why);
        // Any non-zero status fails, including -1, which means systemctl itself could not be run.
        if (status != 0)
            return fail(output, "The VPN server's unit did not start" +
                                    (trimmed(said).empty() ? std::string() : ": " + trimmed(said)) +
                                    ". journalctl -u vpnd says more.");
        return kDone;
    }
    const int status = runSuiteProgram(kSystemctl, {"stop", kServerUnit}, {}, {}, said, why);
    if (status != 0)
        return fail(output, "The VPN server's unit did not stop" +
                                (trimmed(said).empty() ? std::string() : ": " + trimmed(said)) +
                                ".");
    // A server started before the unit was installed, or by hand, is not the unit's:
    // it is stopped directly (with no server running, this only clears leftovers).
    said.clear();
    // Runs after systemctl stop succeeded, so one stop call covers a server started by the unit
    // and one started by hand.
    const int direct = runSuiteProgram(vpnd, {"--stop"}, {}, {}, said, why);
    if (direct != 0)
        return fail(output, trimmed(said).empty() ? "The VPN server could not be stopped." : trimmed(said));
    return kDone;
}

int PrivilegedOperations::installConnection(const std::string &name, const HelperFields &input,
                                            HelperFields &output)
{
    const auto keyfile = input.find("keyfile");
    if (keyfile == input.end())
        return fail(output, "No connection was given.");
    // Beyond a plain file name, a leading dot is refused as well, so a name such as ".x" cannot be
    // installed.
    if (!vpn::isPlainFileName(name) || name.front() == '.')
        return fail(output, "\"" + name + "\" is not a usable connection file name.");
    std::string why;
    auto folder = FolderHandle::openTrusted(m_settings.keyfileFolder, 0755, &why);
    // NetworkManager ignores a keyfile that anyone but root can read.
    if (!folder || !folder->writeFile(name, keyfile->second, 0600, owner(), rootGroup(), &why))
        return fail(output, "The connection could not be installed: " + why + ".");
    const std::string path = m_settings.keyfileFolder + "/" + name;
    std::string said;
    // An nmcli given by option is the only candidate. Otherwise the two usual places are tried in
    // order.
    const std::vector<std::string> nmcli =
        m_settings.nmcli.empty() ? std::vector<std::string>{"/usr/bin/nmcli", "/bin/nmcli"}
                                 : std::vector<std::string>{m_settings.nmcli};
    // Loading the written file by its full path lets NetworkManager read the new connection.
    const int status = runSuiteProgram(nmcli, {"connection", "load", path}, {}, {}, said, why);
    if (status != 0)
        return fail(output, "NetworkManager did not load the connection " + path + ".");
    return kDone;
}

int PrivilegedOperations::runSuiteProgram(const std::vector<std::string> &candidates,
                                          const std::vector<std::string> &arguments,
                                          const std::string &input,
                                          const std::vector<std::string> &environment,
                                          std::string &said, std::string &why) const
{
    int program = -1;
    std::string chosen;
    // Each candidate's folder must open trusted. O_NOFOLLOW makes a symbolic link at the name fail
    // rather than be followed.
    for (const auto &candidate : candidates) {
        auto folder = FolderHandle::openTrusted(folderOf(candidate), std::nullopt, &why);
        if (!folder)
            continue;
        program =
            ::openat(folder->fd(), nameOf(candidate).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (program < 0)
            continue;
        struct stat info
        {
        };
        // Always a regular file with the owner's execute bit. With rights gained it must also be
        // owned by uid 0 and writable by neither group nor others.
        const bool usable =
            ::fstat(program, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) &&
            (!m_settings.elevated || (info.st_uid == 0 && !(info.st_mode & (S_IWGRP | S_IWOTH))));
        if (usable) {
            chosen = candidate;
            break;
        }
        // A rejected candidate leaves its reason in why, but the next candidate is still tried; a
        // later one may replace that reason.
        why = candidate + " may be changed by another account than root";
        ::close(program);
        program = -1;
    }
    if (program < 0) {
        // why is empty only when no candidate's folder or file gave a reason, and the message then
        // names the first candidate.
        if (why.empty())
            why = nameOf(candidates.front()) + " is not installed";
        return -1;
    }

    int in[2];
    int out[2];
    // O_CLOEXEC keeps these pipe ends out of the executed program; dup2 below gives the child its
    // three standard descriptors without that flag.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        ::close(program);
        why = "no pipe could be made";
        return -1;
    }
    // argv[0] is the chosen candidate's path, so the program sees the name it was found by.
    std::vector<std::string> words{chosen};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The child gets only the given variables and a fixed PATH; nothing of the caller's
    // environment is passed on.
    std::vector<std::string> variables = environment;
    variables.emplace_back("PATH=/usr/sbin:/usr/bin:/sbin:/bin");
    std::vector<char *> envp;
    for (auto &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    // The child's stdout and stderr both go to one pipe, so said holds both streams. A failed
    // fexecve exits with 127, which collect returns.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        // The file that was checked is the file that runs. A script's interpreter
        // reads it through the descriptor, so the descriptor stays open for it.
        ::fcntl(program, F_SETFD, 0);
        ::fexecve(program, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(program);
    ::close(in[0]);
    ::close(out[1]);
    // The parent's copy of the write end is already closed at this point. Without that, reading
    // out[0] would never see end of file.
    if (pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        why = "no process could be started";
        return -1;
    }
    std::size_t done = 0;
    // Partial writes are resumed from done until every byte of input is written. Any other error
    // stops writing early.
    while (done < input.size()) {
        const ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(in[1]);
    // Closing in[1] first gives the child end of file on its input before the parent waits for it
    // to finish.
    return collect(pid, out[0], said);
}

} // namespace helper

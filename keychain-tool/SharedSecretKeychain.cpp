/*
 * Carries out the tool's three operations (store, print, delete) on one generic-password item,
 * found by its service name. Each operation opens the keychain file itself: openForUpdate when it
 * writes, open when it only reads. It then locates the item with findGenericPassword, and the
 * writing operations end with save(). A new item carries an access object made by getAccessRef,
 * which names three trusted readers whose paths trustedApplicationPath resolves and checks.
 */
#include "SharedSecretKeychain.h"
#include "SettingsKeys.h"

#include "Keychain.h"
#include "KeychainStatus.h"

#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>

namespace vpn {

namespace {

constexpr std::string_view kService = vpn::keys::kSecretService;
constexpr std::string_view kAccount = vpn::keys::kSecretAccount;
// The label and the access description both reuse the service string.
constexpr std::string_view kLabel = vpn::keys::kSecretService;
constexpr std::string_view kAccessDescription = vpn::keys::kSecretService;
// A file name looked up in the folder that holds this program.
constexpr std::string_view kSecurityReaderName = "security";
constexpr std::string_view kRacoonPath = "/usr/sbin/racoon";

void print(std::string_view text)
{
    std::cout << text << std::flush;
}

void printStatus(std::string_view message, int status)
{
    print(std::string(message) + std::to_string(status) + "\n");
}

/// The absolute path of a trusted reader; an empty program means this tool itself.
int trustedApplicationPath(std::string_view program, std::string &path)
{
    if (program.empty()) {
        std::error_code error;
        // /proc/self/exe links to the running executable. The error_code overload reports failure
        // in error instead of throwing.
        const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error || !self.is_absolute())
            return kKeychainInvalidReader;
        path = self.string();
        return kKeychainSuccess;
    }
    // Only absolute paths are accepted. For example, "bin/security" gives kKeychainInvalidReader
    // and leaves path unchanged.
    if (program.front() != '/')
        return kKeychainInvalidReader;
    path = std::string(program);
    return kKeychainSuccess;
}

} // namespace

std::optional<KeychainAccess> SharedSecretKeychain::getAccessRef()
{
    std::string tool;
    std::string security;
    std::string racoon;
    // An empty view asks for this program's own path.
    int status = trustedApplicationPath({}, tool);
    if (status != kKeychainSuccess) {
        printStatus("Error: couldn't create trusted app from keygen path: ", status);
        return std::nullopt;
    }
    // The reader ships beside the tool, as the system's reader does beside the system.
    const std::string readerPath =
        (std::filesystem::path(tool).parent_path() / kSecurityReaderName).string();
    status = trustedApplicationPath(readerPath, security);
    if (status != kKeychainSuccess) {
        printStatus("Error: couldn't create trusted app from daemon path: ", status);
        return std::nullopt;
    }
    status = trustedApplicationPath(kRacoonPath, racoon);
    if (status != kKeychainSuccess) {
        printStatus("Error: couldn't create trusted app from client path: ", status);
        return std::nullopt;
    }
    // An access object of our store is plain data: making it cannot fail, so
    // "Error: couldn't create secAccess %d" has no cause here.
    return KeychainAccess{std::string(kAccessDescription), {tool, security, racoon}};
}

void SharedSecretKeychain::addKeychainItem(const std::string &secret, const std::string &path)
{
    // The lock is held from here to the end, so no other writer slips in between
    // the look-up, the deletion and the new item, and all three land in one write.
    Keychain keychain;
    // If the open fails, the function returns before it looks at or changes any item.
    int status = Keychain::openForUpdate(path, keychain);
    if (status != kKeychainSuccess) {
        printStatus("Couldn't get system keychain: ", status);
        return;
    }

    auto access = getAccessRef();
    // getAccessRef has already printed the reason, so this return stays silent.
    if (!access)
        return;

    Keychain::ItemRef original = 0;
    if (keychain.findGenericPassword(kService, &original) != kKeychainItemNotFound) {
        status = keychain.deleteItem(original);
        if (status != kKeychainSuccess) {
            printStatus("Error: Unable to delete original keychain item: ", status);
            return;
        }
    }

    KeychainItem item;
    item.itemClass = std::string(kGenericPasswordClass);
    item.label = std::string(kLabel);
    item.service = std::string(kService);
    item.account = std::string(kAccount);
    item.data = secret;
    item.access = std::move(*access);
    // save() runs only when addItem accepted the item, so a refused item means the file is never
    // written.
    status = keychain.addItem(std::move(item));
    if (status == kKeychainSuccess)
        status = keychain.save();
    if (status != kKeychainSuccess)
        printStatus("Error creating keychain item: ", status);
}

void SharedSecretKeychain::getPasswordKey(const std::string &path)
{
    // An empty path ends the function before anything is opened or printed.
    if (path.empty())
        return;
    Keychain keychain;
    if (Keychain::open(path, keychain) != kKeychainSuccess)
        return;
    Keychain::ItemRef ref = 0;
    if (keychain.findGenericPassword(kService, &ref) != kKeychainSuccess)
        return;
    // ref came from a successful find, so item(ref) is used without a null check.
    const std::string &data = keychain.item(ref)->data;
    // write() sends exactly data.size() bytes, embedded NUL bytes included, and adds no line feed.
    std::cout.write(data.data(), static_cast<std::streamsize>(data.size()));
    std::cout.flush();
}

void SharedSecretKeychain::delKeychainItem(const std::string &path)
{
    if (path.empty())
        return;
    Keychain keychain;
    if (Keychain::openForUpdate(path, keychain) != kKeychainSuccess)
        return;
    Keychain::ItemRef ref = 0;
    if (keychain.findGenericPassword(kService, &ref) != kKeychainSuccess)
        return;
    // save() runs only after a successful delete; otherwise nothing is written.
    if (keychain.deleteItem(ref) == kKeychainSuccess)
        keychain.save();
}

} // namespace vpn

// The configurator ID: the key of the client configurations, kept between runs in
// the support folder, encrypted with the program's own built-in key.
#include "ClientConfigurator.h"

#include "AesCipher.h"
#include "AtomicFile.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

namespace pellory {

namespace {

// Not the server configurator's key: neither program reads the other's ID file.
constexpr const char *kIDFileKey = "Xc3VnB8rTj5LqW1mZa9P";

} // namespace

std::string ClientConfigurator::trimmedID(std::string_view id)
{
    constexpr std::string_view kBlank = " \t\r\n\v\f";
    const auto first = id.find_first_not_of(kBlank);
    if (first == std::string_view::npos)
        return {};
    return std::string(id.substr(first, id.find_last_not_of(kBlank) - first + 1));
}

void ClientConfigurator::changeStringValueID(Sender)
{
    // IDs are letters and digits: blanks around a pasted one are no part of it.
    if (const auto trimmed = trimmedID(stringValueID()); trimmed != stringValueID())
        setStringValueID(trimmed);
    saveID();
}

void ClientConfigurator::saveID()
{
    const std::string path = currentPathFileAppSupportDirectory(kIDFileName);
    if (path.empty())
        return;
    const auto archive = vpn::KeyedArchiver::archivedDataWithRootObject(stringValueID());
    if (!archive)
        return;
    const auto cipher = vpn::AesCipher(*archive).AES256EncryptWithKey(kIDFileKey);
    if (!cipher)
        return;
    // Readable by its owner only; a failed write leaves the old file for the next try.
    vpn::writeFileAtomically(
        path, std::string_view(reinterpret_cast<const char *>(cipher->data()), cipher->size()),
        0600);
}

void ClientConfigurator::readIDVpnFromFile()
{
    const std::string path = currentPathFileAppSupportDirectory(kIDFileName);
    std::string id;
    // An ID file is a few dozen bytes; a larger one is not ours.
    if (const auto bytes = path.empty() ? std::nullopt : vpn::readRegularFile(path, 1 << 16)) {
        if (auto plain = vpn::AesCipher(*bytes).AES256DecryptWithKey(kIDFileKey)) {
            if (auto root = vpn::KeyedUnarchiver::unarchiveObjectWithData(*plain)) {
                if (const std::string *text = root->asString())
                    id = *text;
            }
        }
    }
    setStringValueID(id);
}

} // namespace pellory

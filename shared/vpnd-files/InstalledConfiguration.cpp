/*
 * Loads the server's installed configuration in a fixed order: settings, then the accounts file,
 * then the CHAP secrets. It stops at the first file that cannot be read or checked and returns an
 * error naming that file. Only the parsed settings and secrets go into the result; the accounts
 * file must pass AccountsFile's check, but nothing from it is returned.
 */
#include "InstalledConfiguration.h"

#include "AccountsFile.h"
#include "AtomicFile.h"
#include "PropertyList.h"

namespace vpn::vpnd {

namespace {

// Reads a regular file no larger than vpn::kMaxReadSize and parses it as a property list. `what`
// starts each error, e.g. "the accounts file: " followed by the read error, and a parse error also
// names the path.
Checked<PlistValue> readPlistFile(const std::filesystem::path &path, const char *what)
{
    std::string why;
    const auto bytes = vpn::readRegularFile(path.string(), vpn::kMaxReadSize, &why);
    if (!bytes)
        return Checked<PlistValue>::failure(std::string(what) + ": " + why);
    auto value = PropertyList::read(std::string_view(*bytes));
    if (!value)
        return Checked<PlistValue>::failure(std::string(what) + " " + path.string() +
                                            " is not a readable property list");
    return std::move(*value);
}

} // namespace

Checked<InstalledConfiguration>
InstalledConfiguration::load(const std::filesystem::path &settingsPath,
                             const std::filesystem::path &accountsPath,
                             const std::filesystem::path &chapSecretsPath)
{
    using Result = Checked<InstalledConfiguration>;
    auto settings = readPlistFile(settingsPath, "the remote-access settings");
    if (!settings)
        return Result::failure(settings.error());
    // The settings must parse as a ServerConfig before the accounts file is read, so a bad
    // settings file is the one reported even when the other files are bad too.
    auto server = ServerConfig::fromPlist(*settings);
    if (!server)
        return Result::failure(server.error() + " (" + settingsPath.string() + ")");

    auto accounts = readPlistFile(accountsPath, "the accounts file");
    if (!accounts)
        return Result::failure(accounts.error());
    // The accounts file only has to pass its check here; the checked value goes out of scope at
    // the end of this if.
    if (auto checked = AccountsFile::fromPlist(*accounts); !checked)
        return Result::failure(checked.error() + " (" + accountsPath.string() + ")");

    std::string why;
    const auto secretsText = vpn::readRegularFile(chapSecretsPath, vpn::kMaxReadSize, &why);
    if (!secretsText)
        return Result::failure("the CHAP secrets: " + why);
    auto secrets = ChapSecrets::parse(*secretsText);
    if (!secrets)
        return Result::failure("the CHAP secrets " + chapSecretsPath.string() + ": " +
                               secrets.error());
    // The PPP daemon reads this file itself at each sign-in and has no option to read
    // another: an account it would misread cannot be left out, so nothing is served.
    if (auto refused = secrets->refusedAccount(); !refused.empty())
        return Result::failure("the CHAP secrets " + chapSecretsPath.string() + ", " + refused);
    return InstalledConfiguration{std::move(server.value()), std::move(secrets.value())};
}

} // namespace vpn::vpnd

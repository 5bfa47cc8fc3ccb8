/*
 * Reads the accounts property list only to verify its shape and keeps each account's user name;
 * passwords are checked for presence and type but not kept.
 */
#include "AccountsFile.h"
#include "SettingsKeys.h"

namespace vpn::vpnd {

Checked<AccountsFile> AccountsFile::fromPlist(const PlistValue &root)
{
    using Result = Checked<AccountsFile>;
    const PlistValue::Array *accounts = root.asArray();
    if (!accounts)
        return Result::failure("the accounts file is not an array of accounts");
    AccountsFile result;
    for (std::size_t i = 0; i < accounts->size(); ++i) {
        const PlistValue &account = (*accounts)[i];
        const PlistValue *user = account.find(vpn::keys::kUser);
        const PlistValue *password = account.find(vpn::keys::kPassword);
        // The first malformed account fails the whole file, numbered from 1 for the log, so a bad
        // third element reports "account 3".
        if (!user || !user->isString() || !password || !password->isString())
            return Result::failure("account " + std::to_string(i + 1) +
                                   " of the accounts file lacks a \"User\" or \"Password\" text");
        result.users.push_back(*user->asString());
    }
    return result;
}

} // namespace vpn::vpnd

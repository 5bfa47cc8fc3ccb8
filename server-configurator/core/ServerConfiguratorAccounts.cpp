// The account list: adding, removing and creating accounts in batches.
#include "ServerConfigurator.h"
#include "SettingsKeys.h"

#include "AccountText.h"

#include "DisplayText.h"
#include "PasswordGenerator.h"

namespace tarnwick {

void ServerConfigurator::addUsers(Sender)
{
    // The length field's text is stored unparsed, so whatever the field shows is what the defaults
    // keep.
    m_services.defaults->setString("lengthPassword", controls.lengthPassword.stringValue());
    // The row count is taken before add(), so m_accountsAtLastChange holds the table's size as it
    // stood before this change; removeUsers does the same before remove().
    m_accountsAtLastChange = static_cast<int>(controls.usersTableController.count());
    controls.usersTableController.add();
}

void ServerConfigurator::removeUsers(Sender)
{
    m_accountsAtLastChange = static_cast<int>(controls.usersTableController.count());
    controls.usersTableController.remove();
}

void ServerConfigurator::createUsersCount(Sender)
{
    createUsersCountProc(controls.countUsersCreate.intValue());
}

// Names continue from the current row count: with 3 rows and count 2, the new accounts are User4
// and User5. A count of zero or less runs no iteration and adds nothing.
void ServerConfigurator::createUsersCountProc(int count)
{
    int k = static_cast<int>(controls.usersTableController.count());
    for (int i = 0; i < count; ++i) {
        auto record = controls.usersTableController.newObject();
        record->setUser("User" + std::to_string(k + 1));
        // Each account gets its own password, generated at the length the field shows at that
        // moment.
        record->setPassword(PasswordGenerator().generate(controls.lengthPassword.intValue()));
        controls.usersTableController.addObject(record);
        ++k;
    }
}

void ServerConfigurator::changeCreateUsersCount(Sender)
{
    m_services.defaults->setString("countUsersCreate", controls.countUsersCreate.stringValue());
}

// Every row is removed only when checkAuthorization returns true; otherwise the table is left as
// it was.
void ServerConfigurator::deleteAllUsers(Sender)
{
    if (checkAuthorization())
        controls.usersTableController.removeAll();
}

} // namespace tarnwick

namespace tarnwick {

namespace {

// Builds one text line of four fields: the quoted user, "*", the quoted password, "*", then a
// newline. For user a and password b it yields "a" * "b" * followed by a newline.
std::string chapSecretsLine(const std::string &user, const std::string &password)
{
    return "\"" + user + "\" * \"" + password + "\" * \n";
}

} // namespace

// A row whose user or password is empty is skipped. Each kept row becomes a two-key dictionary, in
// the table's arranged order.
vpn::PlistValue ServerConfigurator::userArrayControllerToArray() const
{
    vpn::PlistValue::Array accounts;
    for (const auto &record : controls.usersTableController.arrangedObjects()) {
        if (record->user().empty() || record->password().empty())
            continue;
        accounts.emplace_back(vpn::PlistValue::Dictionary{
            {vpn::keys::kUser, record->user()}, {vpn::keys::kPassword, record->password()}});
    }
    return accounts;
}

// Uses the same filter as userArrayControllerToArray, so its lines stand one-for-one, in the same
// order, for the entries of that array.
std::string ServerConfigurator::userArrayControllerToString() const
{
    std::string text;
    for (const auto &record : controls.usersTableController.arrangedObjects()) {
        if (!record->user().empty() && !record->password().empty())
            text += chapSecretsLine(record->user(), record->password());
    }
    return text;
}

// Input that is not an array gives an empty string. An entry missing either key, holding a
// non-string value or holding an empty text is skipped, and no error is raised.
std::string ServerConfigurator::userArrayToString(const vpn::PlistValue &accounts)
{
    std::string text;
    const auto *array = accounts.asArray();
    if (!array)
        return text;
    for (const auto &entry : *array) {
        const vpn::PlistValue *user = entry.find(vpn::keys::kUser);
        const vpn::PlistValue *password = entry.find(vpn::keys::kPassword);
        const std::string *userText = user ? user->asString() : nullptr;
        const std::string *passwordText = password ? password->asString() : nullptr;
        if (userText && passwordText && !userText->empty() && !passwordText->empty())
            text += chapSecretsLine(*userText, *passwordText);
    }
    return text;
}

// Returns an empty string when both checks pass. The name is checked first, so an account with a
// bad name and a bad password reports only the name.
std::string ServerConfigurator::accountProblem(const std::string &user, const std::string &password)
{
    // The same rules guard vpnd's reading of the file: what passes here the
    // engines' files carry unchanged. The name is shown escaped: it may hold
    // anything a terminal would act on.
    const std::string start =
        "The account \"" + vpn::safeForTerminal(user) + "\" cannot be saved: ";
    if (auto problem = vpn::vpnd::accountNameProblem(user); !problem.empty())
        return start + "its name " + problem + ".";
    if (auto problem = vpn::vpnd::accountPasswordProblem(password); !problem.empty())
        return start + "its password " + problem + ".";
    return {};
}

// Gives one newline-ended line for each refused account. Rows with an empty user or password are
// skipped, as the exports above skip them, so an empty result means every row that would be saved
// passes.
std::string ServerConfigurator::refusedAccounts() const
{
    std::string problems;
    for (const auto &record : controls.usersTableController.arrangedObjects()) {
        if (record->user().empty() || record->password().empty())
            continue;
        if (auto problem = accountProblem(record->user(), record->password()); !problem.empty())
            problems += problem + "\n";
    }
    return problems;
}

} // namespace tarnwick

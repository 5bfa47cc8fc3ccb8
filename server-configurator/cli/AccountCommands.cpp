// users list | add | remove | set-password | delete-all: the account list.
#include "Commands.h"
#include "TextOutput.h"

#include <ostream>

namespace tarnwick {

using namespace TextOutput;

namespace {

/// Largest batch and longest generated password one command makes.
constexpr int kMaxBatch = 10000;
constexpr int kMaxPasswordLength = ServerConfigurator::kMaxAccountText;

// Sets the show-password box and runs the window's own showPassword action, then reads the box
// back: success is judged only by whether the box is still on afterwards, and a box that ended up
// off is reported as a refusal to reveal.
bool revealPasswords(CommandSession &session)
{
    auto &main = session.main();
    main.controls.showPassword.setState(vpn::CheckBox::On);
    main.showPassword();
    if (main.controls.showPassword.isOn())
        return true;
    session.err() << "The passwords are shown to an administrator only. " << session.rightsRefusal()
                  << '\n';
    return false;
}

int listAccounts(CommandArguments &arguments, const SessionSource &source)
{
    const bool secrets = arguments.flag("--secrets");
    const bool asJson = arguments.flag("--json");
    // Every option is read before finish(), and the session is fetched from source() only after
    // it, so a usage error returns kBadUsage without ever opening a session.
    if (!arguments.finish())
        return kBadUsage;
    CommandSession &session = source();
    // The reveal is attempted only for --secrets, and only once the server's files have been read.
    if (!session.startReadingServer() || (secrets && !revealPasswords(session)))
        return kFailure;
    const auto &o = session.main().controls;
    // Whether each password is printed or masked by shown() follows the password column's
    // visibility, which revealPasswords changes only when it succeeds.
    const bool visible = !o.tableColumnPasswordText.isHidden();
    const auto &accounts = o.usersTableController.arrangedObjects();
    auto &out = session.out();
    if (asJson) {
        out << '[';
        // The comma goes before every element except the first, so the output is a valid JSON
        // array, or [] for no accounts.
        for (size_t i = 0; i < accounts.size(); ++i)
            out << (i ? "," : "") << "{\"user\":" << json(accounts[i]->user())
                << ",\"password\":" << json(shown(accounts[i]->password(), visible)) << '}';
        out << "]\n";
    } else {
        // A tab ends each name: the names' own tabs and line breaks show escaped,
        // as everything else a hand-edited accounts file may hold.
        for (const auto &account : accounts)
            out << plain(account->user()) << '\t' << plain(shown(account->password(), visible))
                << '\n';
    }
    return kSuccess;
}

int addAccounts(CommandArguments &arguments, const SessionSource &source)
{
    const auto count = arguments.count("--count", kMaxBatch);
    const auto length = arguments.count("--password-length", kMaxPasswordLength);
    // With an optional, length == 0 holds only when the option was given as 0; an absent option
    // compares unequal and leaves the window's current length in place.
    if (length == 0)
        arguments.fail("--password-length needs a length of at least 1.");
    if (!arguments.finish())
        return kBadUsage;
    CommandSession &session = source();
    auto &main = session.main();
    session.startReadingServer();
    auto &o = main.controls;
    // Rows from this index onward are the ones the command adds: with 10 accounts and --count 3,
    // rows 10, 11 and 12 are printed after the save.
    const size_t before = o.usersTableController.count();
    if (length) {
        // The length goes through the text field and its change action, the same path as editing
        // it in the window.
        o.lengthPassword.setStringValue(std::to_string(*length));
        main.changeLengthPassword();
    }
    // --count fills the count field, applies it, then creates that many accounts; without it,
    // addUsers adds accounts the window's usual way.
    if (count) {
        o.countUsersCreate.setStringValue(std::to_string(*count));
        main.changeCreateUsersCount();
        main.createUsersCount();
    } else {
        main.addUsers();
    }
    // Names are printed only after a successful save, so nothing is printed for accounts that were
    // not stored.
    const int saved = session.save();
    if (saved != kSuccess)
        return saved;
    const auto &accounts = o.usersTableController.arrangedObjects();
    for (size_t row = before; row < accounts.size(); ++row)
        session.out() << plain(accounts[row]->user()) << '\n';
    return kSuccess;
}

int removeAccounts(CommandArguments &arguments, const SessionSource &source)
{
    const auto names = arguments.words();
    if (names.empty())
        arguments.fail("Name the accounts to remove.");
    if (!arguments.finish())
        return kBadUsage;
    CommandSession &session = source();
    auto &main = session.main();
    if (!session.startReadingServer())
        return kFailure;
    // Every name is checked before the first is removed: a mistyped name changes nothing.
    for (const auto &name : names) {
        if (!session.selectAccount(name))
            return kFailure;
    }
    auto &users = main.controls.usersTableController;
    for (const auto &name : names) {
        // The row is looked up again after each removal, so every row carrying the name goes, not
        // just the first; a name given twice finds no row on its second pass.
        while (const auto row = session.accountRow(name)) {
            // removeUsers acts on the table's selection, so the row is selected before each call.
            users.setSelectionIndex(*row);
            main.removeUsers();
        }
    }
    return session.save();
}

int setPassword(CommandArguments &arguments, const SessionSource &source)
{
    // A missing name is reported before a missing --stdin, so only one usage problem is reported
    // at a time.
    const bool fromStdin = arguments.flag("--stdin");
    const auto name = arguments.word();
    if (!name)
        arguments.fail("Name the account.");
    else if (!fromStdin)
        arguments.fail("The password is read from standard input only: add --stdin.");
    if (!arguments.finish())
        return kBadUsage;
    CommandSession &session = source();
    // The password is read before the server's files, and a failed read ends the command before
    // anything is touched.
    const auto password = session.secretLine("password");
    if (!password || !session.startReadingServer() || !session.selectAccount(*name))
        return kFailure;
    // selectAccount has just selected the named row, so selectedObject() is that account.
    session.main().controls.usersTableController.selectedObject()->setPassword(*password);
    return session.save();
}

int deleteAllAccounts(CommandArguments &arguments, const SessionSource &source)
{
    if (!arguments.finish())
        return kBadUsage;
    CommandSession &session = source();
    auto &main = session.main();
    if (!session.startReadingServer())
        return kFailure;
    main.deleteAllUsers();
    // Success is judged by the table being empty afterwards; any rows left are reported as refused
    // for lack of rights.
    if (main.controls.usersTableController.count() > 0) {
        session.err() << "The accounts were not deleted. " << session.rightsRefusal() << '\n';
        return kFailure;
    }
    return session.save();
}

} // namespace

int usersCommand(CommandArguments &arguments, const SessionSource &source)
{
    // Each action function parses the rest of the arguments itself, and an empty action is
    // reported as a usage error.
    const auto action = arguments.word();
    if (!action) {
        arguments.fail("Name what to do with the accounts.");
        return kBadUsage;
    }
    if (*action == "list")
        return listAccounts(arguments, source);
    if (*action == "add")
        return addAccounts(arguments, source);
    if (*action == "remove")
        return removeAccounts(arguments, source);
    if (*action == "set-password")
        return setPassword(arguments, source);
    if (*action == "delete-all")
        return deleteAllAccounts(arguments, source);
    arguments.fail("Unknown accounts command \"" + *action + "\".");
    return kBadUsage;
}

} // namespace tarnwick

// id, export and import: the configurator ID and the client configuration files.
#include "Commands.h"
#include "TextOutput.h"

#include "AtomicFile.h"
#include "ClientConfigurationText.h"
#include "ProfileFormat.h"

#include <filesystem>
#include <istream>
#include <ostream>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

/// Longest configurator ID generated.
constexpr int kMaxIDLength = 1024;

/// The window locks its import while the server runs, as it locks Save.
bool serverStopped(CommandSession &session)
{
    // setControlVPN refreshes the server's status first, so the import button's enabled state
    // reflects whether the server runs right now.
    session.main().setControlVPN();
    if (session.main().controls.btLoadFromFile.isEnabled())
        return true;
    session.err() << "The VPN server is running: a configuration cannot be imported until it is "
                     "stopped (tarnwick stop).\n";
    return false;
}

int showID(CommandArguments &arguments, const SessionSource &source)
{
    if (!arguments.finish())
        return kBadUsage;
    CommandSession &session = source();
    auto &main = session.main();
    session.startWithoutServer();
    // With no stored ID there is nothing to copy, so the command stops here with a hint instead of
    // reporting a rights refusal.
    if (main.stringValueID().empty()) {
        session.err() << "No configurator ID is stored yet: tarnwick id generate makes one.\n";
        return kFailure;
    }
    // Copying the ID is what the window lets an administrator do with a masked ID.
    main.copyID();
    // The ID is read back from the pasteboard; an empty result means copyID did not put it there.
    const auto id = session.pasteboard().string();
    if (!id) {
        session.err() << "The configurator ID is shown to an administrator only. "
                      << session.rightsRefusal() << '\n';
        return kFailure;
    }
    session.out() << TextOutput::plain(*id) << '\n';
    return kSuccess;
}

int generateID(CommandArguments &arguments, const SessionSource &source)
{
    const auto length = arguments.count("--length", kMaxIDLength);
    if (length == 0)
        arguments.fail("--length needs a length of at least 1.");
    if (!arguments.finish())
        return kBadUsage;
    CommandSession &session = source();
    auto &main = session.main();
    session.startWithoutServer();
    // Without --length the ID field's current length is used as it stands.
    if (length)
        main.controls.lengthID.setStringValue(std::to_string(*length));
    main.genID();
    // outcome() reports whatever genID signalled through the session, so this command prints
    // nothing of its own.
    return session.outcome();
}

int setID(CommandArguments &arguments, const SessionSource &source)
{
    if (!arguments.flag("--stdin"))
        arguments.fail("The configurator ID is read from standard input only: add --stdin.");
    if (!arguments.finish())
        return kBadUsage;
    CommandSession &session = source();
    // The ID is read from standard input before the session starts; an unreadable line ends the
    // command with kFailure.
    const auto id = session.secretLine("configurator ID");
    if (!id)
        return kFailure;
    auto &main = session.main();
    session.startWithoutServer();
    main.setStringValueID(*id);
    // Setting the value alone is not enough: the change action is what the window runs after an
    // edit to take the new ID.
    main.changeStringValueID();
    return session.outcome();
}

/// Writes what was exported to `path` on standard output and removes the file.
bool printExport(CommandSession &session, const std::string &path)
{
    // The read is capped at kMaxTextSize, and the staged file is removed whether or not it could
    // be read, so a failed print does not leave the exported file behind.
    const auto text = vpn::readRegularFile(path, vpn::ClientConfigurationText::kMaxTextSize);
    std::error_code error;
    fs::remove(path, error);
    if (!text)
        return false;
    session.out() << *text;
    // A final newline is added only when the text lacks one; empty text prints nothing.
    if (!text->empty() && text->back() != '\n')
        session.out() << '\n';
    // Success is the output stream's state after writing, so a closed or full standard output
    // counts as failure.
    return static_cast<bool>(session.out());
}

/// The account's connection profile in `format`, of `kind` or the best the server
/// runs, written for its owner only.
int exportProfile(CommandSession &session, const std::string &format, const std::string &user,
                  std::optional<vpn::ConnectionKind> kind, const std::optional<std::string> &output)
{
    if (!session.startReadingServer() || !session.selectAccount(user))
        return kFailure;
    // exportCommand has already rejected unknown format names as bad usage, so the optional holds
    // a value when this runs.
    const auto profileFormat = *vpn::profileFormatNamed(format);
    std::string problem;
    const auto settings = session.main().clientConnectionForSelectedUser(kind, problem);
    const bool toStdout = output && *output == "-";
    std::optional<std::string> text;
    // Text is built in memory only for -o -; otherwise writeProfile makes the file itself.
    if (settings && toStdout)
        text = vpn::profileText(profileFormat, *settings, problem);
    // A single message covers both failures; problem holds the reason from whichever call failed.
    if (!settings || (toStdout && !text)) {
        session.err() << "No connection profile was made. " << problem << '\n';
        return kFailure;
    }
    if (toStdout) {
        // The travel note goes to standard error, so standard output carries only the profile
        // text.
        session.err() << vpn::kProfileTravelNote << '\n';
        session.out() << *text;
        return session.out() ? kSuccess : kFailure;
    }
    // Without -o, the file name the client side gives the same profile.
    const std::string path = output ? *output : vpn::profileFileName(profileFormat, *settings);
    if (!vpn::writeProfile(profileFormat, *settings, path, problem)) {
        session.err() << "No connection profile was made. " << problem << '\n';
        return kFailure;
    }
    session.err() << vpn::kProfileTravelNote << '\n';
    session.out() << path << '\n';
    // Formats that need a separate CA file get its path printed as a second line, after the
    // profile's own path.
    if (vpn::profileNeedsCaFile(profileFormat, *settings))
        session.out() << vpn::caFilePath(path) << '\n';
    return kSuccess;
}

} // namespace

int idCommand(CommandArguments &arguments, const SessionSource &source)
{
    const auto action = arguments.word();
    // The comparison is false for an empty optional, so a missing action falls through to the
    // message asking what to do.
    if (action == "show")
        return showID(arguments, source);
    if (action == "generate")
        return generateID(arguments, source);
    if (action == "set")
        return setID(arguments, source);
    arguments.fail(action ? "Unknown ID command \"" + *action + "\"."
                          : std::string("Name what to do with the configurator ID."));
    return kBadUsage;
}

int exportCommand(CommandArguments &arguments, const SessionSource &source)
{
    const bool all = arguments.flag("--all");
    const auto user = arguments.value("--user");
    const auto each = arguments.value("--each");
    auto output = arguments.value("-o");
    // When both are given, --output wins over -o because it is read last.
    if (const auto longOutput = arguments.value("--output"))
        output = longOutput;
    const auto format = arguments.value("--format");
    const auto service = arguments.value("--service");
    std::optional<vpn::ConnectionKind> kind;
    // kind is assigned inside the condition: an unknown service name leaves it empty and fails the
    // usage.
    if (service && !(kind = vpn::connectionKindNamed(*service)))
        arguments.fail("Unknown service \"" + *service + "\": choose one of " +
                       vpn::connectionKindWords() + ".");
    else if (service && !format)
        arguments.fail("--service chooses the connection of a profile: add --format F.");
    const auto server = arguments.value("--server");
    if (server && server->empty())
        arguments.fail("--server needs the address the clients reach the server at.");
    if (format && !vpn::profileFormatNamed(*format))
        arguments.fail("Unknown profile format \"" + *format + "\": choose one of " +
                       vpn::profileFormatNames() + ".");
    else if (format && !user)
        arguments.fail("A connection profile is made for one account: add --user NAME.");
    // Exactly one choice is allowed: --all together with --user counts 2, and none at all counts
    // 0; both are usage errors.
    if (int(all) + int(user.has_value()) + int(each.has_value()) != 1)
        arguments.fail("Choose one of --all, --user NAME and --each DIR.");
    else if (each && output)
        arguments.fail("--each writes one file per account into DIR: -o does not apply.");
    if (!arguments.finish())
        return kBadUsage;

    CommandSession &session = source();
    // Without it, the serverName setting (a command looks up no public address).
    if (server)
        session.main().setAddressForClients(*server);
    // A profile export goes its own way and returns before the ID warning and the encrypted-file
    // steps below.
    if (format)
        return exportProfile(session, *format, *user, kind, output);
    auto &main = session.main();
    if (user) {
        // The table's selection names the account, as in the window.
        if (!session.startReadingServer() || !session.selectAccount(*user))
            return kFailure;
    } else {
        session.startWithoutServer();
    }
    // An empty ID is only a warning: the export still goes ahead with it.
    if (main.stringValueID().empty())
        session.err() << "No configurator ID is stored: the file is encrypted with an empty ID.\n";

    if (each) {
        // Answering the directory panel in advance is how the command gives
        // saveConfigFileForEachUser its folder without a dialog.
        session.panels().directoryAnswer = *each;
        main.saveConfigFileForEachUser();
        if (session.outcome() != kSuccess)
            return kFailure;
        // The printed path is DIR joined with dateNowString().
        session.out() << (fs::path(*each) / main.dateNowString()).string() << '\n';
        return kSuccess;
    }

    const bool toStdout = output && *output == "-";
    if (toStdout) {
        // The encrypted text goes through a file of this account's own folder.
        const auto folder = main.privateWorkingFolder();
        if (!folder) {
            session.err() << main.privilegeProblem() << '\n';
            return kFailure;
        }
        // The save panel is answered with a file in the private working folder, which printExport
        // then copies to standard output and deletes.
        session.panels().saveAnswer = *folder + "/export-to-standard-output";
    } else if (output)
        session.panels().saveAnswer = *output;
    if (all)
        main.saveConfigFileForAllUsers();
    else
        main.saveConfigFileForSelectedUser();
    // The written path is worked out again from the panel answer, or from the proposed name when
    // no -o was given, through configFilePath.
    const std::string path = ServerConfigurator::configFilePath(
        session.panels().saveAnswer.value_or(session.panels().proposedName));
    if (session.outcome() != kSuccess) {
        std::error_code error;
        // On failure only the staged file for standard output is removed; a file named with -o is
        // left where it is.
        if (toStdout)
            fs::remove(path, error);
        return kFailure;
    }
    if (toStdout)
        return printExport(session, path) ? kSuccess : kFailure;
    session.out() << path << '\n';
    return kSuccess;
}

int importCommand(CommandArguments &arguments, const SessionSource &source)
{
    const auto file = arguments.word();
    if (!file)
        arguments.fail("Name the configuration file, or - for standard input.");
    if (!arguments.finish())
        return kBadUsage;

    CommandSession &session = source();
    auto &main = session.main();
    session.startWithoutServer();
    if (!serverStopped(session))
        return kFailure;

    std::string path = *file;
    const bool fromStdin = *file == "-";
    if (fromStdin) {
        // The text goes through a file of this user's own, as a chosen file would.
        std::string text;
        char buffer[65536];
        // Reading stops in 64 KiB blocks once the text passes kMaxTextSize, so at most one block
        // beyond the limit is held; a short read at end of input still counts.
        while (text.size() <= vpn::ClientConfigurationText::kMaxTextSize &&
               session.in().read(buffer, sizeof buffer).gcount() > 0)
            text.append(buffer, static_cast<size_t>(session.in().gcount()));
        // The working folder holds secrets while they are staged: its owner's only.
        const auto folder = main.privateWorkingFolder();
        if (!folder) {
            session.err() << main.privilegeProblem() << '\n';
            return kFailure;
        }
        path = *folder + "/import-from-standard-input.txt";
        // Mode 0600 keeps the staged configuration readable by its owner only, matching the
        // private folder it sits in.
        if (!vpn::writeFileAtomically(path, text, 0600)) {
            session.err() << "The configuration could not be staged for installing.\n";
            return kFailure;
        }
    } else if (std::error_code error; !fs::is_regular_file(path, error)) {
        session.err() << "The configuration file could not be read.\n" << path << '\n';
        return kFailure;
    }
    // loadFromFile asks its open panel for a file; this answer gives it the path without a dialog.
    session.panels().openAnswer = path;
    main.loadFromFile();
    if (fromStdin) {
        std::error_code error;
        // The staged copy is removed after loading whatever the outcome, so the secrets it held
        // stay on disk only for the load.
        fs::remove(path, error);
    }
    // The exit status is whatever loadFromFile reported through the session.
    return session.outcome();
}

} // namespace tarnwick

/*
 * Runs the configurator's four commands without a window. run() parses the arguments into Options,
 * builds a ClientConfigurator that reports through console alerts, and loads the configuration
 * text from a file or from standard input. It then either prints the imported fields or hands the
 * controller to writeDocument, writeProfile or connect. The imported values that import prints
 * pass through plain(), and secrets stay masked unless --secrets is given. Every path ends in one
 * of three exit statuses, and bad usage also reprints the usage text. wanted() decides beforehand
 * whether the arguments belong here at all.
 */
#include "CommandLine.h"

#include "AtomicFile.h"
#include "ClientConfigurationText.h"
#include "ClientConfigurator.h"
#include "ConsoleAlerts.h"
#include "DisplayText.h"
#include "ProfileFormat.h"
#include "PropertyList.h"

#include <filesystem>
#include <iostream>
#include <optional>

namespace pellory {

namespace CommandLine {

namespace {

// The exit statuses that run() returns and that the usage text lists.
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kBadUsage = 2;
// Printed in place of a non-empty password or shared secret, so an import shows that a secret
// exists without showing it.
constexpr const char *kMasked = "********";
// Told to the user twice: through the controller's advice during an import, and by run() itself
// for the other commands.
constexpr const char *kGiveServerAddress =
    "Give the VPN server's address (ask its administrator) with --server ADDRESS to "
    "pellory document, profile or connect.";

// The parsed command line. The optionals stay empty when their option is absent, which lets an
// absent --server be told apart from an empty one.
struct Options
{
    std::string command;
    // The configuration's path, or "-" for standard input.
    std::string file;
    bool idFromStdin = false;
    bool secrets = false;
    std::optional<std::string> user;
    std::optional<std::string> output;
    std::optional<std::string> format;
    std::optional<std::string> server;
    std::optional<std::string> service;
};

// The four commands that parse() accepts. Help words are handled before parsing.
bool isCommand(const std::string &word)
{
    return word == "import" || word == "document" || word == "profile" || word == "connect";
}

/// The options of the command line, or the reason they are not usable.
std::optional<Options> parse(const std::vector<std::string> &arguments, std::string &problem)
{
    Options options;
    // With no arguments the command is "", which fails the check below as an unknown command.
    options.command = arguments.empty() ? std::string() : arguments[0];
    if (!isCommand(options.command)) {
        problem = "Unknown command \"" + options.command + "\".";
        return std::nullopt;
    }
    // These flags decide which options the command admits. An option that does not belong falls
    // through to the "Unexpected argument" branch; for example, --secrets given to document is
    // rejected there.
    const bool import = options.command == "import";
    const bool writes = options.command == "document" || options.command == "profile";
    bool haveFile = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // Takes the next argument as the option's value and advances i past it, so the loop does
        // not read that value again. The value may itself start with "-", so "-o -" sets output to
        // "-".
        auto value = [&](std::optional<std::string> &into) {
            if (i + 1 >= arguments.size()) {
                problem = argument + " needs a value.";
                return false;
            }
            into = arguments[++i];
            return true;
        };
        if (argument == "--id-stdin") {
            options.idFromStdin = true;
        } else if (argument == "--secrets" && import) {
            options.secrets = true;
        } else if (argument == "--user" && !import) {
            if (!value(options.user))
                return std::nullopt;
        } else if (argument == "--server" && !import) {
            if (!value(options.server))
                return std::nullopt;
        } else if (argument == "--format" && options.command == "profile") {
            if (!value(options.format))
                return std::nullopt;
        } else if (argument == "--service" && options.command == "profile") {
            if (!value(options.service))
                return std::nullopt;
        } else if ((argument == "-o" || argument == "--output") && writes) {
            if (!value(options.output))
                return std::nullopt;
        } else if ((argument.starts_with("-") && argument != "-") || haveFile) {
            problem = "Unexpected argument \"" + argument + "\".";
            return std::nullopt;
        } else {
            options.file = argument;
            haveFile = true;
        }
    }
    // The checks run in order and the first failure is reported. For example, "profile cfg --user
    // anna --format x" passes the file and user checks and fails on the unknown format.
    if (!haveFile)
        problem = "Name the configuration file, or - for standard input.";
    else if (options.server && options.server->empty())
        problem = "--server needs the VPN server's address.";
    else if (!import && !options.user)
        problem = "Name the account with --user.";
    else if (options.command == "profile" && !options.format)
        problem = "Name the profile's format with --format: " + vpn::profileFormatNames() + ".";
    else if (options.format && !vpn::profileFormatNamed(*options.format))
        problem = "Unknown profile format \"" + *options.format + "\": choose one of " +
                  vpn::profileFormatNames() + ".";
    else if (options.service && !vpn::connectionKindNamed(*options.service))
        problem = "Unknown service \"" + *options.service + "\": choose one of " +
                  vpn::connectionKindWords() + ".";
    // problem is empty only when every check passed.
    if (!problem.empty())
        return std::nullopt;
    return options;
}

/// At most `limit` + 1 bytes of the stream: enough to know a text is too long.
std::string readAtMost(std::istream &in, size_t limit)
{
    std::string text;
    char buffer[65536];
    // Reads in 64 KiB chunks. The loop stops at end of stream or after the first chunk that takes
    // the text past limit, and a text longer than limit is what the decoder then treats as too
    // long.
    while (text.size() <= limit && in.read(buffer, sizeof buffer).gcount() > 0)
        text.append(buffer, static_cast<size_t>(in.gcount()));
    return text;
}

std::string onOff(const vpn::CheckBox &box)
{
    return box.isOn() ? "on" : "off";
}

/// A decrypted value as printed: unchanged, or escaped whole when it holds anything
/// a terminal would act on. A configuration may come from anyone who has the ID.
std::string plain(const std::string &value)
{
    return vpn::safeForTerminal(value);
}

// Joins the escaped value of each record with single spaces. Each value is escaped on its own, so
// a value that holds a space is not set apart from its neighbours.
template <class List, class Value> std::string joined(const List &list, Value value)
{
    std::string text;
    for (const auto &record : list.arrangedObjects()) {
        if (!text.empty())
            text += ' ';
        text += plain(value(*record));
    }
    return text;
}

/// What the window shows after the import, one line per field.
void printImport(const ClientConfigurator &main, bool secrets, std::ostream &out)
{
    const auto &o = main.controls;
    // An empty secret prints as empty rather than masked, so a missing secret stays visible as
    // missing.
    auto secret = [secrets](const std::string &value) {
        return secrets || value.empty() ? plain(value) : std::string(kMasked);
    };
    out << "Server address: " << plain(o.ipAddressServer.stringValue()) << '\n'
        << "L2TP: " << onOff(o.Enable_L2TP) << '\n'
        << "PPTP: " << onOff(o.Enable_PPTP) << '\n'
        << "MPPE 128-bit: " << onOff(o.MPPEKeySize) << '\n'
        << "DNS servers: "
        << joined(o.dnsServersTableController, [](const auto &r) { return r.dnsServer(); }) << '\n'
        << "Search domains: "
        << joined(o.domainsTableController, [](const auto &r) { return r.domain(); }) << '\n'
        << "Shared secret: " << secret(main.sharedSecretValue()) << '\n'
        << "Accounts:\n";
    const auto &users = o.usersTableController;
    // Each account line shows the user and the password. The row whose index equals the selection
    // is marked, and a negative selection marks none.
    for (size_t row = 0; row < users.count(); ++row) {
        const auto &account = *users.arrangedObjects()[row];
        out << "  " << plain(account.user()) << ' ' << secret(account.password())
            << (static_cast<int>(row) == users.selectionIndex() ? " (selected)" : "") << '\n';
    }
}

/// Selects the account the command names; false, with the reason said, when none.
bool selectNamedAccount(ClientConfigurator &main, const std::string &user, std::ostream &err)
{
    // An empty name selects nothing that could name a connection.
    if (!main.selectAccount(user) || main.controls.userName.stringValue().empty()) {
        err << "The configuration holds no account named \"" << plain(user) << "\".\n";
        return false;
    }
    return true;
}

int writeDocument(ClientConfigurator &main, const Options &options, std::ostream &out,
                  std::ostream &err)
{
    // parse() required --user for every command but import, so dereferencing it is valid here.
    if (!selectNamedAccount(main, *options.user, err))
        return kFailure;
    // With "-o -" the document goes to standard output as XML property list bytes, and success
    // depends on the stream still being good after the write.
    if (options.output && *options.output == "-") {
        const auto bytes =
            vpn::PropertyList::write(main.connectionDocument(), vpn::PropertyList::Format::Xml);
        if (!bytes)
            return kFailure;
        out.write(reinterpret_cast<const char *>(bytes->data()),
                  static_cast<std::streamsize>(bytes->size()));
        return out ? kSuccess : kFailure;
    }
    // Without -o the document goes to the support folder. That path is "" when no data folder is
    // known.
    const std::string path =
        options.output ? *options.output
                       : main.currentPathFileAppSupportDirectory(ClientConfigurator::kDocumentName);
    if (!main.writeConnectionDocument(path)) {
        err << "The VPN connection document could not be written.\n" << path << '\n';
        return kFailure;
    }
    out << path << '\n';
    return kSuccess;
}

int writeProfile(ClientConfigurator &main, const Options &options, std::ostream &out,
                 std::ostream &err)
{
    if (!selectNamedAccount(main, *options.user, err))
        return kFailure;
    // parse() made --format required for profile and checked its name, so the lookup cannot be
    // empty here.
    const auto format = *vpn::profileFormatNamed(*options.format);
    // Without --service the kind stays empty, and selectedConnection() then picks the best
    // connection the server runs.
    const auto kind = options.service ? vpn::connectionKindNamed(*options.service) : std::nullopt;
    std::string problem;
    const auto settings = main.selectedConnection(problem, kind);
    const bool toStdout = options.output && *options.output == "-";
    std::optional<std::string> text;
    // For standard output the text is built before anything is printed, so a failure reports on
    // err and writes nothing to out.
    if (settings && toStdout)
        text = vpn::profileText(format, *settings, problem);
    if (!settings || (toStdout && !text)) {
        err << "No connection profile was made. " << vpn::safeLinesForTerminal(problem) << '\n';
        return kFailure;
    }
    if (toStdout) {
        // The travel note goes to err, which keeps out holding only the profile.
        err << vpn::kProfileTravelNote << '\n';
        out << *text;
        return out ? kSuccess : kFailure;
    }
    // Without -o the file name is derived from the format and the settings.
    const std::string path =
        options.output ? *options.output : vpn::profileFileName(format, *settings);
    if (!vpn::writeProfile(format, *settings, path, problem)) {
        err << "No connection profile was made. " << vpn::safeLinesForTerminal(problem) << '\n';
        return kFailure;
    }
    err << vpn::kProfileTravelNote << '\n';
    out << path << '\n';
    // Some formats need a CA file beside the profile; its path is printed on a second line.
    if (vpn::profileNeedsCaFile(format, *settings))
        out << vpn::caFilePath(path) << '\n';
    return kSuccess;
}

int connect(ClientConfigurator &main, const Options &options, std::ostream &out, std::ostream &err)
{
    if (!selectNamedAccount(main, *options.user, err))
        return kFailure;
    std::string problem;
    // addToNetworkManager() fills problem when it fails, and that text is escaped line by line
    // before it is printed.
    if (!main.addToNetworkManager(problem)) {
        err << "The VPN connection was not added to NetworkManager. "
            << vpn::safeLinesForTerminal(problem) << '\n';
        return kFailure;
    }
    out << ClientConfigurator::kConnectionAdded << '\n';
    return kSuccess;
}

} // namespace

bool wanted(const std::vector<std::string> &arguments)
{
    // An argument list that starts with an option such as --version or --screenshot is left to the
    // window. Any other first word comes here, even a misspelled command, so that run() can report
    // it as unknown.
    if (arguments.empty())
        return false;
    const std::string &first = arguments[0];
    return isCommand(first) || first == "help" || first == "--help" || first == "-h" ||
           !first.starts_with("-");
}

std::string usage()
{
    return "Usage:\n"
           "  pellory [--screenshot FILE]\n"
           "                          open the client configurator's window\n"
           "  pellory --version       print the version\n"
           "  pellory import FILE|- [--id-stdin] [--secrets]\n"
           "      Decode a client configuration and print what the window shows: server\n"
           "      address, L2TP, PPTP, MPPE, DNS servers, search domains, shared secret and\n"
           "      accounts. Passwords and the shared secret are masked unless --secrets.\n"
           "  pellory document FILE|- --user NAME [-o PATH|-] [--server ADDRESS] [--id-stdin]\n"
           "      Write the VPN connection document for the account NAME, to PATH (- for\n"
           "      standard output) or to the window's place, whose path is printed.\n"
           "  pellory profile FILE|- --format F --user NAME [--service S] [-o PATH|-]\n"
           "                  [--server ADDRESS] [--id-stdin]\n"
           "      Write the connection profile of the account NAME for today's clients, to\n"
           "      PATH (- for standard output) or to a file named after the account and\n"
           "      the server in the current folder. F is one of:\n"
           "        mobileconfig  configuration profile for Apple devices\n"
           "        nmconnection  NetworkManager keyfile for Linux (for IKEv2 its CA file\n"
           "                      is written beside it, PATH without extension + -ca.pem)\n"
           "        ps1           PowerShell script for Windows\n"
           "        text          the values to type, for Android and other clients\n"
           "        sswan         profile for the strongSwan app for Android (IKEv2)\n"
           "      S is ikev2, l2tp, xauth or pptp; without it, the best the server runs\n"
           "      (IKEv2, then L2TP, XAuth, PPTP).\n"
           "      The profile holds the password and the shared secret: it is written for\n"
           "      its owner only (mode 0600) and must travel like a password.\n"
           "  pellory connect FILE|- --user NAME [--server ADDRESS] [--id-stdin]\n"
           "      Add the connection of the account NAME to this machine's NetworkManager\n"
           "      (administrator rights are asked for where needed).\n"
           "\n"
           "FILE - reads the configuration from standard input. The configurator ID is the\n"
           "one the window keeps, or with --id-stdin the first line of standard input (the\n"
           "configuration then follows it). An ID or secret is never an argument.\n"
           "--server gives the VPN server's address where the configuration names none\n"
           "or another one is to be used.\n"
           "A value that holds control characters, bytes that are not UTF-8 or marks that\n"
           "reorder text is printed escaped as a whole (\\x1b, \\r, \\u202e).\n"
           "Exit status: 0 success, 1 failure, 2 bad usage.\n";
}

int run(const std::vector<std::string> &arguments, std::istream &in, std::ostream &out,
        std::ostream &err, const std::string &dataFolder,
        vpn::NetworkManagerConnections *networkManager)
{
    // Help is answered before parsing, because parse() would reject "help" as an unknown command.
    if (!arguments.empty() &&
        (arguments[0] == "help" || arguments[0] == "--help" || arguments[0] == "-h")) {
        out << usage();
        return kSuccess;
    }
    std::string problem;
    const auto options = parse(arguments, problem);
    if (!options) {
        err << problem << "\n\n" << usage();
        return kBadUsage;
    }

    // The controller reports its errors through these alerts on err. They are local to this call,
    // like the controller that points at them.
    vpn::ConsoleAlerts alerts(err);
    ClientServices services;
    services.applicationSupportDirectory = dataFolder;
    services.alerts = &alerts;
    services.networkManager = networkManager;
    ClientConfigurator main(services);
    // start() reads the stored ID, which --id-stdin may then replace.
    main.start();

    // The ID line has to be consumed before the configuration is read, because with FILE - the
    // configuration follows it on the same stream.
    if (options->idFromStdin) {
        std::string id;
        if (!std::getline(in, id)) {
            err << "No configurator ID on standard input.\n";
            return kFailure;
        }
        // Used for this run only: the stored ID stays as it is.
        main.setStringValueID(ClientConfigurator::trimmedID(id));
    }

    std::string text;
    // readRegularFile() returns nothing both when the file cannot be read and when it is longer
    // than the size limit. Only a path that is not a regular file counts as unreadable; an
    // overlong file leaves text empty, and loading it fails.
    if (options->file == "-") {
        text = readAtMost(in, vpn::ClientConfigurationText::kMaxTextSize);
    } else if (auto content = vpn::readRegularFile(options->file,
                                                   vpn::ClientConfigurationText::kMaxTextSize)) {
        text = std::move(*content);
    } else if (std::error_code error; !std::filesystem::is_regular_file(options->file, error)) {
        err << "The configuration file could not be read.\n" << options->file << '\n';
        return kFailure;
    } // else: a file too long to be a configuration reads as one that does not decode

    // The commands that need the address say so below, once.
    main.setServerAddressAdvice(options->command == "import" ? kGiveServerAddress : "");
    // loadFromString() reports its own failure through the console alerts, so nothing more is
    // printed here.
    if (!main.loadFromString(text))
        return kFailure;
    // --server replaces the imported address after loading, and it also fills one that the
    // configuration lacked.
    if (options->server)
        main.controls.ipAddressServer.setStringValue(*options->server);
    // Only import may go on without a server address, because the other commands need one to name
    // the connection.
    if (options->command != "import" && main.controls.ipAddressServer.stringValue().empty()) {
        err << ClientConfigurator::kNoServerAddress << '\n' << kGiveServerAddress << '\n';
        return kFailure;
    }
    if (options->command == "import") {
        printImport(main, options->secrets, out);
        return kSuccess;
    }
    if (options->command == "profile")
        return writeProfile(main, *options, out, err);
    if (options->command == "connect")
        return connect(main, *options, out, err);
    // parse() admits only four commands, so whatever is left here is document.
    return writeDocument(main, *options, out, err);
}

} // namespace CommandLine

} // namespace pellory

/*
 * Dispatches one command line. run takes the options every command shares out of the words, finds
 * the command name in the kCommands table, and answers help and usage errors before anything else.
 * It then sets up the system root, the privilege executor and the defaults, and hands the
 * remaining words to the command's function. The session is built lazily through a SessionSource,
 * so a command that rejects its words never reads the server's files or asks for rights. The same
 * table supplies each command's usage text, which usage() joins into the program's full help.
 */
#include "CommandLine.h"

#include "Commands.h"
#include "PrivilegedExecutor.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>

namespace tarnwick {

namespace CommandLine {

namespace {

// One row of the dispatch table: the command word, its function and its usage paragraph.
struct Command
{
    const char *name;
    // Called with the words left after the shared options and the name; it returns kSuccess,
    // kFailure or kBadUsage.
    int (*run)(CommandArguments &, const SessionSource &);
    const char *usage;
};

// The order here is the order of the full usage text, and findCommand returns the first entry with
// a given name.
const Command kCommands[] = {
    {"show", showCommand,
     "  tarnwick show [--secrets] [--json]\n"
     "      The installed configuration as the window shows it: services, address pools,\n"
     "      MPPE, DNS servers, search domains, start at boot, shared secret, accounts.\n"
     "      Passwords and the secret are masked unless --secrets (administrator rights).\n"},
    {"set", setCommand,
     "  tarnwick set [--l2tp on|off] [--pptp on|off] [--ikev2 on|off] [--xauth on|off]\n"
     "               [--l2tp-range START END] [--pptp-range START END]\n"
     "               [--ikev2-range START END] [--xauth-range START END]\n"
     "               [--server-name NAME] [--dns A,B,...] [--domains a,b,...]\n"
     "               [--mppe128 on|off] [--start-at-boot on|off]\n"
     "               [--secret-stdin | --generate-secret LENGTH] [--force]\n"
     "      Change the settings named and save, as the Save button does. --secret-stdin\n"
     "      reads the shared secret from the first line of standard input. An address\n"
     "      pool that is not a range is saved only with --force.\n"},
    {"users", usersCommand,
     "  tarnwick users list [--secrets] [--json]\n"
     "      One account a line: name, a tab, the password (masked unless --secrets).\n"
     "  tarnwick users add [--count N] [--password-length L]\n"
     "      Add one account (or N) with generated name and password, save, print names.\n"
     "  tarnwick users remove NAME...\n"
     "  tarnwick users set-password NAME --stdin\n"
     "      The new password is the first line of standard input. No name or password\n"
     "      may hold a double quote, a backslash or a control character; no password may\n"
     "      start with @ and no name be *, which the VPN server would misread.\n"
     "  tarnwick users delete-all\n"
     "      Each of these saves the account list as the Save button does.\n"},
    {"start", startCommand,
     "  tarnwick start\n"
     "      Start the VPN server and wait until it runs; prints VPN ON.\n"},
    {"stop", stopCommand,
     "  tarnwick stop\n"
     "      Stop the VPN server and wait until it ends; prints VPN OFF.\n"},
    {"status", statusCommand,
     "  tarnwick status [--json]\n"
     "      VPN ON or VPN OFF (exit status 0 either way).\n"},
    {"id", idCommand,
     "  tarnwick id show\n"
     "      Print the configurator ID (administrator rights while the window masks it).\n"
     "  tarnwick id generate [--length N]\n"
     "      Make and store a new ID of N characters (default: the window's length).\n"
     "  tarnwick id set --stdin\n"
     "      Store the ID given on the first line of standard input.\n"},
    {"export", exportCommand,
     "  tarnwick export --all | --user NAME [-o FILE|-] [--server ADDRESS]\n"
     "  tarnwick export --each DIR [--server ADDRESS]\n"
     "      Write the client configuration for every account or for one, encrypted with\n"
     "      the configurator ID, to FILE.txt (- for standard output; default: the\n"
     "      window's proposed name in the current folder), or one file per account into\n"
     "      DIR/<date>/. Prints where it was written. ADDRESS is the server's address\n"
     "      the clients connect to (default: the server name, tarnwick set --server-name);\n"
     "      without one nothing is written.\n"
     "  tarnwick export --format F --user NAME [--service S] [-o FILE|-]\n"
     "                  [--server ADDRESS]\n"
     "      Write the account's connection profile for today's clients, F one of\n"
     "      mobileconfig, nmconnection, ps1, text, sswan; to FILE (- for standard\n"
     "      output; default: a file named after the account and the server in the\n"
     "      current folder). S is ikev2, l2tp, xauth or pptp; without it, the best the\n"
     "      server runs (IKEv2, then L2TP, XAuth, PPTP). An IKEv2 NetworkManager\n"
     "      keyfile names its CA file, written beside it as FILE-ca.pem. The profile\n"
     "      holds the password and the shared secret: written for its owner only (mode\n"
     "      0600), it must travel like a password.\n"},
    {"import", importCommand,
     "  tarnwick import FILE|-\n"
     "      Install a client configuration made with this configurator's ID (- reads it\n"
     "      from standard input): settings, accounts and shared secret.\n"},
    {"autoconfig", autoconfigCommand,
     "  tarnwick autoconfig [--users N]\n"
     "      Set up an L2TP server in one step, as the window's Autoconfigure does: N\n"
     "      accounts (default: the window's number) with addresses from this machine's\n"
     "      /24 network, its DNS servers, a new shared secret; saves and prints which\n"
     "      ports the router must forward.\n"},
    {"addresses", addressesCommand,
     "  tarnwick addresses\n"
     "      This machine's local and public IPv4 address.\n"},
    {"log", logCommand,
     "  tarnwick log [--lines N]\n"
     "      The last N lines of the VPN server's log (default 20).\n"},
};

constexpr const char *kCommonOptions =
    "\n"
    "Every command takes:\n"
    "  --system-root DIR   work on the system files under DIR (also VPN_SYSTEM_ROOT)\n"
    "  --privileges MODE   system (default), sandbox or sandbox-refuse (also VPN_PRIVILEGES)\n"
    "  --force             answer the window's questions yes: save an address pool that is\n"
    "                      not a range, or replace a configuration that could not be read\n"
    "  --help              this text for the command\n"
    "\n"
    "Administrator rights are asked for on the terminal when needed. A secret, password\n"
    "or ID is never an argument: it is read from standard input. Errors go to standard\n"
    "error. A value that holds control characters, bytes that are not UTF-8 or marks\n"
    "that reorder text is printed escaped as a whole (\\x1b, \\r, \\u202e).\n"
    "Exit status: 0 success, 1 failure, 2 bad usage.\n";

// Used by wanted; run handles the same three spellings itself, and takes "help" only as the first
// plain word.
bool isHelp(const std::string &word)
{
    return word == "--help" || word == "-h" || word == "help";
}

// An exact, case-sensitive match; nullptr for an unknown name, which run reports together with the
// full usage.
const Command *findCommand(const std::string &name)
{
    for (const auto &command : kCommands) {
        if (name == command.name)
            return &command;
    }
    return nullptr;
}

std::string commandUsage(const Command &command)
{
    // Each command's help ends with the options every command takes.
    return std::string("Usage:\n") + command.usage + kCommonOptions;
}

} // namespace

bool wanted(const std::vector<std::string> &arguments)
{
    // Window options take a value that must not be mistaken for a command: ["--system-root",
    // "/srv", "--screenshot", "a.png"] stays in the window, while ["--screenshot", "a.png",
    // "show"] runs show. Any other dashed word, such as "--version", is left to the caller.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &word = arguments[i];
        if (word == "--system-root" || word == "--privileges" || word == "--screenshot")
            ++i; // the option's value
        else if (isHelp(word) || !word.starts_with("-"))
            return true;
    }
    return false;
}

std::string usage()
{
    std::string text = "Usage:\n"
                       "  tarnwick [--system-root DIR] [--privileges MODE] [--screenshot FILE]\n"
                       "      Open the server configurator's window.\n"
                       "  tarnwick --version\n"
                       "      Print the version.\n"
                       "  tarnwick COMMAND [OPTIONS]\n"
                       "      Run one administrator's action without a display.\n"
                       "\n"
                       "Commands:\n";
    for (const auto &command : kCommands)
        text += command.usage;
    return text + kCommonOptions;
}

int run(const std::vector<std::string> &words, std::istream &in, std::ostream &out,
        std::ostream &err, ConfiguratorServices services, vpn::PasswordPrompt *prompt)
{
    // The shared options are taken out first, so they may stand anywhere among the command's own
    // words: "tarnwick users --force remove bob" works too.
    CommandArguments arguments(words);
    const auto root = arguments.value("--system-root");
    const auto modeName = arguments.value("--privileges");
    const bool force = arguments.flag("--force");
    bool help = arguments.flag("--help") || arguments.flag("-h");
    auto name = arguments.word();
    // "tarnwick help set" becomes "tarnwick set --help"; a bare "tarnwick help" prints the full
    // usage below.
    if (name == "help") {
        help = true;
        name = arguments.word();
    }
    if (!name && help) {
        out << usage();
        return kSuccess;
    }
    const Command *command = name ? findCommand(*name) : nullptr;
    if (!command) {
        // No plain word at all ("tarnwick --force") and an unknown word are both bad usage,
        // followed by the full text.
        err << (name ? "Unknown command \"" + *name + "\"." : std::string("Name a command."))
            << "\n\n"
            << usage();
        return kBadUsage;
    }
    // Help for a known command wins over any other mistake in its words.
    if (help) {
        out << commandUsage(*command);
        return kSuccess;
    }
    // At this point only the shared options can have recorded a problem, such as --system-root
    // with no value; the command's own words are checked inside command->run.
    if (!arguments.problem().empty() || (modeName && *modeName != "system" &&
                                         *modeName != "sandbox" && *modeName != "sandbox-refuse")) {
        err << (arguments.problem().empty()
                    ? "--privileges takes system, sandbox or sandbox-refuse."
                    : arguments.problem())
            << "\n\n"
            << commandUsage(*command);
        return kBadUsage;
    }

    if (root) {
        std::error_code error;
        // absolute resolves a relative root against the current folder; the error_code overload
        // does not throw.
        services.paths = vpn::SystemPaths(std::filesystem::absolute(*root, error).string());
    }
    // The helper programs started without sudo (the sandbox) find the same root.
    if (services.paths.isSandboxed())
        ::setenv("VPN_SYSTEM_ROOT", services.paths.root().c_str(), 1);
    // An explicit --privileges wins over VPN_PRIVILEGES; its name was checked above.
    const auto mode =
        modeName ? vpn::privilegeModeFromText(*modeName) : vpn::privilegeModeFromEnvironment();
    // privileges owns the executor for the whole run; services only borrows its pointer.
    const auto privileges = vpn::createPrivilegedExecutor(mode, prompt);
    services.privileges = privileges.get();
    // Used only when the caller brought no defaults; whatever the command stores there is lost
    // when run returns.
    vpn::MemoryUserDefaults memoryDefaults;
    if (!services.defaults)
        services.defaults = &memoryDefaults;

    // Declared after privileges and memoryDefaults, so it is destroyed before them, while the
    // pointers it was given still point at live objects.
    std::optional<CommandSession> session;
    // Builds the session on the first call only; later calls return the same one.
    const SessionSource source = [&]() -> CommandSession & {
        if (!session)
            session.emplace(services, in, out, err, force);
        return *session;
    };
    const int status = command->run(arguments, source);
    // The command leaves its reason in arguments, and the usage follows it on standard error.
    if (status == kBadUsage)
        err << arguments.problem() << "\n\n" << commandUsage(*command);
    out.flush();
    return status;
}

} // namespace CommandLine

} // namespace tarnwick

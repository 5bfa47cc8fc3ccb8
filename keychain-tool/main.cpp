// Dravik: stores, prints or deletes the IPSec shared secret in a keychain.
//
//   dravik -password SECRET [-path KEYCHAIN]       store SECRET
//   dravik -passwordstdin 1 [-path KEYCHAIN]        store all of standard input
//   dravik -getpassword 1 [-path KEYCHAIN]          print the secret, no line feed
//   dravik -delkey 1 [-path KEYCHAIN]               delete the secret
//
// One operation per run, in that order of precedence; the exit status is 0 whatever
// the operation met, so callers learn of failures from the messages on standard
// output. Only a wrong command line (a key it does not know, a stray word) ends with
// the usage on standard error and status 2, having done nothing.

#include "ArgumentDomain.h"
#include "KeychainPaths.h"
#include "SharedSecretKeychain.h"
#include "SuiteVersion.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr const char *kUsage =
    "Usage:\n"
    "  dravik -password SECRET [-path KEYCHAIN]   store SECRET (it shows in the process\n"
    "                                             list while dravik starts: prefer the next)\n"
    "  dravik -passwordstdin 1 [-path KEYCHAIN]   store all of standard input as the secret\n"
    "  dravik -getpassword 1 [-path KEYCHAIN]     print the secret, without a line feed\n"
    "  dravik -delkey 1 [-path KEYCHAIN]          delete the secret\n"
    "  dravik --help | --version\n"
    "\n"
    "Stores, prints or deletes the IPSec shared secret in the keychain file KEYCHAIN\n"
    "(default: the system keychain). Each key is followed by a value; any value counts.\n"
    "One operation runs, in the order above; with none, nothing is done.\n"
    "\n"
    "Exit status: 0 whatever the operation met (its messages go to standard output);\n"
    "2 wrong command line, with nothing done.\n";

enum class Request { Operation, Help, Version, Invalid };

/// Reads the keys as the argument domain does ("-key value" pairs): a key it does
/// not know, or a word where a key belongs, makes the command line invalid.
Request readRequest(int argc, char **argv, std::string &problem)
{
    constexpr std::string_view kKeys[] = {"password", "passwordstdin", "path", "getpassword",
                                          "delkey"};
    for (int i = 1; i < argc; i += 2) {
        const std::string_view word = argv[i];
        if (word == "--help" || word == "-h")
            return Request::Help;
        if (word == "--version")
            return Request::Version;
        const std::string_view key = word.size() > 1 && word[0] == '-' ? word.substr(1) : "";
        if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) {
            // A stray word is not repeated: it may be a secret typed in the wrong place.
            const bool plain =
                std::all_of(word.begin(), word.end(), [](char c) { return c > ' ' && c < 0x7f; });
            problem = key.empty() ? "argument " + std::to_string(i) + " is not an option"
                      : plain     ? "unknown option \"" + std::string(word) + "\""
                                  : "argument " + std::to_string(i) + " is an unknown option";
            return Request::Invalid;
        }
    }
    return Request::Operation;
}

/// Reads standard input to its end, bytes as they are. Returns 0 or the errno.
int readAllStandardInput(std::string &secret)
{
    secret.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        secret.append(buffer, static_cast<std::size_t>(got));
    }
}

/// Blanks the secret in our own argument memory, so that it no longer shows in
/// the process list. It was visible until now: -passwordstdin is the safe way.
void eraseFromCommandLine(char **argv, const vpn::ArgumentDomain &arguments)
{
    for (int index : arguments.valueIndexes("password"))
        std::memset(argv[index], 0, std::strlen(argv[index]));
}

} // namespace

int main(int argc, char **argv)
{
    std::string problem;
    switch (readRequest(argc, argv, problem)) {
    case Request::Help:
        std::cout << kUsage;
        return 0;
    case Request::Version:
        std::cout << "dravik " << vpn::kSuiteVersion << "\n";
        return 0;
    case Request::Invalid:
        std::cerr << "dravik: " << problem << "\n\n" << kUsage;
        return 2;
    case Request::Operation:
        break;
    }
    const vpn::ArgumentDomain arguments(argc, argv);
    const std::optional<std::string> password = arguments.value("password");
    eraseFromCommandLine(argv, arguments);

    const std::optional<std::string> givenPath = arguments.value("path");
    const std::string path =
        givenPath ? vpn::resolveKeychainPath(*givenPath) : vpn::systemKeychainPath();

    vpn::SharedSecretKeychain controller;
    if (arguments.contains("passwordstdin")) {
        std::string secret;
        if (const int error = readAllStandardInput(secret); error != 0)
            std::cout << "Error: couldn't read the secret from standard input: " << error << "\n"
                      << std::flush;
        else
            controller.addKeychainItem(secret, path);
    } else if (password) {
        controller.addKeychainItem(*password, path);
    } else if (arguments.contains("getpassword")) {
        controller.getPasswordKey(path);
    } else if (arguments.contains("delkey")) {
        controller.delKeychainItem(path);
    }
    return 0;
}

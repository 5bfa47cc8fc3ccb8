// Dravik: stores, prints or deletes the IPSec shared secret in a keychain.
//
//   dravik -password SECRET [-path KEYCHAIN]       store SECRET
//   dravik -passwordstdin 1 [-path KEYCHAIN]        store all of standard input
//   dravik -getpassword 1 [-path KEYCHAIN]          print the secret, no line feed
//   dravik -delkey 1 [-path KEYCHAIN]               delete the secret
//
// One operation per run, in that order of precedence; the exit status is always 0,
// so callers learn of failures from the messages on standard output.

#include "ArgumentDomain.h"
#include "KeychainPaths.h"
#include "SharedSecretKeychain.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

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

// security: reads a generic password from our keychain store, answering the
// one command of the system tool that the configurator uses:
//
//   security find-generic-password [-g] [-a ACCOUNT] [-s SERVICE] [-l LABEL] [KEYCHAIN...]
//
// Options may be joined ("-ga ACCOUNT"). The first matching item of the first
// keychain that has one is shown: its attributes on standard output and, with -g,
// its data on the error stream as `password: "..."` (or the 0x form for data that
// is not printable text). Without a keychain, the System keychain is searched.
//
// Exit status: 0 found; 44 no such item; 1 a keychain cannot be read; 2 bad
// command line. No message but the data line contains the word that the
// configurator looks for, so an error never reads as a secret.

#include "Keychain.h"
#include "KeychainPaths.h"
#include "KeychainStatus.h"
#include "SecurityOutput.h"

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitFound = 0;
constexpr int kExitCannotRead = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNotFound = 44;

struct Request
{
    bool showData = false;
    vpn::KeychainQuery query;
    std::vector<std::string> keychains;
};

int usageError(std::string_view why)
{
    std::cerr << "security: " << why << "\n";
    return kExitUsage;
}

/// Fills request from argv; returns an error text, or nothing when the line is good.
std::optional<std::string> parse(int argc, char **argv, Request &request)
{
    if (argc < 2 || std::string_view(argv[1]) != "find-generic-password")
        return std::string("unknown command");
    int i = 2;
    for (; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            ++i;
            break;
        }
        if (argument.size() < 2 || argument.front() != '-')
            break;
        for (std::size_t k = 1; k < argument.size(); ++k) {
            const char option = argument[k];
            if (option == 'g') {
                request.showData = true;
                continue;
            }
            if (option != 'a' && option != 's' && option != 'l')
                return "unknown option -" + std::string(1, option);
            std::string value;
            if (k + 1 < argument.size())
                value = std::string(argument.substr(k + 1));
            else if (i + 1 < argc)
                value = argv[++i];
            else
                return "option -" + std::string(1, option) + " needs a value";
            if (option == 'a')
                request.query.account = value;
            else if (option == 's')
                request.query.service = value;
            else
                request.query.label = value;
            break;
        }
    }
    for (; i < argc; ++i)
        request.keychains.push_back(vpn::resolveKeychainPath(argv[i]));
    if (request.keychains.empty())
        request.keychains.push_back(vpn::systemKeychainPath());
    return std::nullopt;
}

void printItem(const std::string &keychainPath, const vpn::KeychainItem &item, bool showData)
{
    std::cout << "keychain: \"" << keychainPath << "\"\n"
              << "class: \"" << item.itemClass << "\"\n"
              << "attributes:\n"
              << "    \"acct\"<blob>=" << vpn::formatSecurityValue(item.account) << "\n"
              << "    \"labl\"<blob>=" << vpn::formatSecurityValue(item.label) << "\n"
              << "    \"svce\"<blob>=" << vpn::formatSecurityValue(item.service) << "\n"
              << std::flush;
    if (showData)
        std::cerr << vpn::securityPasswordLine(item.data) << std::flush;
}

} // namespace

int main(int argc, char **argv)
{
    Request request;
    if (auto error = parse(argc, argv, request))
        return usageError(*error);

    for (const auto &path : request.keychains) {
        vpn::Keychain keychain;
        if (const int status = vpn::Keychain::open(path, keychain);
            status != vpn::kKeychainSuccess) {
            std::cerr << "security: SecKeychainOpen: " << vpn::keychainStatusText(status) << " ("
                      << status << ")\n";
            return kExitCannotRead;
        }
        vpn::Keychain::ItemRef ref = 0;
        if (keychain.findItem(request.query, &ref) == vpn::kKeychainSuccess) {
            printItem(path, *keychain.item(ref), request.showData);
            return kExitFound;
        }
    }
    std::cerr << "security: SecKeychainSearchCopyNext: "
              << vpn::keychainStatusText(vpn::kKeychainItemNotFound) << "\n";
    return kExitNotFound;
}

// vpn-suite-privileged: the one door through which the suite acts as the superuser.
// pkexec runs it under the suite's polkit action, sudo runs it after the password,
// and a configurator already running as root runs it directly. It performs a short
// fixed list of the suite's own operations on data it reads from standard input,
// and answers on standard output; it never runs a file by a name it was given.
//
//   vpn-suite-privileged [--system-root DIR] [--keyfile-folder DIR] [--nmcli PROGRAM]
//                        OPERATION [ARGUMENT]
//
// The options move the operations into a sandbox for tests and the demo. They are
// refused once rights were gained through pkexec or sudo.
#include "PrivilegedOperations.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::size_t kMaxInput = 64 * 1024 * 1024;

/// Rights gained from another account: pkexec and sudo always say for whom they run.
bool gainedRights()
{
    const bool byPolkit = std::getenv("PKEXEC_UID") != nullptr;
    const bool bySudo = std::getenv("SUDO_UID") != nullptr;
    return ::geteuid() == 0 && (byPolkit || bySudo || ::getuid() != 0);
}

int answer(int status, const vpn::HelperFields &fields)
{
    const std::string text = vpn::encodeHelperFields(fields);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return status;
}

int refuse(const std::string &why)
{
    std::fprintf(stderr, "vpn-suite-privileged: %s\n", why.c_str());
    return answer(helper::PrivilegedOperations::kRefused, {{"error", why}});
}

std::string programDir()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return "/nonexistent";
    std::string path(buffer, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

} // namespace

int main(int argc, char *argv[])
{
    helper::OperationSettings settings;
    settings.elevated = gainedRights();
    settings.asRoot = ::geteuid() == 0;
    settings.programDir = programDir();

    std::vector<std::string> words(argv + 1, argv + argc);
    while (!words.empty() && words.front().starts_with("--")) {
        const std::string option = words.front();
        if (words.size() < 2)
            return refuse(option + " needs a value");
        const std::string value = words[1];
        words.erase(words.begin(), words.begin() + 2);
        if (settings.elevated)
            return refuse(option + " is refused with administrator rights: the helper then "
                                   "acts on this machine's own files only");
        if (value.empty() || value.front() != '/')
            return refuse(option + " needs a full path");
        if (option == "--system-root")
            settings.paths = vpn::SystemPaths(value);
        else if (option == "--keyfile-folder")
            settings.keyfileFolder = value;
        else if (option == "--nmcli")
            settings.nmcli = value;
        else
            return refuse("unknown option " + option);
    }
    if (words.empty())
        return refuse("usage: vpn-suite-privileged OPERATION: " +
                      helper::PrivilegedOperations::usage());

    // The data of every operation comes on standard input, whole, before it acts.
    std::string input;
    if (words.front() != "check") {
        input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (input.size() > kMaxInput)
            return refuse("the input is too large");
    }
    std::string why;
    const auto fields = vpn::decodeHelperFields(input, kMaxInput, &why);
    if (!fields)
        return refuse("the input is not understood: " + why);

    vpn::HelperFields output;
    const int status = helper::PrivilegedOperations(settings).run(words, *fields, output);
    return answer(status, output);
}

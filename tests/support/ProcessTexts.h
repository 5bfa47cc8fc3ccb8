#pragma once

#include "AtomicFile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

/// The /proc folder of every process there is now. Processes come and go while the
/// folder is read; an error ends the list early rather than throwing, which in a
/// watcher thread would end the whole test program.
inline std::vector<std::filesystem::path> processFolders()
{
    namespace fs = std::filesystem;
    std::vector<fs::path> folders;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
            folders.push_back(it->path());
    }
    return folders;
}

/// Every process's command line and environment, as anyone watching the machine
/// (with the rights to look) could read them: where a secret must never show. A
/// process that ends while it is read reads as nothing (a stream would throw).
inline std::string processTexts()
{
    std::string all;
    for (const auto &folder : processFolders()) {
        all += vpn::readWholeFile((folder / "cmdline").string()) + "\n" +
               vpn::readWholeFile((folder / "environ").string()) + "\n";
    }
    return all;
}

} // namespace testsupport

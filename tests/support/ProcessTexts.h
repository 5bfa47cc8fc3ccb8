#pragma once

#include "TempDir.h"

#include <filesystem>
#include <string>

namespace testsupport {

/// Every process's command line and environment, as anyone watching the machine
/// (with the rights to look) could read them: where a secret must never show.
inline std::string processTexts()
{
    namespace fs = std::filesystem;
    std::string all;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        all +=
            readFile(entry.path() / "cmdline") + "\n" + readFile(entry.path() / "environ") + "\n";
    }
    return all;
}

} // namespace testsupport

#include "NaiveConnectionLog.h"

#include "AtomicFile.h"
#include "LogSearch.h"
#include "ServerLogLine.h"

#include <limits>
#include <vector>

namespace brisken::reference {

namespace {

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

ConnectionRecord naiveRecordInText(std::string_view log, const std::string &address)
{
    const std::vector<std::string> lines = splitLines(log);
    const size_t last = lines.size() - 1;

    size_t i = last;
    while (i > 0 && !serverlog::givesAddress(lines[i], address))
        --i;
    size_t j = i;
    while (j < last && !serverlog::authenticatedUser(lines[j]))
        ++j;
    size_t k = i;
    while (k < last && !serverlog::connectionLabel(lines[k]))
        ++k;
    return {
        std::string(serverlog::authenticatedUser(lines[j]).value_or("")),
        address,
        std::string(serverlog::connectionLabel(lines[k]).value_or("")),
        firstCharacters(lines[i], logmarker::kTimeLength),
    };
}

ConnectionRecord naiveRecord(const std::string &logPath, const std::string &address)
{
    // The plain reading takes the whole log, however long: the suite's cap on the
    // files it reads would leave it an empty log past 64 MB, and the comparison
    // with the fast reading would compare nothing.
    return naiveRecordInText(
        vpn::readRegularFile(logPath, std::numeric_limits<std::size_t>::max()).value_or(""),
        address);
}

} // namespace brisken::reference

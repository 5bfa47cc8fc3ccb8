#include "NaiveConnectionLog.h"

#include "AtomicFile.h"
#include "LogSearch.h"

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
    const std::string anchorText = std::string(logmarker::kAddressGiven) + address;

    size_t i = last;
    while (i > 0 && !findSubstringFromString(lines[i], anchorText))
        --i;
    size_t j = i;
    while (j < last && !findSubstringFromString(lines[j], logmarker::kAuthenticated))
        ++j;
    size_t k = i;
    while (k < last && !findSubstringFromString(lines[k], logmarker::kEstablished))
        ++k;
    return {
        findFromStringWithStart(lines[j], logmarker::kUserFollows),
        address,
        findFromString(lines[k], logmarker::kLabelStart, logmarker::kLabelEnd),
        firstCharacters(lines[i], logmarker::kTimeLength),
    };
}

ConnectionRecord naiveRecord(const std::string &logPath, const std::string &address)
{
    return naiveRecordInText(vpn::readWholeFile(logPath), address);
}

} // namespace brisken::reference

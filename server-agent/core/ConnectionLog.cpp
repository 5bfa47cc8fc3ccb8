#include "ConnectionLog.h"

#include "LogSearch.h"
#include "ServerLogLine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <optional>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brisken {

namespace {

constexpr size_t npos = std::string_view::npos;
// The log is read backwards in windows that grow fourfold from this size.
constexpr size_t kFirstWindow = size_t(4) << 20;
// Within a window, anchors are looked for in blocks of about this size.
constexpr size_t kScanBlock = size_t(1) << 20;

size_t findIn(std::string_view text, size_t from, std::string_view marker)
{
    if (from > text.size() || text.size() - from < marker.size())
        return npos;
    const void *at = ::memmem(text.data() + from, text.size() - from, marker.data(), marker.size());
    return at ? static_cast<size_t>(static_cast<const char *>(at) - text.data()) : npos;
}

size_t lineStartBefore(std::string_view text, size_t lowest, size_t position)
{
    if (position <= lowest)
        return lowest;
    const void *at = ::memrchr(text.data() + lowest, '\n', position - lowest);
    return at ? static_cast<size_t>(static_cast<const char *>(at) - text.data()) + 1 : lowest;
}

std::string_view lineAt(std::string_view text, size_t start)
{
    const size_t end = text.find('\n', start);
    return text.substr(start, end == npos ? npos : end - start);
}

/// The latest anchor line of every address, found in one backward pass.
class AnchorSearch
{
public:
    explicit AnchorSearch(const std::vector<std::string> &addresses) : m_anchors(addresses.size())
    {
        for (size_t i = 0; i < addresses.size(); ++i) {
            // A line break in an address can never stand inside one line: such an
            // address has no anchor line.
            if (addresses[i].find('\n') != std::string::npos)
                continue;
            m_waiting[addresses[i]].push_back(i);
            m_lengths.push_back(addresses[i].size());
        }
        std::sort(m_lengths.begin(), m_lengths.end());
        m_lengths.erase(std::unique(m_lengths.begin(), m_lengths.end()), m_lengths.end());
    }

    bool done() const { return m_waiting.empty(); }

    /// Looks at the lines of text[begin, end), latest first; `begin` is a line start,
    /// `end` a line start or the end of the log. `text` starts at `base` in the log.
    void scan(std::string_view text, size_t base, size_t begin, size_t end)
    {
        m_base = base;
        while (end > begin && !done()) {
            size_t blockBegin = end - begin > kScanBlock ? end - kScanBlock : begin;
            blockBegin = lineStartBefore(text, begin, blockBegin);
            scanBlock(text, blockBegin, end);
            end = blockBegin;
        }
    }

    /// Where in the log each address's anchor line starts; the first line for those
    /// not found.
    bool anchored(size_t index) const { return m_anchors[index].has_value(); }

    std::vector<size_t> anchorStarts() const
    {
        std::vector<size_t> starts(m_anchors.size());
        for (size_t i = 0; i < m_anchors.size(); ++i)
            starts[i] = m_anchors[i].value_or(0);
        return starts;
    }

private:
    void scanBlock(std::string_view text, size_t begin, size_t end)
    {
        const std::string_view block = text.substr(0, end);
        m_found.clear();
        for (size_t at = findIn(block, begin, logmarker::kAddressGiven); at != npos;
             at = findIn(block, at + 1, logmarker::kAddressGiven))
            m_found.push_back(at);
        for (auto it = m_found.rbegin(); it != m_found.rend() && !done(); ++it) {
            // The phrase alone proves nothing (a name may hold it): the line must be
            // the daemon's own line giving out an address.
            const size_t lineStart = lineStartBefore(text, begin, *it);
            const size_t lineEnd = std::min(end, text.find('\n', *it));
            if (const auto address =
                    serverlog::givenAddress(text.substr(lineStart, lineEnd - lineStart)))
                settle(*address, lineStart);
        }
    }

    // The addresses that the address given out on this line begins with have their
    // anchor here.
    void settle(std::string_view rest, size_t lineStart)
    {
        for (const size_t length : m_lengths) {
            if (length > rest.size())
                break;
            auto waiting = m_waiting.find(rest.substr(0, length));
            if (waiting == m_waiting.end())
                continue;
            for (const size_t index : waiting->second)
                m_anchors[index] = m_base + lineStart;
            m_waiting.erase(waiting);
        }
    }

    std::vector<std::optional<size_t>> m_anchors;
    std::unordered_map<std::string_view, std::vector<size_t>> m_waiting;
    std::vector<size_t> m_lengths;
    std::vector<size_t> m_found;
    size_t m_base = 0;
};

/// The first line of one kind at or after a series of rising line starts; a search
/// that found nothing before a later position answers for it too. The marker only
/// finds candidates quickly; the line's structure decides.
class ForwardSearch
{
public:
    using LineKind = std::optional<std::string_view> (*)(std::string_view);

    ForwardSearch(std::string_view text, std::string_view marker, LineKind kind)
        : m_text(text), m_marker(marker), m_kind(kind)
    {
    }

    /// Where that line starts, or npos.
    size_t firstFrom(size_t position)
    {
        if (!m_searched || (m_found != npos && m_found < position)) {
            m_found = search(position);
            m_searched = true;
        }
        return m_found;
    }

    /// What the line of that kind at `lineStart` holds.
    std::string valueAt(size_t lineStart) const
    {
        return std::string(m_kind(lineAt(m_text, lineStart)).value_or(std::string_view()));
    }

private:
    size_t search(size_t from) const
    {
        for (size_t at = findIn(m_text, from, m_marker); at != npos;) {
            const size_t lineStart = lineStartBefore(m_text, from, at);
            if (m_kind(lineAt(m_text, lineStart)))
                return lineStart;
            const size_t lineEnd = m_text.find('\n', at);
            if (lineEnd == npos)
                return npos;
            at = findIn(m_text, lineEnd + 1, m_marker);
        }
        return npos;
    }

    std::string_view m_text;
    std::string_view m_marker;
    LineKind m_kind;
    bool m_searched = false;
    size_t m_found = npos;
};

/// Builds the records once every anchor lies inside `text` (the log's end part).
std::vector<ConnectionRecord> buildRecords(std::string_view text,
                                           const std::vector<std::string> &addresses,
                                           const std::vector<size_t> &anchorStarts)
{
    std::vector<size_t> order(addresses.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return anchorStarts[a] < anchorStarts[b]; });

    ForwardSearch users(text, logmarker::kAuthenticated, serverlog::authenticatedUser);
    ForwardSearch labels(text, logmarker::kEstablished, serverlog::connectionLabel);
    std::vector<ConnectionRecord> records(addresses.size());
    for (const size_t index : order) {
        const size_t anchor = anchorStarts[index];
        const size_t userLine = users.firstFrom(anchor);
        const size_t labelLine = labels.firstFrom(anchor);
        records[index] = {
            userLine == npos ? std::string() : users.valueAt(userLine),
            addresses[index],
            labelLine == npos ? std::string() : labels.valueAt(labelLine),
            firstCharacters(lineAt(text, anchor), logmarker::kTimeLength),
        };
    }
    return records;
}

struct FileCloser
{
    int fd;
    ~FileCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool readAt(int fd, std::string &buffer, size_t size, off_t offset)
{
    buffer.resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd, buffer.data() + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

ConnectionLog::ConnectionLog(std::string path) : m_path(std::move(path)) {}

std::vector<ConnectionRecord>
ConnectionLog::recordsInText(std::string_view log, const std::vector<std::string> &addresses)
{
    AnchorSearch anchors(addresses);
    anchors.scan(log, 0, 0, log.size());
    return buildRecords(log, addresses, anchors.anchorStarts());
}

std::string ConnectionLog::readProblem(bool mustExist,
                                       const std::function<std::string(unsigned)> &groupName) const
{
    FileCloser file{::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    const int error = errno;
    const std::string start = "Brisken cannot read the server log " + m_path + ": ";
    struct stat info
    {
    };
    if (file.fd >= 0) {
        if (::fstat(file.fd, &info) == 0 && !S_ISREG(info.st_mode))
            return start + "it is not a regular file.";
        return {};
    }
    if (error == ENOENT)
        return mustExist ? start + "it does not exist." : std::string();
    if (error != EACCES && error != EPERM)
        return start + std::strerror(error) + ".";
    // The log is readable by its group: being in that group is the way in.
    std::string advice = "Ask the administrator to let your account read it.";
    if (::stat(m_path.c_str(), &info) == 0 && (info.st_mode & S_IRGRP) != 0 && groupName) {
        if (const std::string group = groupName(info.st_gid); !group.empty())
            advice = "Add your account to the group " + group + " and log in again.";
    }
    return start + "permission denied. " + advice;
}

std::vector<ConnectionRecord>
ConnectionLog::records(const std::vector<std::string> &addresses) const
{
    if (addresses.empty())
        return {};
    Reading current = readWithRetries(m_path, addresses);
    // A client that connected before the log was rotated has its lines in the log's
    // previous generation, which the rotation keeps uncompressed. Only addresses the
    // current log never gave out are looked up there: a later line always wins.
    std::vector<std::string> older;
    std::vector<size_t> positions;
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (!current.anchored[i]) {
            older.push_back(addresses[i]);
            positions.push_back(i);
        }
    }
    if (!older.empty()) {
        const Reading previous = readWithRetries(m_path + ".1", older);
        for (size_t j = 0; j < older.size(); ++j) {
            if (previous.anchored[j])
                current.records[positions[j]] = previous.records[j];
        }
    }
    return std::move(current.records);
}

ConnectionLog::Reading ConnectionLog::readWithRetries(const std::string &path,
                                                      const std::vector<std::string> &addresses)
{
    // A log cut shorter while we read it is read again as it is now.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (auto found = readFile(path, addresses))
            return std::move(*found);
    }
    return {recordsInText({}, addresses), std::vector<bool>(addresses.size(), false)};
}

std::optional<ConnectionLog::Reading>
ConnectionLog::readFile(const std::string &path, const std::vector<std::string> &addresses)
{
    FileCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info
    {
    };
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return Reading{recordsInText({}, addresses), std::vector<bool>(addresses.size(), false)};
    // The daemon may append while we read: the log ends where it ended when we began.
    const size_t size = static_cast<size_t>(info.st_size);

    AnchorSearch anchors(addresses);
    std::string window;
    size_t windowSize = std::min(size, kFirstWindow);
    size_t scannedFrom = size; // lines from here on have been looked at
    for (;;) {
        const size_t windowStart = size - windowSize;
        if (!readAt(file.fd, window, windowSize, static_cast<off_t>(windowStart)))
            return std::nullopt;
        const std::string_view text = window;
        // Only whole lines count: a window that starts inside a line skips it.
        size_t begin = 0;
        if (windowStart > 0) {
            const size_t lineBreak = text.find('\n');
            begin = lineBreak == npos ? windowSize : lineBreak + 1;
        }
        const size_t end = scannedFrom - windowStart;
        if (begin < end) {
            anchors.scan(text, windowStart, begin, end);
            scannedFrom = windowStart + begin;
        }
        // Anchors not found fall back to the first line, which only a window
        // holding the whole log has.
        if (anchors.done() || windowStart == 0) {
            std::vector<size_t> starts = anchors.anchorStarts();
            for (size_t &start : starts)
                start -= windowStart;
            std::vector<bool> anchored(addresses.size());
            for (size_t i = 0; i < addresses.size(); ++i)
                anchored[i] = anchors.anchored(i);
            return Reading{buildRecords(text, addresses, starts), std::move(anchored)};
        }
        windowSize = std::min(size, windowSize * 4);
    }
}

} // namespace brisken

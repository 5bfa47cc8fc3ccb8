/*
 * Encodes requests and replies as lines of text and passes them through a folder. A client calls
 * submit, which writes the request under a time-ordered name and returns the reply path. The
 * daemon lists waiting requests with pending, decodes each with decodeRequest, and writes its
 * answer to replyPathFor of the request, which the client reads back with decodeReply.
 */
#include "Spool.h"

#include "AtomicFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace vpn::simulator::spool {

namespace {

constexpr std::string_view kRequestSuffix = ".req";
constexpr std::string_view kReplySuffix = ".reply";

// Returns an empty list for text whose last line lacks a line feed, so both decoders, which demand
// an exact line count, refuse it.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return {}; // every line ends in a line feed; anything else is cut short
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool holdsLineFeed(std::string_view field)
{
    return field.find('\n') != std::string_view::npos;
}

} // namespace

std::string encode(const Request &request)
{
    // Each field is followed by a line feed, even an empty one such as the password of a
    // disconnect, so the text always has four lines.
    const char *kind = request.kind == Request::Kind::Connect ? "connect" : "disconnect";
    return std::string(kind) + '\n' + request.protocol + '\n' + request.target + '\n' +
           request.password + '\n';
}

std::optional<Request> decodeRequest(std::string_view text)
{
    const auto lines = splitLines(text);
    if (lines.size() != 4)
        return std::nullopt;
    Request request;
    if (lines[0] == "connect")
        request.kind = Request::Kind::Connect;
    else if (lines[0] == "disconnect")
        request.kind = Request::Kind::Disconnect;
    else
        return std::nullopt;
    request.protocol = lines[1];
    request.target = lines[2];
    request.password = lines[3];
    return request;
}

std::string encode(const Reply &reply)
{
    return std::string(reply.accepted ? "accepted" : "refused") + '\n' + reply.text + '\n';
}

std::optional<Reply> decodeReply(std::string_view text)
{
    const auto lines = splitLines(text);
    if (lines.size() != 2 || (lines[0] != "accepted" && lines[0] != "refused"))
        return std::nullopt;
    return Reply{lines[0] == "accepted", std::string(lines[1])};
}

Checked<std::filesystem::path> submit(const std::filesystem::path &folder, const Request &request)
{
    using Result = Checked<std::filesystem::path>;
    if (holdsLineFeed(request.protocol) || holdsLineFeed(request.target) ||
        holdsLineFeed(request.password))
        return Result::failure("a user name or password cannot hold a line feed");
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    char name[64];
    // Twenty zero-padded digits make names sort in time order, and the pid tells apart requests
    // made in the same nanosecond by different processes.
    std::snprintf(name, sizeof name, "%020lld-%d", static_cast<long long>(nanoseconds),
                  static_cast<int>(::getpid()));
    const std::filesystem::path requestPath =
        folder / (std::string(name) + std::string(kRequestSuffix));
    if (!vpn::writeFileAtomically(requestPath, encode(request), 0600))
        return Result::failure("cannot write a request into " + folder.string());
    return replyPathFor(requestPath);
}

std::vector<std::filesystem::path> pending(const std::filesystem::path &folder)
{
    std::vector<std::filesystem::path> requests;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // Names starting with a dot are skipped, as are files with any other suffix, replies
        // included.
        if (!name.starts_with('.') && name.ends_with(kRequestSuffix))
            requests.push_back(entry.path());
    }
    // All paths share the same folder, so sorting them sorts by the time prefix.
    std::ranges::sort(requests);
    return requests;
}

std::filesystem::path replyPathFor(const std::filesystem::path &requestPath)
{
    std::filesystem::path reply = requestPath;
    // Swaps the last extension, so a name ending in -42.req becomes one ending in -42.reply.
    reply.replace_extension(kReplySuffix);
    return reply;
}

} // namespace vpn::simulator::spool

#pragma once

#include "Checked.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vpn::simulator {

// The daemon's files and log, shared with vpnd.
using namespace vpn::vpnd;

/// What a client command asks of the running daemon.
struct Request
{
    enum class Kind { Connect, Disconnect };
    Kind kind = Kind::Connect;
    std::string protocol; ///< "l2tp" or "pptp" (connect only)
    std::string target;   ///< the user name; for a disconnect also a client address
    std::string password; ///< connect only

    friend bool operator==(const Request &, const Request &) = default;
};

/// The daemon's answer: accepted with the client's address(es), or refused with a reason.
struct Reply
{
    bool accepted = false;
    std::string text;

    friend bool operator==(const Reply &, const Reply &) = default;
};

/// The spool folder through which client commands talk to the daemon: a request is a
/// file "<name>.req" (mode 0600, it holds a password) moved into the folder in one
/// step; the daemon deletes it and answers with "<name>.reply". Names start with the
/// time of the request, so the daemon serves requests in the order they came.
namespace spool {

/// Line-based encodings; fields may not hold line feeds (nor can the CHAP secrets).
std::string encode(const Request &request);
std::optional<Request> decodeRequest(std::string_view text);
std::string encode(const Reply &reply);
std::optional<Reply> decodeReply(std::string_view text);

/// Puts the request into the folder; gives the path its reply will have.
Checked<std::filesystem::path> submit(const std::filesystem::path &folder, const Request &request);

/// The request files waiting in the folder, oldest first.
std::vector<std::filesystem::path> pending(const std::filesystem::path &folder);

/// The reply file that answers a request file.
std::filesystem::path replyPathFor(const std::filesystem::path &requestPath);

} // namespace spool

} // namespace vpn::simulator

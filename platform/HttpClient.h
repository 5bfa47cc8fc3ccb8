#pragma once

#include <cstddef>
#include <string>

namespace vpn {

/// The outcome of one web request.
struct HttpResponse
{
    bool completed = false; ///< false: no reply at all (no connection, time-out, bad address)
    long status = 0;        ///< the reply's HTTP status when completed
    std::string body;       ///< the reply's body as received, even for an error status
    std::string error;      ///< why the request did not complete, in words
    bool timedOut = false;  ///< the server took the connection but gave no reply in time
};

/// Plain web requests.
class HttpClient
{
public:
    /// The most of a reply's body that is kept; a longer reply is cut off there and
    /// does not complete.
    static constexpr std::size_t kMaxBodySize = 1024 * 1024;

    virtual ~HttpClient() = default;

    /// One GET that waits for the reply (or the time-out). No custom headers.
    virtual HttpResponse get(const std::string &url) = 0;

    /// One GET whose reply nobody waits for and nobody reads. Starting another
    /// replaces (and ends) the previous one.
    virtual void getInBackground(const std::string &url) = 0;
};

} // namespace vpn

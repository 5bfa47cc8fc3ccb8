#pragma once

#include "HttpClient.h"

#include <thread>

namespace vpn {

/// Web requests over libcurl. Redirects are followed, as a browser would.
class CurlHttpClient : public HttpClient
{
public:
    /// `timeoutSeconds` bounds a whole request.
    explicit CurlHttpClient(long timeoutSeconds = 60);
    ~CurlHttpClient() override;

    HttpResponse get(const std::string &url) override;
    void getInBackground(const std::string &url) override;

private:
    long m_timeoutSeconds;
    std::jthread m_background;
};

} // namespace vpn

/*
 * Performs HTTP GET requests with libcurl. newRequest builds an easy handle limited to http and
 * https, with redirects, a timeout and no signals. get() runs that handle on the calling thread
 * and collects the body through appendBody into the response. getInBackground runs the same kind
 * of request on a std::jthread member whose stop token the progress callback checks, so replacing
 * or destroying the client stops a transfer still in flight.
 */
#include "CurlHttpClient.h"

#include "CurlGlobal.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string>

namespace vpn {

namespace {

size_t appendBody(char *data, size_t size, size_t count, void *target)
{
    auto *body = static_cast<std::string *>(target);
    // A reply of hostile size is cut off: what has come is kept, the rest refused.
    const size_t room = HttpClient::kMaxBodySize - std::min(body->size(), HttpClient::kMaxBodySize);
    body->append(data, std::min(size * count, room));
    // Returning less than was offered makes libcurl abort with a write error. For example, with 10
    // bytes of room and 30 offered, 10 are kept and 0 is returned.
    return size * count <= room ? size * count : 0;
}

int stopWhenAsked(void *token, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return aborts the transfer.
    return static_cast<std::stop_token *>(token)->stop_requested() ? 1 : 0;
}

struct CurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

CurlHandle newRequest(const std::string &url, long timeoutSeconds)
{
    ensureCurlInitialised();
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return curl;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, timeoutSeconds);
    // NOSIGNAL stops libcurl from using signals for timeouts, which matters off the main thread.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // Only web addresses: a configured URL must not reach files or other protocols.
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    return curl;
}

// What people read: the common failures in words, the library's text only for
// the rare rest.
std::string failureInWords(CURLcode code, const char *detail, long timeoutSeconds)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return "no answer within " + std::to_string(timeoutSeconds) + " seconds";
    case CURLE_COULDNT_CONNECT:
        return "the connection was refused";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "the server's name could not be looked up";
    default:
        // detail is the error buffer, still all zeros when libcurl wrote nothing into it.
        return *detail ? detail : curl_easy_strerror(code);
    }
}

} // namespace

CurlHttpClient::CurlHttpClient(long timeoutSeconds) : m_timeoutSeconds(timeoutSeconds) {}

CurlHttpClient::~CurlHttpClient() = default;

HttpResponse CurlHttpClient::get(const std::string &url)
{
    HttpResponse response;
    CurlHandle curl = newRequest(url, m_timeoutSeconds);
    if (!curl) {
        response.error = "cannot start a web request";
        return response;
    }
    // Zeroed so that, if libcurl leaves it untouched, failureInWords sees an empty string.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response.body);
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK) {
        // On this path completed stays false and status is never read.
        response.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        response.error = failureInWords(code, errorText, m_timeoutSeconds);
        return response;
    }
    response.completed = true;
    // The status is read only after the transfer itself succeeded, so a 404 reply still counts as
    // completed.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

void CurlHttpClient::getInBackground(const std::string &url)
{
    // Assigning a new thread stops the previous request and waits for it to end.
    m_background = std::jthread([url, timeout = m_timeoutSeconds](std::stop_token stop) {
        CurlHandle curl = newRequest(url, timeout);
        if (!curl)
            return;
        // The body is thrown away but is still capped by appendBody.
        std::string ignored;
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &ignored);
        // libcurl disables progress callbacks by default. Enabling them lets stopWhenAsked run
        // during the transfer.
        curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, stopWhenAsked);
        // stop lives in the thread function's frame, which lasts until curl_easy_perform returns.
        curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &stop);
        curl_easy_perform(curl.get());
    });
}

} // namespace vpn

/*
 * Runs curl_global_init once per process; std::call_once makes concurrent first callers wait for
 * that single call.
 */
#include "CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>

namespace vpn {

void ensureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace vpn

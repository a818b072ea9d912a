// libcurl's process-wide set-up, done once before the first handle (the
// HTTP and FTP clients share it).
#pragma once

#include <curl/curl.h>

#include <mutex>

namespace velkor::platform {

inline void curlGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace velkor::platform

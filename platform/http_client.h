// A plain HTTP GET for the LAN I/O boards, over libcurl.
//
// Only "http://" URLs are fetched; redirects are not followed, proxies from
// the environment are not used (the boards are on the cab's own network),
// every request has a connect and a total time-out, and the body is capped.
// Safe to call from several threads at once: each call has its own handle.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace velkor::platform {

struct HttpGetOptions {
    std::chrono::milliseconds connectTimeout{1000};
    std::chrono::milliseconds totalTimeout{2000};
    std::size_t maxBodyBytes = 1 << 20; // a longer answer is a failure
};

struct HttpGetResult {
    bool ok = false;  // the request completed with a 2xx status
    long status = 0;  // the HTTP status, 0 when no answer came
    std::string body; // the answer's body (only when ok)
    std::string error;
};

HttpGetResult httpGet(const std::string& url, const HttpGetOptions& options = {});

} // namespace velkor::platform

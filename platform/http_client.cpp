#include "platform/http_client.h"

#include <curl/curl.h>

#include "platform/curl_global.h"

#include <memory>
#include <mutex>

namespace velkor::platform {

namespace {

struct Sink {
    std::string body;
    std::size_t limit = 0;
    bool tooLong = false;
};

std::size_t onData(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (sink->body.size() + n > sink->limit) {
        sink->tooLong = true;
        return 0; // ends the transfer with an error
    }
    sink->body.append(data, n);
    return n;
}

} // namespace

HttpGetResult httpGet(const std::string& url, const HttpGetOptions& options)
{
    HttpGetResult result;
    if (url.rfind("http://", 0) != 0) {
        result.error = "only http:// is allowed";
        return result;
    }
    curlGlobalInit();
    std::unique_ptr<CURL, void (*)(CURL*)> h(curl_easy_init(), curl_easy_cleanup);
    if (!h) {
        result.error = "no HTTP handle";
        return result;
    }
    Sink sink;
    sink.limit = options.maxBodyBytes;
    char errbuf[CURL_ERROR_SIZE] = {};
    CURL* c = h.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout.count()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);

    const CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    if (rc != CURLE_OK) {
        result.error = sink.tooLong ? "answer too long" : (errbuf[0] ? errbuf : curl_easy_strerror(rc));
        return result;
    }
    if (result.status < 200 || result.status > 299) {
        result.error = "HTTP status " + std::to_string(result.status);
        return result;
    }
    result.ok = true;
    result.body = std::move(sink.body);
    return result;
}

} // namespace velkor::platform

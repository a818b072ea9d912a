// labels: threads
// HTTP GET against a small peer on 127.0.0.1: pages, failures, a board that
// never answers, and the URLs that are never fetched.
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include "peers/http_peer.h"

namespace velkor::platform {
namespace {

using testpeers::HttpPeer;
using namespace std::chrono_literals;

TEST(HttpGet, FetchesAPageAndRecordsTheTarget)
{
    HttpPeer peer(HttpPeer::Pages{{"/status.xml", "<response><led0>1</led0></response>"}});
    const auto r = httpGet("http://" + peer.address() + "/status.xml");
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "<response><led0>1</led0></response>");
    // The whole list is compared, so exactly one request may arrive, and its target is the path
    // alone, without scheme, host or port.
    EXPECT_EQ(peer.requests(), std::vector<std::string>{"/status.xml"});
}

TEST(HttpGet, FailuresGiveNoBody)
{
    // The 5000-byte page is fifty times the limit set below, so the second request must fail on
    // length although the page exists.
    HttpPeer peer(HttpPeer::Pages{{"/status.xml", std::string(5000, 'x')}});
    // Missing page.
    auto r = httpGet("http://" + peer.address() + "/missing.xml");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 404);
    EXPECT_TRUE(r.body.empty());
    // Longer than allowed.
    HttpGetOptions small;
    small.maxBodyBytes = 100;
    r = httpGet("http://" + peer.address() + "/status.xml", small);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.body.empty());
}

TEST(HttpGet, ADeadOrSilentBoardEndsWithinTheTimeOut)
{
    HttpGetOptions quick;
    quick.connectTimeout = 200ms;
    quick.totalTimeout = 300ms;
    int closedPort = 0;
    {
        // The inner scope destroys this peer before the request goes out; only its port number
        // survives, with no peer behind it any more.
        HttpPeer gone;
        closedPort = gone.port();
    }
    auto r = httpGet("http://127.0.0.1:" + std::to_string(closedPort) + "/status.xml", quick);
    EXPECT_FALSE(r.ok);
    // Status 0 stands for no HTTP reply at all, unlike the 404 of a missing page, which also
    // leaves ok false.
    EXPECT_EQ(r.status, 0);

    HttpPeer silent({}, /*silent=*/true);
    r = httpGet("http://" + silent.address() + "/status.xml", quick);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.body.empty());
}

TEST(HttpGet, OnlyPlainHttp)
{
    for (const char* url : {"https://127.0.0.1/status.xml", "file:///etc/passwd", "ftp://127.0.0.1/x", "",
                            "HTTP://127.0.0.1/x", "gopher://127.0.0.1/"})
        EXPECT_FALSE(httpGet(url).ok) << url;
}

} // namespace
} // namespace velkor::platform

// labels: ntrip
// The TCP client's bounds: a refused connection fails at once, an answer
// followed by a close is read whole before the close is reported, a silent
// peer gives a time-out, and a stop request ends any wait.
#include "platform/tcp_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>

#include "peers/ntrip_peer.h"

namespace velkor::platform {
namespace {

using namespace std::chrono_literals;
using testpeers::CopioneNtrip;
using testpeers::NtripPeer;

std::uint16_t portaChiusa()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

TEST(TcpClient, ConnectionsThatCannotBeMadeFailWithAReason)
{
    TcpClient c;
    std::string errore;
    EXPECT_FALSE(c.connetti("127.0.0.1", portaChiusa(), 2s, {}, &errore));
    EXPECT_NE(errore.find("cannot connect"), std::string::npos) << errore;
    EXPECT_FALSE(c.connesso());
    for (const auto& [host, porta] : {std::pair<std::string, std::uint16_t>{"", 2101}, {"127.0.0.1", 0}}) {
        errore.clear();
        EXPECT_FALSE(c.connetti(host, porta, 2s, {}, &errore));
        EXPECT_FALSE(errore.empty());
    }
    std::array<std::uint8_t, 8> buf{};
    std::size_t n = 1;
    EXPECT_EQ(c.ricevi(buf, &n, 10ms), EsitoLetturaTcp::Errore);
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(c.invia("x", 10ms));
}

TEST(TcpClient, AnAnswerBeforeTheCloseIsReadWholeAndSilenceTimesOut)
{
    NtripPeer peer([](const std::string& r) {
        CopioneNtrip c;
        if (r.starts_with("CHIUDI"))
            c.pezzi = {{"risposta", 0ms}};
        else
            c.chiudi = false; // silent
        return c;
    });
    std::array<std::uint8_t, 4> buf{};
    std::size_t n = 0;
    {
        TcpClient c;
        ASSERT_TRUE(c.connetti("127.0.0.1", static_cast<std::uint16_t>(peer.port()), 2s));
        ASSERT_TRUE(c.invia("CHIUDI\r\n\r\n", 2s));
        // Let the answer and the close both arrive before the first read.
        ASSERT_TRUE(peer.attendi([&] { return peer.richieste().size() == 1; }, 5s));
        std::this_thread::sleep_for(50ms);
        std::string letto;
        EsitoLetturaTcp e;
        while ((e = c.ricevi(buf, &n, 2s)) == EsitoLetturaTcp::Dati) {
            EXPECT_LE(n, buf.size());
            letto.append(reinterpret_cast<const char*>(buf.data()), n);
        }
        EXPECT_EQ(letto, "risposta");
        EXPECT_EQ(e, EsitoLetturaTcp::Chiusa);
        EXPECT_FALSE(c.connesso());
    }
    {
        TcpClient c;
        ASSERT_TRUE(c.connetti("localhost", static_cast<std::uint16_t>(peer.port()), 2s));
        ASSERT_TRUE(c.invia("MUTO\r\n\r\n", 2s));
        EXPECT_EQ(c.ricevi(buf, &n, 100ms), EsitoLetturaTcp::Tempo);
        EXPECT_TRUE(c.connesso());
        int domande = 0;
        EXPECT_EQ(c.ricevi(buf, &n, 60s, [&] { return ++domande > 2; }), EsitoLetturaTcp::Fermata);
        EXPECT_EQ(domande, 3);
    }
}

} // namespace
} // namespace velkor::platform

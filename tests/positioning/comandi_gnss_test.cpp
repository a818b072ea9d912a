// labels: serial
// Receiver command lines on their way out: rate adaptation of periodic logs,
// the bytes a line puts on the wire, and the pacing of the send queue with
// an injected clock.
#include "positioning/comandi_gnss.h"

#include <gtest/gtest.h>

#include "core/canali.h"

namespace velkor {
namespace {

TEST(ComandiGnss, RateAdaptationTable)
{
    struct Case {
        int f;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        // f = 1: adapted lines are only tidied.
        {1, "LOG GPGGA ONTIME 1", "LOG GPGGA ONTIME 1"},
        {1, "log gpgga ontime 1", "LOG GPGGA ONTIME 1"},
        {1, "LOG GPGSV ONTIME 5", "LOG GPGSV ONTIME 5"},
        // f = 2
        {2, "LOG GPGGA ONTIME 1", "LOG GPGGA ONTIME 0.5"},
        {2, "LOG GPGSV ONTIME 5", "LOG GPGSV ONTIME 2"}, // 2.5: halves to even
        {2, "LOG GPGST ONTIME 2", "LOG GPGST ONTIME 1"},
        {2, "LOG HEADINGA ONTIME 1", "LOG HEADINGA ONTIME 0.5"},
        {2, "LOG GPGSV ONTIME 7", "LOG GPGSV ONTIME 4"}, // 3.5 -> 4
        // f = 5
        {5, "LOG GPGGA ONTIME 1", "LOG GPGGA ONTIME 0.2"},
        {5, "LOG GPGSV ONTIME 5", "LOG GPGSV ONTIME 1"},
        {5, "LOG GPGST ONTIME 2", "LOG GPGST ONTIME 0.5"}, // 0.4
        {5, "LOG HEADINGA ONTIME 1", "LOG HEADINGA ONTIME 0.2"},
        // f = 10: the documented example
        {10, "LOG GPGGA ONTIME 1", "LOG GPGGA ONTIME 0.1"},
        {10, "LOG GPGSV ONTIME 5", "LOG GPGSV ONTIME 0.5"},
        {10, "LOG GPGST ONTIME 2", "LOG GPGST ONTIME 0.2"},
        {10, "log gprmc ontime 1", "LOG GPRMC ONTIME 0.1"},
        // f = 20
        {20, "LOG GPGGA ONTIME 1", "LOG GPGGA ONTIME 0.05"},
        {20, "LOG GPGSV ONTIME 5", "LOG GPGSV ONTIME 5"}, // exactly 0.25: kept
        {20, "LOG GPGST ONTIME 3", "LOG GPGST ONTIME 3"}, // exactly 0.15: kept
        {20, "LOG GPGST ONTIME 2", "LOG GPGST ONTIME 0.1"},
        {20, "LOG HEADINGA ONTIME 1", "LOG HEADINGA ONTIME 0.05"},
        // lines that are not adapted
        {10, "LOG COM2 GPGGA ONTIME 1", "LOG COM2 GPGGA ONTIME 1"}, // five words
        {10, "LOG REFSTATIONA ONTIME 5", "LOG REFSTATIONA ONTIME 5"}, // not a GP log
        {10, "LOG GPGGA ONCHANGED 1", "LOG GPGGA ONCHANGED 1"},
        {10, "UNLOG GPGGA ONTIME 1", "UNLOG GPGGA ONTIME 1"},
        {10, "LOG GPGGA ONTIME 0", "LOG GPGGA ONTIME 0"},
        {10, "LOG GPGGA ONTIME x", "LOG GPGGA ONTIME x"},
        {10, "LOG  GPGGA ONTIME", "LOG  GPGGA ONTIME"}, // three blanks, an empty word
        {10, "", ""},
        {0, "LOG GPGGA ONTIME 1", "LOG GPGGA ONTIME 1"}, // a rate below 1 counts as 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(GestioneMessaggiLogGPOntime(c.in, c.f), c.out) << c.f << " Hz: " << c.in;
}

TEST(ComandiGnss, ExactStepsKeepThePeriod)
{
    // 0.075, 0.15, 0.25 and 0.75 exactly: the line keeps its own period.
    EXPECT_EQ(GestioneMessaggiLogGPOntime("LOG GPGGA ONTIME 1.5", 20), "LOG GPGGA ONTIME 1.5");
    EXPECT_EQ(GestioneMessaggiLogGPOntime("LOG GPGGA ONTIME 0.3", 2), "LOG GPGGA ONTIME 0.3");
    EXPECT_EQ(GestioneMessaggiLogGPOntime("LOG GPGGA ONTIME 0.5", 2), "LOG GPGGA ONTIME 0.5");
    EXPECT_EQ(GestioneMessaggiLogGPOntime("LOG GPGGA ONTIME 1.5", 2), "LOG GPGGA ONTIME 1.5");
}

TEST(ComandiGnss, BytesOnTheWire)
{
    EXPECT_EQ(RigaPerRicevitore("LOG GPGGA ONTIME 1", 10), "LOG GPGGA ONTIME 0.1\r\n");
    EXPECT_EQ(RigaPerRicevitore("UNLOGALL", 10), "UNLOGALL\r\n");
    EXPECT_EQ(RigaPerRicevitore("$PUBX,40,GGA,1,1,1,1", 1), "$PUBX,40,GGA,1,1,1,1*5A\r\n");
    EXPECT_EQ(RigaPerRicevitore("$PMCAG,005,9.6,GGA,001,GSA,001,GSV,000,RMC,001", 1),
              "$PMCAG,005,9.6,GGA,001,GSA,001,GSV,000,RMC,001*47\r\n");
    EXPECT_EQ(RigaPerRicevitore("SEND COM1 \"X\"", 1), "SEND COM1 \"X\"\r\n");
    EXPECT_EQ(RigaPerRicevitore("", 1), "");
}

// Pacing with an injected clock: the tick at which each line goes out.
std::vector<std::pair<std::string, platform::Tick>> drive(TZRCanalCom& canal, std::uint32_t attesa, platform::Tick start,
                                                          platform::Tick fine)
{
    CadenzaComandi cadenza;
    std::vector<std::pair<std::string, platform::Tick>> inviate;
    for (platform::Tick t = start; t != fine; t += 10)
        if (auto r = cadenza.Prossima(canal, t, attesa))
            inviate.emplace_back(*r, t - start);
    return inviate;
}

TEST(ComandiGnss, PacingDefaultWaits)
{
    for (std::uint32_t attesa : {300u, 500u}) {
        TZRCanalCom canal;
        canal.MsgToSend_Last.store(0);
        for (const char* l : {"A", "B", "C"})
            canal.MsgToSend.Accoda(l);
        const auto inviate = drive(canal, attesa, 1000, 4000);
        ASSERT_EQ(inviate.size(), 3u);
        // More than the wait between two lines, checked every 10 ms.
        EXPECT_EQ(inviate[0].second, 0u);
        EXPECT_EQ(inviate[1].second, attesa + 10);
        EXPECT_EQ(inviate[2].second, 2 * (attesa + 10));
    }
}

TEST(ComandiGnss, SleepPortSetsTheNextWaitOnly)
{
    TZRCanalCom canal;
    for (const char* l : {"SLEEP_PORT#1000", "A", "B", "   ", "C"})
        canal.MsgToSend.Accoda(l);
    const auto inviate = drive(canal, 300, 5000, 9000);
    ASSERT_EQ(inviate.size(), 3u);
    EXPECT_EQ(inviate[0].first, "A");
    EXPECT_EQ(inviate[0].second, 1010u); // the sleep line was taken at 0
    EXPECT_EQ(inviate[1].first, "B");
    EXPECT_EQ(inviate[1].second, 1010u + 310u); // default wait again
    // A blank line is taken, not sent, and costs one wait.
    EXPECT_EQ(inviate[2].first, "C");
    EXPECT_EQ(inviate[2].second, 1010u + 3 * 310u);
    EXPECT_TRUE(canal.MsgToSend.Vuota());
}

TEST(ComandiGnss, PacingSurvivesTheTickWrap)
{
    TZRCanalCom canal;
    canal.MsgToSend.Accoda("A");
    canal.MsgToSend.Accoda("B");
    const platform::Tick start = 0xFFFFFF00u;
    canal.MsgToSend_Last.store(start - 1000);
    const auto inviate = drive(canal, 300, start, start + 1000); // wraps through 0
    ASSERT_EQ(inviate.size(), 2u);
    EXPECT_EQ(inviate[1].second, 310u);
}

} // namespace
} // namespace velkor

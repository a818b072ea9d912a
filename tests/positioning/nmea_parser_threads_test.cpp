// labels: nmea threads
//
// Three reader threads feed their channels while other threads read the GNSS
// state: a reader never sees the position of one fix with the time,
// coordinates or plane position of another.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "positioning/nmea_parser.h"
#include "positioning/support/gnss_logs.h"

namespace velkor {
namespace {

constexpr int kFix = 400;
constexpr double kDeg = std::numbers::pi / 180.0;

// Fix i of a channel: latitude and longitude both carry i, and so does the
// time (i seconds after midnight).
std::string gga(int canale, int i)
{
    char buf[160];
    char ora[16];
    std::snprintf(ora, sizeof ora, "%02d%02d%02d", i / 3600, i / 60 % 60, i % 60);
    const double minutiLat = 30.0 + i * 0.001;
    const double minutiLon = 10.0 + i * 0.001 + canale;
    std::snprintf(buf, sizeof buf, "$GNGGA,%s.00,45%07.4f,N,009%07.4f,E,4,12,0.9,%d.0,M,40.0,M,1.0,0001", ora,
                  minutiLat, minutiLon, 100 + i);
    return testing::conChecksum(buf);
}

TEST(NmeaParserThreads, ReadersSeeWholeFixes)
{
    GnssState stato;
    TClassDatum datum;
    NmeaParserOpzioni op;
    std::atomic<int> movimenti{0};
    op.Hooks.CalcolaMovimento = [&](GnssRecords& r, platform::Tick) {
        movimenti.fetch_add(1, std::memory_order_relaxed);
        r.Strumento.StatoGPS.EstGPSCentro = r.Strumento.StatoGPS.EstGPSLat;
    };
    NmeaParser parser(stato, datum, op);
    TZRCommConf canali;
    stato.Scrivi([](GnssRecords& r) {
        r.DoppioGPS.Attivo = true;
        r.Strumento.Opzioni.NMEAinGSA = false;
    });

    std::atomic<bool> fine{false};
    std::atomic<int> letture{0};
    std::vector<std::string> errori;
    std::mutex erroriMutex;
    const auto lettore = [&] {
        while (!fine.load()) {
            const GnssSnapshot s = stato.Snapshot();
            const TStatoGPS& g = s.StatoGPS;
            if (g.Ora.empty())
                continue;
            const int i = std::stoi(g.Ora.substr(0, 2)) * 3600 + std::stoi(g.Ora.substr(2, 2)) * 60 +
                          std::stoi(g.Ora.substr(4, 2));
            const double latAttesa = 45.0 + (30.0 + i * 0.001) / 60.0;
            const double lonAttesa = 9.0 + (10.0 + i * 0.001 + 1) / 60.0;
            double q = 140.0 + i, e = 0, n = 0;
            (void)datum.Geografiche2Piane(latAttesa * kDeg, lonAttesa * kDeg, q, e, n);
            const bool ok = std::fabs(g.LatitSesDec - latAttesa) < 1e-9 && std::fabs(g.LongiSesDec - lonAttesa) < 1e-9 &&
                            std::fabs(g.EstGPSLat - e) < 1e-6 && std::fabs(g.NordGPSLat - n) < 1e-6 &&
                            g.EstGPSCentro == g.EstGPSLat && std::fabs(g.Quota - (140.0 + i)) < 1e-9;
            if (!ok) {
                std::lock_guard lock(erroriMutex);
                errori.push_back("fix " + g.Ora);
            }
            letture.fetch_add(1, std::memory_order_relaxed);
        }
    };

    std::vector<std::thread> lettori;
    for (int k = 0; k < 2; ++k)
        lettori.emplace_back(lettore);
    std::vector<std::thread> scrittori;
    for (int ch = 1; ch <= 3; ++ch)
        scrittori.emplace_back([&, ch] {
            TZRCanalCom& c = *canali.Canale(ch);
            for (int i = 1; i <= kFix; ++i) {
                parser.OnLine(c, gga(ch, i));
                parser.OnLine(c, testing::conChecksum("$GPRMC,000000,A,4530.0,N,00900.0,E,1.0,0.0,050326,,"));
            }
        });
    for (std::thread& t : scrittori)
        t.join();
    fine = true;
    for (std::thread& t : lettori)
        t.join();

    EXPECT_EQ(errori, std::vector<std::string>{});
    EXPECT_EQ(movimenti.load(), kFix);
    EXPECT_EQ(canali.GPS1.ThrReadLastRcv.load() != 0, true);
    const GnssRecords r = stato.Copia();
    EXPECT_EQ(r.Strumento.StatoGPS.Ora, "000640.00"); // 400 s
    EXPECT_EQ(r.DoppioGPS.NavValid, 4);
}

} // namespace
} // namespace velkor

// labels: demo threads
//
// The demo replay's pacing on a fake clock: the first GGA at once, the
// others by their recorded times and the speed factor, other lines at once,
// across midnight; the restart at the end of the track; the stop by join.

#include "jobs/lavori_demo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Riga {
    platform::Tick quando;
    std::string testo;
};

fs::path traccia(const std::string& nome, const std::vector<std::string>& righe)
{
    const fs::path f = fs::temp_directory_path() / ("velkor_demo_" + std::to_string(::getpid()) + "_" + nome + ".VKD");
    std::ofstream o(f, std::ios::binary);
    for (const std::string& r : righe)
        o << r << "\r\n";
    return f;
}

struct Replay {
    explicit Replay(int velocita, int giri = 1)
        : orologio(1000),
          t(ThreadLavoriDemo::Dipendenze{demo, orologio,
                                          [this](std::string_view r) {
                                              std::lock_guard l(m);
                                              fed.push_back({orologio.now(), std::string(r)});
                                          },
                                          [this](int n) {
                                              std::lock_guard l(m);
                                              gga.push_back(n);
                                          },
                                          [this, giri] {
                                              std::lock_guard l(m);
                                              return ++ricariche < giri;
                                          }})
    {
        demo.Attivo = 3;
        demo.Velocita = velocita;
    }
    void aspettaFine()
    {
        for (int i = 0; i < 500 && t.InCorso(); ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(t.InCorso());
    }

    TLavoriDemo demo;
    platform::FakeClock orologio;
    std::mutex m;
    std::vector<Riga> fed;
    std::vector<int> gga;
    int ricariche = 0;
    ThreadLavoriDemo t;
};

const std::vector<std::string> kTraccia = {
    "$GPGGA,235958.00,4500.0,N,00900.0,E,4,12,0.8,100.0,M,45.0,M,1.0,0001*00",
    "$GPRMC,235958.00,A,4500.0,N,00900.0,E,1.0,90.0,311224,,,D*00",
    "$GPGGA,235959.00,4500.0,N,00900.0,E,4,12,0.8,100.0,M,45.0,M,1.0,0001*00",
    "$GPVTG,90.0,T,,M,1.0,N,1.9,K*00",
    "$GPGGA,000000.00,4500.0,N,00900.0,E,4,12,0.8,100.0,M,45.0,M,1.0,0001*00",
    "$GPGSA,A,3,01,02,03*00",
};

TEST(LavoriDemo, GgaTimes)
{
    EXPECT_EQ(TempoGGA("$GPGGA,123519,4807.038,N"), 12 * 3600 + 35 * 60 + 19);
    EXPECT_DOUBLE_EQ(*TempoGGA("$GNGGA,000001.25,1,N"), 1.25);
    EXPECT_FALSE(TempoGGA("$GPRMC,123519,A"));
    EXPECT_FALSE(TempoGGA("$GPGGA,,4807.038,N"));
    EXPECT_FALSE(TempoGGA("$GPGGA,12a519,4807.038,N"));
    EXPECT_FALSE(TempoGGA("$GPGGA,253519,4807.038,N"));
}

TEST(LavoriDemo, PacedByGgaTimesAndTheSpeedAcrossMidnight)
{
    const fs::path f = traccia("pacing", kTraccia);
    for (const int velocita : {1, 2}) {
        Replay r(velocita);
        ASSERT_TRUE(r.t.Avvia(f));
        r.aspettaFine();
        ASSERT_EQ(r.fed.size(), kTraccia.size());
        const platform::Tick passo = 1000 / velocita;
        const platform::Tick attesi[] = {1000, 1000, 1000 + passo, 1000 + passo, 1000 + 2 * passo, 1000 + 2 * passo};
        for (std::size_t i = 0; i < kTraccia.size(); ++i) {
            EXPECT_EQ(r.fed[i].quando, attesi[i]) << velocita << " line " << i;
            EXPECT_EQ(r.fed[i].testo, kTraccia[i] + "\r\n");
        }
        EXPECT_EQ(r.gga, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(r.ricariche, 1);
    }
    fs::remove(f);
}

TEST(LavoriDemo, RestartsAtTheEndUntilStopped)
{
    // A track ending on a non-GGA line restarts after feeding it; the GGA
    // count starts again with each run.
    const fs::path f = traccia("restart", kTraccia);
    Replay r(4, 3);
    ASSERT_TRUE(r.t.Avvia(f));
    r.aspettaFine();
    EXPECT_EQ(r.ricariche, 3);
    EXPECT_EQ(r.fed.size(), 3 * kTraccia.size());
    EXPECT_EQ(r.gga, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    // A missing track starts nothing.
    EXPECT_FALSE(r.t.Avvia(f.string() + ".missing"));
    fs::remove(f);
}

TEST(LavoriDemo, StopJoinsAWaitingReplay)
{
    // Ten minutes between two GGA lines, on the real clock: the stop does
    // not wait for them.
    const fs::path f = traccia("stop", {"$GPGGA,100000,1,N", "$GPGGA,101000,1,N"});
    TLavoriDemo demo;
    demo.Attivo = 1;
    platform::SteadyClock orologio;
    std::atomic<int> righe{0};
    ThreadLavoriDemo t({demo, orologio, [&righe](std::string_view) { ++righe; }, {}, {}});
    ASSERT_TRUE(t.Avvia(f));
    for (int i = 0; i < 500 && righe.load() == 0; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(t.InCorso());
    EXPECT_FALSE(t.Avvia(f)); // one replay at a time
    t.Ferma();
    EXPECT_FALSE(t.InCorso());
    EXPECT_EQ(righe.load(), 1);
    // Attivo dropping to 0 ends a replay too.
    ASSERT_TRUE(t.Avvia(f));
    demo.Attivo = 0;
    for (int i = 0; i < 500 && t.InCorso(); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(t.InCorso());
    fs::remove(f);
}

TEST(SistemaSezioni, TheImplementsWidthsScaleToTheReplayedJobsWidth)
{
    const struct {
        const char* testo;
        double largMax;
        double lavoro;
        const char* atteso;
    } casi[] = {
        {"2#2#2", 6.0, 12.0, "4.000#4.000#4.000"},       // doubled
        {"C3#1.5#1.5", 6.0, 3.0, "C1.500#0.750#0.750"},  // the layout letter stays in front
        {"6", 6.0, 6.0, "6.000"},                        // one section, the same width
        {"1#2#3", 0.0, 6.0, "1#2#3"},                    // an implement of no width: as it is
        {"", 6.0, 12.0, ""},                             // no sections
        {"L", 6.0, 12.0, "L"},                           // a letter and no widths
    };
    for (const auto& c : casi)
        EXPECT_EQ(SistemaSezioni(c.testo, c.largMax, c.lavoro), c.atteso) << c.testo;
}

} // namespace
} // namespace velkor

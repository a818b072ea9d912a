// The working-time counters driven by a fake clock: steps within one
// second, a jump of the clock, midnight on 31 December, switching jobs and
// coming back to one, and the settings section read and written whole.

#include "jobs/tempo_lavorazione.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/lavoro_corrente.h"
#include "platform/clock.h"

namespace velkor {
namespace {

// A local time as seconds since 1970.
std::time_t locale(int anno, int mese, int giorno, int ora, int minuto, int secondo)
{
    std::tm t{};
    t.tm_year = anno - 1900;
    t.tm_mon = mese - 1;
    t.tm_mday = giorno;
    t.tm_hour = ora;
    t.tm_min = minuto;
    t.tm_sec = secondo;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

struct Banco {
    explicit Banco(std::time_t inizio) : base(inizio), tempo(true, [this] { return base + orologio.now() / 1000; }) {}

    void apri(const std::string& nome, std::int32_t secTotali)
    {
        auto w = std::make_shared<TWork>();
        w->Nome = nome;
        w->SecTotali = secTotali;
        lavoro.Sostituisci(std::move(w));
    }
    // The cycle runs every 5 ms for `ms` milliseconds.
    void passa(std::uint32_t ms)
    {
        for (std::uint32_t t = 0; t < ms; t += 5) {
            tempo.Elabora(&lavoro);
            orologio.advance(5);
        }
    }
    std::int32_t secTotali()
    {
        auto l = lavoro.Leggi();
        return l ? l->SecTotali : -1;
    }

    std::time_t base;
    platform::FakeClock orologio;
    LavoroCorrente lavoro;
    TTempoLavorazione tempo;
};

TEST(TempoLavorazione, StepsOfOneToSixtySecondsCountAndJumpsDoNot)
{
    Banco b(locale(2024, 6, 10, 10, 0, 0));
    b.apri("FIELD", 0);
    // The first call only takes the time; 300 ms later, within the same
    // second, nothing either.
    b.tempo.Elabora(&b.lavoro);
    b.orologio.advance(300);
    b.tempo.Elabora(&b.lavoro);
    EXPECT_EQ(b.tempo.SecGenerale.load(), 0);
    // The next second adds one.
    b.orologio.advance(700);
    b.tempo.Elabora(&b.lavoro);
    EXPECT_EQ(b.tempo.SecGenerale.load(), 1);
    // Ten more seconds of cycles add ten, everywhere.
    b.passa(10005);
    EXPECT_EQ(b.tempo.SecGenerale.load(), 11);
    EXPECT_EQ(b.tempo.SecGiorno.load(), 11);
    EXPECT_EQ(b.tempo.SecLavoro.load(), 11);
    EXPECT_EQ(b.secTotali(), 11);
    // The clock jumps 5 minutes: that step adds nothing, the next second 1.
    b.orologio.advance(300000);
    b.tempo.Elabora(&b.lavoro);
    EXPECT_EQ(b.tempo.SecGenerale.load(), 11);
    b.orologio.advance(1000);
    b.tempo.Elabora(&b.lavoro);
    EXPECT_EQ(b.tempo.SecGenerale.load(), 12);
}

TEST(TempoLavorazione, MidnightOfTheYearsLastDayRollsDayMonthAndYear)
{
    Banco b(locale(2024, 12, 31, 23, 59, 50));
    b.passa(5000);
    const TempiLavorazione prima = b.tempo.Esporta();
    EXPECT_EQ(prima.Giorno, "20241231");
    EXPECT_EQ(prima.Mese, "202412");
    EXPECT_EQ(prima.Anno, "2024");
    EXPECT_EQ(prima.SecAnno, 4);
    b.passa(10000); // past midnight by 5 s
    const TempiLavorazione dopo = b.tempo.Esporta();
    EXPECT_EQ(dopo.Giorno, "20250101");
    EXPECT_EQ(dopo.Mese, "202501");
    EXPECT_EQ(dopo.Anno, "2025");
    // The new periods count from their first second (00:00:00 to 00:00:04);
    // the total goes on.
    EXPECT_EQ(dopo.SecGiorno, 5);
    EXPECT_EQ(dopo.SecMese, 5);
    EXPECT_EQ(dopo.SecAnno, 5);
    EXPECT_EQ(dopo.SecGenerale, 14);
    EXPECT_EQ(dopo.SecLavoro, 0); // no job open
}

TEST(TempoLavorazione, SwitchingJobsKeepsEachJobsStoredTime)
{
    Banco b(locale(2024, 3, 5, 8, 0, 0));
    b.apri("A", 3 * 3600);
    b.passa(5005);
    EXPECT_EQ(b.tempo.SecLavoro.load(), 3 * 3600 + 5);
    EXPECT_EQ(b.secTotali(), 3 * 3600 + 5);
    // Another job: its own time, from what it keeps (0 for a new one).
    b.apri("B", 0);
    b.passa(2000);
    EXPECT_EQ(b.tempo.SecLavoro.load(), 2);
    EXPECT_EQ(b.secTotali(), 2);
    // Job A again: it goes on from its stored 3 h, it is not reset.
    b.apri("A", 3 * 3600 + 5);
    b.passa(1000);
    EXPECT_EQ(b.secTotali(), 3 * 3600 + 6);
    // The totals never restart with a job.
    EXPECT_EQ(b.tempo.SecGenerale.load(), 8);
}

TEST(TempoLavorazione, SettingsSectionReadAndWrittenWhole)
{
    const auto dir = std::filesystem::temp_directory_path() / ("velkor_tempo_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Impostazioni st(dir / "VELKOR.INI");
    EXPECT_EQ(st.LeggiTempoLavorazione(), TempiLavorazione{}); // no file: zeros
    TempiLavorazione t;
    t.SecLavoro = 10;
    t.SecAnno = 3000000000; // more than a 32-bit second count
    t.SecMese = 30;
    t.SecGiorno = 40;
    t.SecGenerale = 3000000050;
    t.Lavoro = "FIELD 7";
    t.Anno = "2024";
    t.Mese = "202403";
    t.Giorno = "20240305";
    ASSERT_TRUE(st.ScriviTempoLavorazione(t));
    EXPECT_EQ(st.LeggiTempoLavorazione(), t);
    // A counter that is not a number reads as 0.
    ASSERT_TRUE(IniFile::update(st.file(), [](IniFile& f) { f.writeString("TempoLavorazione", "SecMese", "x1"); }));
    EXPECT_EQ(st.LeggiTempoLavorazione().SecMese, 0);

    TTempoLavorazione tempo(true, [] { return std::time_t{0}; });
    tempo.Importa(t);
    EXPECT_EQ(tempo.Esporta(), t);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace velkor

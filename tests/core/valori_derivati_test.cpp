// labels: shell
//
// Colour ramps (0x00BBGGRR, so non-symmetric colours catch a red/blue
// swap), the area-percentage limit by edition, job phase and contour flag,
// the derived hook values, the framed message mailbox and the offline
// warning with the connection up and down.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "core/impostazioni.h"
#include "core/messaggio_inquadrato.h"
#include "core/program_state.h"
#include "core/rampe_colore.h"
#include "core/strumento.h"
#include "core/valori_derivati.h"

namespace velkor {
namespace {

// Red 10, green 20, blue 200 against red 250, green 120, blue 0.
constexpr Colore kA = rgb(10, 20, 200);
// Against the colour above, red rises by 240 and green by 100 while blue falls by 200, so one ramp
// covers both directions.
constexpr Colore kB = rgb(250, 120, 0);

TEST(Rampe, LinearRampByChannel)
{
    EXPECT_EQ(ValoreToColore1(kA, kB, 0, 0, 10), kA);
    EXPECT_EQ(ValoreToColore1(kA, kB, 10, 0, 10), kB);
    EXPECT_EQ(ValoreToColore1(kA, kB, -5, 0, 10), kA);  // clamped
    EXPECT_EQ(ValoreToColore1(kA, kB, 99, 0, 10), kB);
    // A quarter of the way: red 10 + 0.25 x 240 = 70, green 20 + 0.25 x 100 = 45, blue 200 - 0.25
    // x 200 = 150.
    EXPECT_EQ(ValoreToColore1(kA, kB, 2.5, 0, 10), rgb(70, 45, 150));
    // min = max: half-way.
    EXPECT_EQ(ValoreToColore1(kA, kB, 3, 4, 4), rgb(130, 70, 100));
    // A range of 5e-8 counts as empty. The value 3 lies below the minimum and would otherwise
    // clamp to the first colour.
    EXPECT_EQ(ValoreToColore1(kA, kB, 3, 4, 4 + 5e-8), rgb(130, 70, 100));
    // A reversed range runs the other way.
    EXPECT_EQ(ValoreToColore1(kA, kB, 10, 10, 0), kA);
    // Halves to even: 0.5 x (11 - 0) = 5.5 -> 6, 0.5 x 9 = 4.5 -> 4.
    EXPECT_EQ(ValoreToColore1(0, rgb(11, 9, 0), 1, 0, 2), rgb(6, 4, 0));
    // The top byte (a system colour) plays no part.
    EXPECT_EQ(ValoreToColore1(kA | 0x80000000u, kB, 0, 0, 10), kA);
}

TEST(Rampe, TwoSegmentRamp)
{
    const Colore mid = rgb(0, 255, 0);
    EXPECT_EQ(ValoreToColore2(kA, mid, kB, 50, 0, 100), mid);
    EXPECT_EQ(ValoreToColore2(kA, mid, kB, -1, 0, 100), kA);
    EXPECT_EQ(ValoreToColore2(kA, mid, kB, 101, 0, 100), kB);
    // Half-way along the first segment: red 5, green (20 + 255) / 2 = 137.5, which rounds to the
    // even 138, and blue 100.
    EXPECT_EQ(ValoreToColore2(kA, mid, kB, 25, 0, 100), rgb(5, 138, 100));
    // Half-way along the second segment: green (255 + 120) / 2 = 187.5 goes to the even 188.
    EXPECT_EQ(ValoreToColore2(kA, mid, kB, 75, 0, 100), rgb(125, 188, 0));
    // An empty range gives the middle colour itself, not a blend of the two ends.
    EXPECT_EQ(ValoreToColore2(kA, mid, kB, 7, 7, 7), mid);
    // NaN cannot be ordered against either limit, so it must fall back to the middle colour and
    // not to an end.
    EXPECT_EQ(ValoreToColore2(kA, mid, kB, std::nan(""), 0, 100), mid);
}

TEST(UseLimitPercArea, ByEditionPhaseAndContour)
{
    // One row of the table: the four arguments in call order, then the expected result, which is
    // -1, 0 or 1.
    struct Caso {
        int limite, modalita;
        std::optional<LavoroLimite> lavoro;
        bool faiContFree;
        int atteso;
    };
    // A limit of 0 gives 0 even for a job that gives 1 with a limit of 10. Mode 3 gives 1 in
    // phases 3 and 4, mode 4 in phases 1 and 2. With no job, mode 3 gives -1, while mode 4 depends
    // on the last flag. Modes 1 and 7 give 0 whatever that flag says.
    const std::vector<Caso> casi{
        {0, 3, LavoroLimite{3, false}, false, 0},
        {10, 3, LavoroLimite{3, false}, false, 1},
        {10, 3, LavoroLimite{4, false}, false, 1},
        {10, 3, LavoroLimite{2, false}, false, -1},
        {10, 3, std::nullopt, false, -1},
        {10, 4, std::nullopt, true, -1},
        {10, 4, std::nullopt, false, 0},
        {10, 4, LavoroLimite{1, true}, false, 0},
        {10, 4, LavoroLimite{1, false}, false, 1},
        {10, 4, LavoroLimite{2, false}, false, 1},
        {10, 4, LavoroLimite{3, false}, false, -1},
        {10, 1, LavoroLimite{2, false}, true, 0},
        {10, 7, std::nullopt, true, 0},
    };
    // The failure text prints phase -1 for a row without a job, because the optional must not be
    // dereferenced then.
    for (const Caso& c : casi)
        EXPECT_EQ(UseLimitPercArea(c.limite, c.modalita, c.lavoro, c.faiContFree), c.atteso)
            << c.limite << " " << c.modalita << " " << (c.lavoro ? c.lavoro->Fase : -1);
}

TEST(ValoriDerivati, HookDistanceAngleExtensionAndPrecision)
{
    Impostazioni s;
    ValoriDerivati v;
    s.PrecDistAggancioStr.set("2.5");
    s.PrecAngStaccoStr.set("90");
    // Each call reads the text setting and stores the number. The distance is kept as typed, while
    // the angle goes from degrees to radians, so 90 becomes pi / 2.
    VKCalcolaPrecDistAggancio(s, v);
    VKCalcolaPrecAngStacco(s, v);
    EXPECT_EQ(v.PrecDistAggancio.load(), 2.5);
    EXPECT_DOUBLE_EQ(v.PrecAngStacco.load(), std::numbers::pi / 2);
    // The values still hold 2.5 and pi / 2 here, so the zeros below show that unreadable text
    // overwrites the old result. "4 5" must not be taken as 4.
    s.PrecDistAggancioStr.set("abc");
    s.PrecAngStaccoStr.set("4 5");
    VKCalcolaPrecDistAggancio(s, v);
    VKCalcolaPrecAngStacco(s, v);
    EXPECT_EQ(v.PrecDistAggancio.load(), 0.0);
    EXPECT_EQ(v.PrecAngStacco.load(), 0.0);

    // The size is 1000 with both flags off, and either flag alone brings it to 0.
    EXPECT_EQ(DimFileProlunga(false, false), 1000);
    EXPECT_EQ(DimFileProlunga(true, false), 0);
    EXPECT_EQ(DimFileProlunga(false, true), 0);

    // The two errors combine as the root of the sum of squares: sqrt(0.0009 + 0.0016) = 0.05.
    TPrecisione p;
    p.RMSLat = 0.03;
    p.RMSLon = 0.04;
    EXPECT_DOUBLE_EQ(PrecPtDistGPS(p), 0.05);
}

TEST(ValoriDerivati, SectionPanelTypeFromTheSettings)
{
    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("velkor_sect_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ProgramState st;
    // 9 is neither expected result, so the 2 below proves that a missing file writes the default
    // instead of leaving the field alone.
    st.TipoPannelloDistribuzione = 9;
    CheckTipoPannelloDistrib(dir / "missing.ini", st);
    EXPECT_EQ(st.TipoPannelloDistribuzione.load(), 2);
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before it is read.
        std::ofstream(dir / "VELKOR.INI") << "[LOOK]\r\nSectPnlType=1\r\n";
    }
    CheckTipoPannelloDistrib(dir / "VELKOR.INI", st);
    EXPECT_EQ(st.TipoPannelloDistribuzione.load(), 1);
    std::filesystem::remove_all(dir);
}

TEST(MessaggioInquadrato, PostStopAndFont)
{
    MessaggioInquadratoBox m;
    // A new box has nothing to copy until VKMessageControl has been called.
    EXPECT_FALSE(m.Copia());
    EXPECT_TRUE(m.VKMessageControl());
    ASSERT_TRUE(m.Copia());
    // The font is set apart from the message, yet it must come back in the same copy as the text.
    m.VKMessageFont("ARIAL", 16, true);
    m.VKMessageRect("Hello", 3, 4, 20, 2, 200, true, false, true, 0x112233, 0x445566, 12345);
    RMessageRect r = *m.Copia();
    EXPECT_EQ(r.Testo, "Hello");
    EXPECT_EQ(r.PosX, 3);
    EXPECT_EQ(r.PosY, 4);
    EXPECT_EQ(r.Durata, 20);
    EXPECT_EQ(r.Cont, 2);
    EXPECT_EQ(r.Trasp, 200);
    EXPECT_TRUE(r.Centro);
    EXPECT_FALSE(r.Warning);
    EXPECT_TRUE(r.Mantieni);
    EXPECT_EQ(r.ColLine, 0x112233u);
    EXPECT_EQ(r.ColFill, 0x445566u);
    EXPECT_EQ(r.Inizio, 12345u);
    EXPECT_EQ(r.Font, (RMessageFont{"ARIAL", 16, true}));
    // Stopping only has to clear the text: the position set before is still there, so readers must
    // take an empty text as no message.
    m.VKMessageStop();
    r = *m.Copia();
    EXPECT_TRUE(r.Testo.empty());
    EXPECT_EQ(r.PosX, 3);
    // A day has 24 x 3600 x 1000 = 86400000 milliseconds, so the result stays below that.
    EXPECT_LT(OraDelGiornoMs(), 86400000u);
}

TEST(ControlloConnessioneAssente, WarnsInItalianOnlyWhenTheServerIsDown)
{
    ColoriVista colori;
    colori.ColBiancoNero = 0xFFFFFF;
    colori.ColNeroBianco = 0x000000;
    MessaggioInquadratoBox m;
    int tentativi = 0;
    // Without an Industry 4.0 box nothing is tried.
    VKControlloConnessioneAssente(false, [&] { return ++tentativi, false; }, colori, m);
    EXPECT_EQ(tentativi, 0);
    EXPECT_FALSE(m.Copia());

    // The comma operator counts the attempt and then returns false, meaning the server did not
    // answer.
    VKControlloConnessioneAssente(true, [&] { return ++tentativi, false; }, colori, m);
    RMessageRect r = *m.Copia();
    EXPECT_EQ(r.Testo, kTestoOffline);
    EXPECT_EQ(std::count(r.Testo.begin(), r.Testo.end(), '\n'), 3);
    // The accented letter is spelled as its two UTF-8 bytes, so the check does not depend on the
    // encoding of this source.
    EXPECT_NE(r.Testo.find("modalit\xC3\xA0 offline"), std::string::npos);
    EXPECT_EQ(r.Font, (RMessageFont{"ARIAL", 16, false}));
    EXPECT_EQ(r.Durata, 20);
    EXPECT_EQ(r.Cont, 2);
    EXPECT_EQ(r.Trasp, 255);
    EXPECT_TRUE(r.Warning);
    EXPECT_TRUE(r.Centro);
    EXPECT_FALSE(r.Mantieni);
    // The fill takes ColBiancoNero and the line ColNeroBianco. The two differ here, so a swap
    // would show.
    EXPECT_EQ(r.ColFill, 0xFFFFFFu);
    EXPECT_EQ(r.ColLine, 0x000000u);

    // A successful attempt clears the warning left by the call before. The empty text also means
    // that the last warning below can come only from the throwing callback.
    VKControlloConnessioneAssente(true, [&] { return ++tentativi, true; }, colori, m);
    EXPECT_TRUE(m.Copia()->Testo.empty());
    // A connection attempt that throws counts as no connection.
    VKControlloConnessioneAssente(true, []() -> bool { throw 1; }, colori, m);
    EXPECT_EQ(m.Copia()->Testo, kTestoOffline);
    // Two of the four calls counted: the first never ran its callback and the last threw without
    // counting.
    EXPECT_EQ(tentativi, 2);
}

} // namespace
} // namespace velkor

// Track recording with a fake clock: the recording rules case by case, a
// synthetic drive, and the passes created with their section layouts.
// labels: geometry

#include "guidance/salva_punto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "core/impostazioni.h"
#include "core/traduzioni.h"
#include "core/view_porta.h"
#include "platform/clock.h"

namespace velkor {
namespace {

constexpr double kE = 612345.0; // fixtures sit at projected coordinates
constexpr double kN = 5034567.0;
const std::string kStrip = "-2.000;2.000";

PuntoDaSalvare at(double de, double dn, std::string nota = {}, bool forced = false, std::int32_t fila = 1,
                  std::string strip = kStrip)
{
    PuntoDaSalvare p;
    p.NPtEst = kE + de;
    p.NPtNord = kN + dn;
    p.NPtQuota = 101.5;
    p.NPtDir = 100.0;
    p.Dop = 1.2f;
    p.Sat = 14;
    p.Fila = fila;
    p.Fase = 1;
    p.ForzaSalvataggio = forced;
    p.LargStr = std::move(strip);
    p.Velocita = 7.5;
    p.Nota = std::move(nota);
    p.NPtOra = "10:11:12";
    p.NPtData = "20240611";
    return p;
}

struct Fixture {
    TWork work;
    platform::FakeClock clock{1000};
    ContestoRegistrazione ctx;
    Fixture()
    {
        ctx.LatitSesDec = 45.5;
        ctx.LongiSesDec = 11.25;
    }
    bool salva(const PuntoDaSalvare& p)
    {
        ctx.Adesso = clock.now();
        return VKSalvaPunto(work, p, ctx);
    }
    // Records a point regardless of the gates, then moves the clock on by
    // the interval plus one tick, so the next regular point is due.
    void seed(const PuntoDaSalvare& p)
    {
        PuntoDaSalvare f = p;
        f.ForzaSalvataggio = true;
        ASSERT_TRUE(salva(f));
        clock.advance(2001);
    }
};

// One call after a prepared track: is the point recorded, and what does it
// add to the counters?
TEST(SalvaPunto, RecordingRules)
{
    struct Case {
        const char* what;
        std::vector<PuntoDaSalvare> track; // recorded first, 2001 ms apart
        std::uint32_t wait;                // ms after the last one
        PuntoDaSalvare call;
        bool recorded;
        double area;
        double dist;
        int modalita = 1;
        bool rtk = false;
        bool fixed = true;
        double minDist = 0.2;
        std::string defaultNote = {};
    };
    const std::vector<Case> cases = {
        {"first point of an empty track, at once", {}, 0, at(0, 0), true, 0, 0},
        {"second point however close: counts as 100 m, adds nothing", {at(0, 0)}, 2001, at(0.05, 0), true, 0, 0},
        {"interval not passed", {at(0, 0), at(5, 0)}, 2000, at(10, 0), false, 0, 0},
        {"interval passed by one tick", {at(0, 0), at(5, 0)}, 2001, at(10, 0), true, 20, 5},
        {"0.1 m, same pass, strip and note: dropped", {at(0, 0), at(5, 0)}, 5000, at(5.1, 0), false, 0, 0},
        {"0.1 m with the RTK spacing: recorded", {at(0, 0), at(5, 0)}, 5000, at(5.1, 0), true, 0.4, 0.1,
         1, true, true, 0.01},
        {"0.1 m with another strip text: recorded", {at(0, 0), at(5, 0)}, 5000,
         at(5.1, 0, "", false, 1, "-1.000;1.000"), true, 0.3, 0.1},
        {"0.1 m with a note: recorded", {at(0, 0), at(5, 0)}, 5000, at(5.1, 0, "X"), true, 0.4, 0.1},
        {"0.1 m on another pass: recorded, no area", {at(0, 0), at(5, 0)}, 5000, at(5.1, 0, "", false, 2), true, 0,
         0},
        {"forced at the very same place", {at(0, 0), at(5, 0, "PASS_END", true)}, 0,
         at(5, 0, "PASS_END", true, 1, ""), true, 0, 0},
        {"while a default note is set, close points stay", {at(0, 0), at(5, 0, "PASS_HOOKTRY_AUTO")}, 5000,
         at(5.1, 0), true, 0.4, 0.1, 1, false, true, 0.2, "PASS_HOOKTRY_AUTO"},
        {"pass change adds no area", {at(0, 0), at(5, 0)}, 2001, at(15, 0, "", false, 2), true, 0, 0},
        {"10 m with -2..2 at both ends: 40 m²", {at(0, 0), at(5, 0)}, 2001, at(5, 10), true, 40, 10},
        {"two strips of 2 m: 4 m wide", {at(0, 0), at(5, 0, "", false, 1, "-3;-1#1;3")}, 2001,
         at(5, 10, "", false, 1, "-3;-1#1;3"), true, 40, 10},
        {"from an empty strip text: half the width", {at(0, 0), at(5, 0, "", false, 1, "")}, 2001, at(5, 10), true,
         20, 10},
        {"within 1 cm: no area, no distance", {at(0, 0), at(5, 0)}, 2001, at(5.005, 0, "", false, 1, "-1;1"), true,
         0, 0, 1, false, true, 0.001},
        {"RTK float: forced pass end lost", {at(0, 0)}, 5000, at(5, 0, "PASS_END", true), false, 0, 0, 1, true,
         false},
        {"RTK fixed: recorded", {at(0, 0)}, 5000, at(5, 0, "PASS_END", true), true, 0, 0, 1, true, true},
        {"plain receiver without fix: recorded", {at(0, 0)}, 5000, at(5, 0), true, 0, 0, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.work.Modalita = c.modalita;
        f.ctx.RicevitoreRTK = c.rtk;
        f.ctx.SoluzioneFissa = c.fixed;
        f.ctx.PrecPtDistMin = c.minDist;
        for (std::size_t i = 0; i < c.track.size(); ++i) {
            if (i > 0)
                f.clock.advance(2001);
            const bool saveRtk = f.ctx.RicevitoreRTK;
            f.ctx.RicevitoreRTK = false;
            ASSERT_TRUE(f.salva(c.track[i]));
            f.ctx.RicevitoreRTK = saveRtk;
        }
        f.work.NotaDefaultPuntiSalvati = c.defaultNote;
        const double area0 = f.work.AreaFatta;
        const double dist0 = f.work.DistFatta;
        const std::size_t n0 = f.work.LPunti.size();
        f.clock.advance(c.wait);
        EXPECT_EQ(f.salva(c.call), c.recorded);
        EXPECT_EQ(f.work.LPunti.size(), n0 + (c.recorded ? 1 : 0));
        EXPECT_NEAR(f.work.AreaFatta - area0, c.area, 1e-6);
        EXPECT_NEAR(f.work.DistFatta - dist0, c.dist, 1e-6);
        if (c.recorded) {
            EXPECT_EQ(f.work.LastPtSaved_Time.load(), f.clock.now());
        }
    }
}

// A hook attempt: its first point is forced with the attempt's note, which
// also becomes the default note of the regular points that follow. While no
// new fix comes, the regular point repeats the last one (same place, same
// receiver time) and is not recorded again; each new fix is, however close.
TEST(SalvaPunto, NoCopiesOfTheLastPointDuringAHookAttempt)
{
    Fixture f;
    f.seed(at(0, 0));
    f.clock.advance(2001);
    ASSERT_TRUE(f.salva(at(0, 5, std::string(kNotaPassHookTryAuto), true)));
    f.work.NotaDefaultPuntiSalvati = std::string(kNotaPassHookTryAuto);

    // The same fix, cycle after cycle: a copy, never recorded.
    for (int i = 0; i < 3; ++i) {
        f.clock.advance(2001);
        EXPECT_FALSE(f.salva(at(0, 5))) << i;
    }
    EXPECT_EQ(f.work.LPunti.size(), 2u);

    // A new fix 5 cm on (closer than the spacing): recorded with the note.
    PuntoDaSalvare nuovo = at(0, 5.05);
    nuovo.NPtOra = "10:11:13";
    f.clock.advance(2001);
    EXPECT_TRUE(f.salva(nuovo));
    ASSERT_EQ(f.work.LPunti.size(), 3u);
    EXPECT_EQ(f.work.LPunti[2].Nota, kNotaPassHookTryAuto);

    // Same place, but the receiver's clock moved on (standing still): kept.
    PuntoDaSalvare fermo = nuovo;
    fermo.NPtOra = "10:11:15";
    f.clock.advance(2001);
    EXPECT_TRUE(f.salva(fermo));
    // A forced point may repeat the last one.
    f.clock.advance(2001);
    PuntoDaSalvare forzato = fermo;
    forzato.ForzaSalvataggio = true;
    EXPECT_TRUE(f.salva(forzato));
    EXPECT_EQ(f.work.LPunti.size(), 5u);
}

TEST(SalvaPunto, PointIsBuiltFromTheCall)
{
    Fixture f;
    f.work.NotaDefaultPuntiSalvati = "PASS_HOOKTRY_AUTO";
    f.ctx.RunningHookColor = 0x00FFFF;
    f.ctx.FinalHookColor = 0x20A5DA;
    ASSERT_TRUE(f.salva(at(1, 2)));
    f.ctx.GestioneColorePassate = [](std::int32_t& r, std::int32_t& fin) {
        r = 1;
        fin = 2;
    };
    f.clock.advance(3000);
    ASSERT_TRUE(f.salva(at(3, 4, "POINT_A", true, 7)));
    const TPunti& a = f.work.LPunti[0];
    EXPECT_EQ(a.Est, kE + 1);
    EXPECT_EQ(a.Nord, kN + 2);
    EXPECT_EQ(a.Quota, 101.5);
    EXPECT_EQ(a.Dir, 100.0);
    EXPECT_EQ(a.Velocita, 7.5);
    EXPECT_EQ(a.LargAttStr.str(), kStrip);
    EXPECT_EQ(a.Nota, "PASS_HOOKTRY_AUTO"); // the job's default note
    EXPECT_EQ(a.Ora, "10:11:12");
    EXPECT_EQ(a.Data, "20240611");
    EXPECT_EQ(a.Sat, 14);
    EXPECT_FLOAT_EQ(a.Dop, 1.2f);
    EXPECT_EQ(a.Fase, 1);
    EXPECT_EQ(a.RunningColor, 0x00FFFF);
    EXPECT_EQ(a.FinalColor, 0x20A5DA);
    EXPECT_EQ(a.Lat, 45.5);
    EXPECT_EQ(a.Lon, 11.25);
    const TPunti& b = f.work.LPunti[1];
    EXPECT_EQ(b.Nota, "POINT_A");
    EXPECT_EQ(b.Fila, 7);
    EXPECT_EQ(b.RunningColor, 1);
    EXPECT_EQ(b.FinalColor, 2);
}

TEST(SalvaPunto, ClosurePointTakesTheFirstPointsLatLon)
{
    for (const char* nota : {"Closure Point", "  closure point ", "CLOSURE POINT"}) {
        SCOPED_TRACE(nota);
        Fixture f;
        ASSERT_TRUE(f.salva(at(0, 0)));
        f.ctx.LatitSesDec = 46.0;
        f.ctx.LongiSesDec = 12.0;
        f.clock.advance(3000);
        ASSERT_TRUE(f.salva(at(50, 0)));
        ASSERT_TRUE(f.salva(at(0, 0, nota, true)));
        EXPECT_EQ(f.work.LPunti[1].Lat, 46.0);
        EXPECT_EQ(f.work.LPunti[2].Lat, 45.5);
        EXPECT_EQ(f.work.LPunti[2].Lon, 11.25);
    }
    Fixture other;
    ASSERT_TRUE(other.salva(at(0, 0)));
    other.ctx.LatitSesDec = 46.0;
    ASSERT_TRUE(other.salva(at(0, 0, "closure points", true)));
    EXPECT_EQ(other.work.LPunti[1].Lat, 46.0);
}

TEST(SalvaPunto, PileModesRecordOnlyPointNotesWhileThePassesAreOff)
{
    struct Case {
        int modalita;
        int switchState;
        const char* nota;
        bool forced;
        bool recorded;
    } const cases[] = {
        {6, 0, "BEGIN_JOB", true, false}, {6, 0, "", false, false},      {6, 0, "POINT_A", true, true},
        {8, -1, "POINT_B", false, true},  {8, 0, "POINTS", true, false}, {6, 1, "BEGIN_JOB", true, true},
        {8, 1, "", false, true},          {1, 0, "BEGIN_JOB", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.modalita << " " << c.switchState << " " << c.nota);
        Fixture f;
        f.work.Modalita = c.modalita;
        f.ctx.PiantaPaliPassate = c.switchState;
        f.work.LPunti.push_back(TPunti{}); // the track is not empty: a regular point needs its time
        f.clock.advance(5000);
        EXPECT_EQ(f.salva(at(1, 1, c.nota, c.forced)), c.recorded);
    }
}

TEST(SalvaPunto, DxfModeNotesAndContourPerimeter)
{
    Fixture dxf;
    dxf.work.Modalita = 7;
    dxf.work.DXFNomeTracc = "Road 1|layer|x";
    PuntoDaSalvare p = at(0, 0);
    p.Fase = 2;
    ASSERT_TRUE(dxf.salva(p));
    EXPECT_EQ(dxf.work.LPunti[0].Nota, "Road 1");
    p.Fase = 1;
    p.ForzaSalvataggio = true;
    ASSERT_TRUE(dxf.salva(p));
    EXPECT_EQ(dxf.work.LPunti[1].Nota, "");

    for (int modalita : {3, 4, 1}) {
        SCOPED_TRACE(modalita);
        Fixture c;
        c.work.Modalita = modalita;
        ASSERT_TRUE(c.salva(at(0, 0)));
        c.clock.advance(3000);
        ASSERT_TRUE(c.salva(at(3, 4))); // one point before: the real distance counts
        c.clock.advance(3000);
        ASSERT_TRUE(c.salva(at(3, 10)));
        EXPECT_NEAR(c.work.TmpPerimParz, modalita == 1 ? 0.0 : 11.0, 1e-9);
    }
}

TEST(SalvaPunto, TimeAcrossTheTickWrapAndOddIntervals)
{
    Fixture f;
    f.clock.set(0xFFFFF000u);
    ASSERT_TRUE(f.salva(at(0, 0)));
    ASSERT_TRUE(f.salva(at(5, 0, "", true)));
    f.clock.advance(0x1000 + 1000); // past the wrap: 5096 ms later
    EXPECT_TRUE(f.salva(at(10, 0)));

    Fixture neg;
    neg.ctx.IntervalRecord = -5; // counts as 0: any time passed will do
    ASSERT_TRUE(neg.salva(at(0, 0)));
    EXPECT_FALSE(neg.salva(at(5, 0)));
    neg.clock.advance(1);
    EXPECT_TRUE(neg.salva(at(10, 0)));

    Fixture huge;
    huge.ctx.IntervalRecord = 5000000; // no overflow of the millisecond product
    ASSERT_TRUE(huge.salva(at(0, 0)));
    huge.clock.advance(4000000);
    EXPECT_FALSE(huge.salva(at(10, 0)));
}

TEST(SalvaPunto, RtkWithoutFixFlashesTheWarning)
{
    Trad_AddVoice("StrNoFixedPrecision", "Warning! GPS Precision not fixed!"); // as the start-up does
    Fixture f;
    TViewPorta vista;
    f.ctx.Vista = &vista;
    f.ctx.RicevitoreRTK = true;
    f.ctx.SoluzioneFissa = false;
    EXPECT_FALSE(f.salva(at(0, 0, "PASS_END", true)));
    const std::optional<RichiestaFlash> flash = vista.PrendiFlash();
    ASSERT_TRUE(flash.has_value());
    EXPECT_EQ(flash->Testo, "Warning! GPS Precision not fixed!");
    EXPECT_EQ(flash->Durata, 2);
    EXPECT_TRUE(f.work.LPunti.empty());
}

// A drive along a pass at 2 m/s with a 100 ms cycle: a point every 2.1 s, the
// area of a 4 m boom over the distance between the recorded points (the
// first segment excluded), no points while standing, and a second pass
// whose joining segment adds nothing.
TEST(SalvaPunto, SyntheticDrive)
{
    Fixture f;
    double x = 0.0;
    std::vector<double> recordedX;
    auto cycle = [&](double speed, std::int32_t fila) {
        f.clock.advance(100);
        x += speed * 0.1;
        if (f.salva(at(x, fila == 1 ? 0.0 : 6.0, "", false, fila)))
            recordedX.push_back(x);
    };
    for (int i = 0; i < 300; ++i) // 30 s moving
        cycle(2.0, 1);
    const std::size_t movingPoints = recordedX.size();
    const double stop = x;
    for (int i = 0; i < 100; ++i) // 10 s standing: one point where it stopped, then none
        cycle(0.0, 1);
    ASSERT_EQ(recordedX.size(), movingPoints + 1);
    EXPECT_EQ(recordedX.back(), stop);
    const std::size_t pass1Points = recordedX.size();
    for (int i = 0; i < 100; ++i) // 10 s on the next pass
        cycle(2.0, 2);

    ASSERT_GT(movingPoints, 10u);
    EXPECT_NEAR(recordedX[1] - recordedX[0], 4.2, 1e-9); // 2.1 s at 2 m/s
    const double pass1 = recordedX[pass1Points - 1] - recordedX[1];
    const double pass2 = recordedX.back() - recordedX[pass1Points];
    EXPECT_NEAR(f.work.DistFatta, pass1 + pass2, 1e-6);
    EXPECT_NEAR(f.work.AreaFatta, 4.0 * (pass1 + pass2), 1e-6);
    EXPECT_EQ(f.work.LPunti.size(), recordedX.size());
}

TEST(SalvaPunto, TreatedWidthOfStripTexts)
{
    struct Case {
        const char* text;
        double width;
    } const cases[] = {
        {"", 0},       {"-2.00;2.00", 4},   {"-3;-1#1;3", 4}, {"4.00", 0},
        {"1;x", -1},   {"-1.5;1.5#", 3},    {"-0.500;0.500#1.000;2.500", 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(TrovaDimTrattamento(c.text), c.width);
    }
}

TEST(SalvaPunto, PassesAndTheirSectionLayouts)
{
    TWork work;
    work.Campitor.LargMax = 5.0;
    work.Campitor.LargSezStr = "F0.50#1.00#1.00";
    work.Campitor.SezioniMax = 3;
    VKSalvaFila(work, 1, 0, 0, 0, kE, kN, kE + 10, kN + 10);
    VKSalvaFila(work, 2, 1, 5, 0, kE, kN, kE, kN + 10);
    VKSalvaFila(work, 3, 0, -5, 4, kE, kN, kE - 10, kN);
    VKSalvaFila(work, 4, 0, 3, 0, kE, kN, kE, kN - 10);
    ASSERT_EQ(work.LFile.size(), 4u);
    EXPECT_EQ(work.LFile[0].Num, 3); // -5 inserts at the front
    EXPECT_EQ(work.LFile[0].Pezzo, 4);
    EXPECT_EQ(work.LFile[3].Num, 4); // 3 of 3 appends
    EXPECT_NEAR(work.LFile[1].PT1.Dir, 50.0, 1e-9);
    EXPECT_NEAR(work.LFile[1].PT2.Dir, 50.0, 1e-9);
    EXPECT_NEAR(work.LFile[0].PT2.Dir, 300.0, 1e-9);
    EXPECT_NEAR(work.LFile[3].PT1.Dir, 200.0, 1e-9);
    EXPECT_EQ(work.LFile[2].Fatta, 1);
    EXPECT_EQ(work.LFile[1].PT2.Quota, 0.0);
    EXPECT_EQ(work.LFile[1].DistSx, -2.5);
    EXPECT_EQ(work.LFile[1].DistDx, 2.5);

    struct Sez {
        const char* code;
        double min, max;
    };
    struct Case {
        const char* widths;
        int perSide;
        double largMax;
        std::vector<Sez> layout;
    } const cases[] = {
        {"F0.50#1.00#1.00", 3, 5.0,
         {{"L2", -2.5, -1.5}, {"L1", -1.5, -0.5}, {"L0", -0.5, 0.5}, {"R1", 0.5, 1.5}, {"R2", 1.5, 2.5}}},
        {"1.00#1.00", 2, 4.0, {{"L1", -2, -1}, {"L0", -1, 0}, {"R0", 0, 1}, {"R1", 1, 2}}},
        {"T2.5", 1, 5.0, {{"L0", -2.5, 0}, {"R0", 0, 2.5}}},
        {"3.00", 1, 3.0, {{"L0", -1.5, 1.5}}},
        {"", 1, 6.0, {{"L0", -3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widths);
        TWork w;
        w.Campitor.LargSezStr = c.widths;
        w.Campitor.SezioniMax = c.perSide;
        w.Campitor.LargMax = c.largMax;
        VKSalvaFila(w, 1, 0, 0, 0, 0, 0, 0, 10);
        const auto& s = w.LFile.at(0).LInfoSez;
        ASSERT_EQ(s.size(), c.layout.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i].CodSez, c.layout[i].code);
            EXPECT_DOUBLE_EQ(s[i].DstAssMin, c.layout[i].min);
            EXPECT_DOUBLE_EQ(s[i].DstAssMax, c.layout[i].max);
            EXPECT_DOUBLE_EQ(s[i].DstAssMed, (c.layout[i].min + c.layout[i].max) / 2);
        }
    }
    // Each routine acts only for its kind of tool.
    TFile fila;
    fila.LInfoSez.resize(2);
    TDatiAttrezzo plain;
    plain.LargSezStr = "3.00";
    ToolInfoSezioni2Fila(plain, fila);
    EXPECT_EQ(fila.LInfoSez.size(), 2u);
    TDatiAttrezzo sections;
    sections.LargSezStr = "1#1";
    ToolInfoSezione2Fila(sections, fila);
    EXPECT_EQ(fila.LInfoSez.size(), 2u);
}

TEST(SalvaPunto, LeastDistanceFromTheSettings)
{
    Impostazioni settings;
    EXPECT_DOUBLE_EQ(VKCalcolaPrecPtDistMin(settings, false), 0.2);
    EXPECT_DOUBLE_EQ(PrecPtDistMin().load(), 0.2);
    EXPECT_DOUBLE_EQ(VKCalcolaPrecPtDistMin(settings, true), 0.01);
    settings.PrecPtDistMinTxt.set("abc");
    EXPECT_DOUBLE_EQ(VKCalcolaPrecPtDistMin(settings, false), 0.0);
    EXPECT_EQ(NotaAggancio(true, true), "PASS_HOOKTRY_AUTO");
    EXPECT_EQ(NotaAggancio(false, false), "PASS_START_FORCED");
}

TEST(SalvaPunto, OpenJobThroughTheJobLock)
{
    LavoroCorrente lavoro;
    ContestoRegistrazione ctx;
    EXPECT_FALSE(VKSalvaPunto(lavoro, at(0, 0), ctx)); // no job
    lavoro.Sostituisci(std::make_shared<TWork>());
    EXPECT_TRUE(VKSalvaPunto(lavoro, at(0, 0), ctx));
    {
        auto pausa = Grafica_PausaIntelligente(lavoro.Lock()); // inside an exclusive hold too
        EXPECT_TRUE(VKSalvaPunto(lavoro, at(5, 0, "", true), ctx));
    }
    auto r = lavoro.Leggi();
    EXPECT_EQ(r->LPunti.size(), 2u);
}

} // namespace
} // namespace velkor

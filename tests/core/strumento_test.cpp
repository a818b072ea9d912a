// GNSS state records: defaults, the motion state and reverse warning, the
// antenna-pair geometry, the base record and the satellite tables.
// labels: model

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/antenne.h"
#include "core/cmove.h"
#include "core/gnss_state.h"
#include "core/strumento.h"

namespace velkor {
namespace {

TEST(GnssRecords, StartValues)
{
    TStrumento s;
    EXPECT_EQ(s.DimBuffer, 1024);
    EXPECT_DOUBLE_EQ(s.Precisione.HDOP, 26.0);
    EXPECT_DOUBLE_EQ(s.Precisione.RMSLon, 10.0);
    EXPECT_FALSE(s.Precisione.IsFixed);
    EXPECT_TRUE(s.Opzioni.NMEAinGSA);
    EXPECT_DOUBLE_EQ(s.Satelliti.MinElev, -100.0);
    EXPECT_EQ(s.StatoGPS.Latenza, -1);
    EXPECT_EQ(s.StatoGPS.Moving.MaxNumSavedData, 10);
    EXPECT_EQ(s.StatoGPS.GetMoveStatus(), kMoveSconosciuto);

    TNovatelAlign nov;
    EXPECT_EQ(nov.CfgCommand, "ALIGNAUTOMATION ENABLE");
    EXPECT_EQ(nov.CfgPort, "COM1");
    EXPECT_EQ(nov.CfgSpeed, "230400");
    EXPECT_EQ(nov.Status, "");
    EXPECT_DOUBLE_EQ(nov.In_Direz, -100.0);
    EXPECT_DOUBLE_EQ(nov.In_DirezRMS, 200.0);
    EXPECT_TRUE(nov.ConfRicev);
    TUnicoreHeading uni;
    EXPECT_EQ(uni.CfgCommand, "");
    EXPECT_EQ(uni.CfgPort, "COM3");
    EXPECT_EQ(uni.Status, "None");
}

TEST(GnssRecords, SatelliteNumbersOutsideTheTablesAreAbsent)
{
    TSatelliti s;
    // Numbers 0 to 200 have an entry; 201 is the first above them without one. Sat returns a
    // pointer into the table, not to a copy, which is why a flag set through it is found in
    // DataSat below.
    for (int n : {-1, 201, 301, 401, 1000})
        EXPECT_EQ(TSatelliti::Sat(s.ContSat, n), nullptr) << n;
    for (int n : {0, 1, 200}) {
        SDatiSat* sat = TSatelliti::Sat(s.DataSat, n);
        ASSERT_NE(sat, nullptr) << n;
        sat->Usato = true;
    }
    EXPECT_TRUE(s.DataSat[200].Usato);
}

// Position, times and the active flag are copied; Prevista, StazID and Status stay the
// destination's own. The two records differ in these three, so copying one of them would show.
TEST(GnssRecords, BaseCopyKeepsTheDestinationIdentity)
{
    TBaseInfo src;
    src.Prevista = true;
    src.Attiva = true;
    src.X = 1;
    src.Est = 500000.5;
    src.TimeReadStr = "12:00:01";
    src.TimeRead = 3.5;
    src.StazID = "0042";
    src.Status = "src";
    TBaseInfo dst;
    dst.StazID = "0007";
    dst.Status = "dst";
    src.CopyTo(dst);
    EXPECT_FALSE(dst.Prevista);
    EXPECT_TRUE(dst.Attiva);
    EXPECT_DOUBLE_EQ(dst.Est, 500000.5);
    EXPECT_EQ(dst.TimeReadStr, "12:00:01");
    EXPECT_DOUBLE_EQ(dst.TimeRead, 3.5);
    EXPECT_EQ(dst.StazID, "0007");
    EXPECT_EQ(dst.Status, "dst");
}

// --- Motion state --------------------------------------------------------

// A dual-antenna heading H with deviation S, and a machine whose oldest
// sample is at (0, 0).
struct Motion {
    CMove m;
    TNovatelAlign align;
    TUnicoreHeading unicore;
    std::vector<int> sounds;
    platform::Tick now = 100000;

    // NovAtel is switched on, so its heading is the one that counts. One sample is stored; a test
    // adds the second when it needs a direction.
    Motion(double H, double S)
    {
        align.Attivo = true;
        align.In_Direz = H;
        align.In_DirezRMS = S;
        m.AddData(kMoveAvanti, 0.0, 0.0, H, 1.0, 0.0, now, 10);
    }
    // The context points to members of this object and its callback captures this, so a context
    // must not outlive its Motion.
    CMoveContesto ctx(double e, double n, double minDist = 0.5)
    {
        CMoveContesto c;
        c.AlignNov = &align;
        c.HeadingU = &unicore;
        c.EstGPSCentro = e;
        c.NordGPSCentro = n;
        c.PrecPtDistMin = minDist;
        c.Adesso = now;
        c.Suona = [this](int code) { sounds.push_back(code); };
        return c;
    }
    // One fix as the per-fix geometry runs it: forward, evaluate, keep.
    std::uint8_t fix(double e, double n, double minDist = 0.5)
    {
        // The status is set to forward first, and CalcStatus turns it to reverse when the track
        // demands it. The fix is added after the evaluation, so it is compared with older samples
        // and stored with its own result.
        m.Status = kMoveAvanti;
        m.CalcStatus(true, ctx(e, n, minDist));
        m.AddData(m.Status, e, n, align.In_Direz, 1.0, 0.0, now, 10);
        return m.Status;
    }
};

TEST(CMove, ReverseAgainstTheDualAntennaHeading)
{
    // The track runs north (azimuth exactly 0 gon) 0.5 m from the oldest
    // sample; H is where the machine points.
    struct Case {
        double H;
        bool reverse;
    };
    // Reverse means more than 50 gon between track and heading, measured the short way round the
    // 400 gon circle: 350 is 50 away and still forward, 349.9 is 50.1 away and reverse.
    const Case cases[] = {
        {0.0, false},   {50.0, false},  {50.001, true}, {200.0, true},
        {180.0, true},  {350.0, false}, {349.9, true},  {399.0, false},
    };
    for (const Case& c : cases) {
        Motion mo(c.H, 1.0);
        // One sample decides nothing, hence a second. The distance still counts from the oldest
        // one, 0.5 m, and just reaches the minimum.
        mo.m.AddData(kMoveAvanti, 0.0, 0.1, c.H, 1.0, 0.0, mo.now, 10); // two samples
        mo.m.Status = kMoveAvanti;
        mo.m.CalcStatus(true, mo.ctx(0.0, 0.5));
        EXPECT_EQ(mo.m.Status, c.reverse ? kMoveIndietro : kMoveAvanti) << "H " << c.H;
    }
}

TEST(CMove, ReverseBeginsAtTheFirstFixAtTheMinimumDistance)
{
    Motion mo(180.0, 1.0);
    // Fixes 0.25 m apart going north while the machine points 180 gon away.
    EXPECT_EQ(mo.fix(0.0, 0.25), kMoveAvanti); // 0.25 m from the oldest sample
    // Measured from the previous fix the step would be 0.25 m, below the minimum; from the oldest
    // sample it is 0.5 m, and 180 gon exceeds the 50 gon limit.
    EXPECT_EQ(mo.fix(0.0, 0.5), kMoveIndietro); // 0.5 m: the minimum distance
    EXPECT_TRUE(mo.sounds.empty());
    EXPECT_EQ(mo.m.LastStatus, kMoveIndietro);
}

TEST(CMove, EndsOfReverse)
{
    // A deviation above 5 ends reverse at once; 5 itself does not.
    for (double S : {5.0, 5.01}) {
        // Heading and track differ by 200 gon and the distance is 1 m, so the deviation alone
        // decides.
        Motion mo(200.0, S);
        mo.m.AddData(kMoveAvanti, 0.0, 0.1, 200.0, 1.0, 0.0, mo.now, 10);
        mo.m.Status = kMoveIndietro;
        mo.m.LastStatus = kMoveIndietro;
        mo.m.CalcStatus(true, mo.ctx(0.0, 1.0));
        EXPECT_EQ(mo.m.Status, S > 5.0 ? kMoveAvanti : kMoveIndietro) << S;
    }
    // Closer than the minimum distance: back to forward.
    Motion mo(200.0, 1.0);
    mo.m.AddData(kMoveAvanti, 0.0, 0.1, 200.0, 1.0, 0.0, mo.now, 10);
    mo.m.Status = kMoveIndietro;
    mo.m.CalcStatus(true, mo.ctx(0.0, 0.3));
    EXPECT_EQ(mo.m.Status, kMoveAvanti);
    // A single sample decides nothing.
    Motion one(200.0, 1.0);
    one.m.Status = kMoveAvanti;
    one.m.CalcStatus(true, one.ctx(0.0, 5.0));
    EXPECT_EQ(one.m.Status, kMoveAvanti);
}

TEST(CMove, WarningThreeSecondsAfterEnteringReverseThenEveryThree)
{
    Motion mo(200.0, 1.0);
    mo.m.AddData(kMoveAvanti, 0.0, 0.1, 200.0, 1.0, 0.0, mo.now, 10);
    mo.m.Status = kMoveAvanti;
    mo.m.CalcStatus(true, mo.ctx(0.0, 1.0));
    ASSERT_EQ(mo.m.Status, kMoveIndietro);
    EXPECT_TRUE(mo.sounds.empty()); // not at once
    // Time counts from entering reverse, then from the last sound, and must exceed 3000 ms: 3000
    // is silent, 3001 sounds, 3001 + 3000 = 6001 is silent again and 6002 sounds. The steps must
    // run in rising order because a sound moves the starting point.
    const platform::Tick entered = mo.now;
    struct Step {
        std::uint32_t after; // ms since entering reverse
        std::size_t sounds;
    };
    for (const Step& s : {Step{1000, 0}, Step{3000, 0}, Step{3001, 1}, Step{5000, 1}, Step{6001, 1},
                          Step{6002, 2}}) {
        mo.m.Beep(entered + s.after, mo.ctx(0, 0).Suona);
        EXPECT_EQ(mo.sounds.size(), s.sounds) << s.after;
    }
    for (int code : mo.sounds)
        EXPECT_EQ(code, kSuonoRetromarcia);
    // Only in reverse.
    mo.m.Status = kMoveAvanti;
    // This is long past the next due time, so it is the forward status that keeps it silent.
    mo.m.Beep(entered + 60000, mo.ctx(0, 0).Suona);
    EXPECT_EQ(mo.sounds.size(), 2u);
}

TEST(CMove, WithoutDualAntennaOnlyTheWarningRuns)
{
    Motion mo(200.0, 1.0);
    mo.m.AddData(kMoveAvanti, 0.0, 0.1, 200.0, 1.0, 0.0, mo.now, 10);
    mo.m.Status = kMoveAvanti;
    // With true, the 200 gon between heading and track would give reverse here; false leaves the
    // status as it was set.
    mo.m.CalcStatus(false, mo.ctx(0.0, 5.0));
    EXPECT_EQ(mo.m.Status, kMoveAvanti);
    EXPECT_EQ(mo.m.LastStatus, kMoveAvanti);
}

TEST(CMove, HeadingFromUnicoreWhenNovatelIsOff)
{
    Motion mo(0.0, 1.0); // NovAtel says north: no reverse
    // Heading 0 of the switched-off NovAtel would mean forward, so the reverse result comes from
    // the 200 gon of the Unicore record.
    mo.align.Attivo = false;
    mo.unicore.In_Direz = 200.0;
    mo.unicore.In_DirezRMS = 1.0;
    mo.m.AddData(kMoveAvanti, 0.0, 0.1, 0.0, 1.0, 0.0, mo.now, 10);
    mo.m.Status = kMoveAvanti;
    mo.m.CalcStatus(true, mo.ctx(0.0, 1.0));
    EXPECT_EQ(mo.m.Status, kMoveIndietro);
}

TEST(CMove, RestartDropsTheSamples)
{
    Motion mo(0.0, 1.0);
    mo.m.AddData(kMoveAvanti, 1.0, 1.0, 0.0, 1.0, 0.0, mo.now, 10);
    mo.m.Status = kMoveRiparti;
    // The samples go but the status stays on restart, so a caller can still see it.
    mo.m.CalcStatus(true, mo.ctx(0.0, 0.0));
    EXPECT_EQ(mo.m.NumCampioni(), 0);
    EXPECT_EQ(mo.m.Status, kMoveRiparti);
}

TEST(CMove, SampleCountFollowsTheReceiverRate)
{
    struct Case {
        int rate;
        int before; // samples held before the 30 s check
        int after;
    };
    // The new limit is the rate itself, held between 1 and kMaxCampioni: rate 0 gives 1 and rate
    // 1000 the maximum.
    const Case cases[] = {{5, 10, 5}, {5, 50, 5}, {20, 10, 20}, {0, 10, 1}, {1000, 10, CMove::kMaxCampioni}};
    for (const Case& c : cases) {
        CMove m;
        m.MaxNumSavedData = c.before;
        // This is 4096 ticks before the 32-bit wrap. Adding 29999 lands at 25903, so the elapsed
        // time must be a difference; comparing the two ticks directly would fail.
        platform::Tick t = 0xFFFFF000u; // the check survives the tick wrap
        for (int i = 0; i < 60; ++i)
            m.AddData(kMoveAvanti, i, 0, 0, 0, 0, t, c.rate);
        EXPECT_EQ(m.NumCampioni(), std::min(c.before, CMove::kMaxCampioni)) << c.rate;
        t += 29999;
        m.AddData(kMoveAvanti, 100, 0, 0, 0, 0, t, c.rate);
        EXPECT_EQ(m.MaxNumSavedData, std::min(c.before, CMove::kMaxCampioni)) << "not yet";
        t += 1;
        m.AddData(kMoveAvanti, 101, 0, 0, 0, 0, t, c.rate);
        m.AddData(kMoveAvanti, 102, 0, 0, 0, 0, t, c.rate);
        // For rate 20 with 10 samples held, the limit rises to 20 and the two fixes just added
        // make 10 + 2 = 12. For rate 5 the store is cut to 5 and stays there.
        EXPECT_EQ(m.MaxNumSavedData, c.after) << c.rate;
        // Shrinking drops the oldest at once; growing fills up with new fixes.
        EXPECT_EQ(m.NumCampioni(), std::min(c.after, std::min(c.before, CMove::kMaxCampioni) + 2)) << c.rate;
        EXPECT_DOUBLE_EQ(m.Campione(m.NumCampioni() - 1).E, 102.0);
    }
}

TEST(StatoGPS, InvalidPosition)
{
    struct Case {
        std::uint8_t status;
        int samples;
        int freq;
        bool invalid;
    };
    // Status 1 is valid even without samples, 0 is invalid even with five. For status 2 the
    // samples decide together with the frequency: one is too few at 5 but enough at 1, and two are
    // enough at 5.
    const Case cases[] = {{0, 5, 5, true},  {2, 1, 5, true},  {2, 1, 1, false},
                          {2, 2, 5, false}, {1, 0, 0, false}, {3, 0, 10, true}};
    for (const Case& c : cases) {
        TStatoGPS s;
        for (int i = 0; i < c.samples; ++i)
            s.Moving.AddData(2, i, 0, 0, 0, 0, 0, 10);
        s.SetMoveStatus(c.status);
        EXPECT_EQ(s.IsInvalidPos(c.freq), c.invalid) << int(c.status) << " " << c.samples << " " << c.freq;
    }
}

// --- Antenna pair ----------------------------------------------------------

TEST(DoppiaAnt, Geometry)
{
    TStatoGPS main;
    main.EstGPSLat = 100.0;
    main.NordGPSLat = 210.0;
    main.Quota = 50.0;

    // This antenna is 10 m south of the main one and 1 m higher, so the slope distance is the root
    // of 100 + 1 and the tilt is asin(1 / √101), about 6.345 gon. Direzione is turned from the
    // east axis: north is 100 gon, where an azimuth would be 0.
    TDoppiaAnt a;
    a.Est = 100.0;
    a.Nord = 200.0;
    a.Quota = 51.0;
    a.Elaborazione(main);
    EXPECT_NEAR(a.Direzione, 100.0, 1e-9); // the main antenna lies north: π/2
    EXPECT_DOUBLE_EQ(a.DistRidotta, 10.0);
    EXPECT_DOUBLE_EQ(a.DislIniz, 1.0);
    EXPECT_DOUBLE_EQ(a.DistIniz, std::sqrt(101.0));
    EXPECT_NEAR(a.InclIniz, std::asin(1.0 / std::sqrt(101.0)) * 200.0 / M_PI, 1e-12);

    // The offset is subtracted from the measured height difference, 1 - 1 = 0, and distance and
    // tilt follow from the result.
    a.ElabConDislOffset(main, 1.0);
    EXPECT_DOUBLE_EQ(a.Dislivello, 0.0);
    EXPECT_DOUBLE_EQ(a.Distanza, 10.0);
    EXPECT_DOUBLE_EQ(a.Inclinazione, 0.0);

    TDoppiaAnt third = a;
    // Subtracting the measured tilt levels the pair as well. The values pass through trigonometric
    // functions, hence a tolerance instead of equality.
    third.ElabConInclOffset(main, a.InclIniz);
    EXPECT_NEAR(third.Inclinazione, 0.0, 1e-12);
    EXPECT_NEAR(third.Dislivello, 0.0, 1e-12);
    EXPECT_NEAR(third.Distanza, 10.0, 1e-12);
}

TEST(DoppiaAnt, DegenerateHeights)
{
    struct Case {
        double e, n, q; // of this antenna; the main one is at (0, 0, 0)
        double incl;
    };
    const Case cases[] = {
        {3.0, 4.0, 0.0, 0.0},  // same height
        {0.0, 0.0, 5.0, 0.0},  // straight above: difference = slope distance, not 100 gon
        {0.0, 0.0, -5.0, 0.0}, // straight below
        {0.0, 0.0, 0.0, 0.0},  // same place: no distance, no division
    };
    TStatoGPS main;
    for (const Case& c : cases) {
        TDoppiaAnt a;
        a.Est = c.e;
        a.Nord = c.n;
        a.Quota = c.q;
        a.ElabConDislOffset(main, 0.0);
        EXPECT_EQ(a.InclIniz, c.incl);
        EXPECT_EQ(a.Inclinazione, c.incl);
        // With both antennas at one place, height over distance would be 0 / 0, and the NaN would
        // spread into whatever is computed from it.
        EXPECT_FALSE(std::isnan(a.Direzione));
        TDoppiaAnt b = a;
        b.ElabConInclOffset(main, 0.0);
        EXPECT_FALSE(std::isnan(b.Distanza));
        EXPECT_FALSE(std::isnan(b.Dislivello));
    }
}

TEST(GnssState, WholeFixAndSnapshot)
{
    GnssState g;
    // The whole fix is written in one call. Snapshot returns selected values; the satellite table
    // is read through Leggi, which hands back what its function returns, or through Copia, which
    // gives the records themselves.
    g.Scrivi([](GnssRecords& r) {
        r.Strumento.StatoGPS.EstGPSLat = 600000.0;
        r.Strumento.StatoGPS.Direz = 123.0;
        r.Strumento.Satelliti.SatUsati = 14;
        r.Strumento.Satelliti.DataSat[5].Usato = true;
        r.DoppioGPS.Est = 600001.0;
        r.Strumento.ChkCom2_LastValidMessage = 77;
    });
    const GnssSnapshot s = g.Snapshot();
    EXPECT_DOUBLE_EQ(s.StatoGPS.EstGPSLat, 600000.0);
    EXPECT_DOUBLE_EQ(s.StatoGPS.Direz, 123.0);
    EXPECT_EQ(s.SatUsati, 14);
    EXPECT_DOUBLE_EQ(s.DoppioGPS.Est, 600001.0);
    EXPECT_EQ(s.ChkCom2_LastValidMessage, 77u);
    EXPECT_TRUE(g.Leggi([](const GnssRecords& r) { return r.Strumento.Satelliti.DataSat[5].Usato; }));
    EXPECT_TRUE(g.Copia().Strumento.Satelliti.DataSat[5].Usato);
}

} // namespace
} // namespace velkor

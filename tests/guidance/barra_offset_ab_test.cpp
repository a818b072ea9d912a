// The offset bar of the straight passes: measuring on opening, preview and
// apply, with the lock off and on, the stored reference line, and a failed
// recalculation that must leave the passes as they were.
// labels: ab

#include "guidance/barra_offset_ab.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "guidance/modo_ab.h"

namespace velkor {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNord = kPi / 2;
constexpr double kSud = 3 * kPi / 2;

// A-B runs north along x = 0; a 6 m tool; two predicted passes per side.
struct Lavoro {
    TWork w;
    ParametriOffsetAB p;

    Lavoro()
    {
        w.Campitor.LargMax = 6.0;
        w.ModPtB.Nord = 100;
        w.LFile.push_back(CreaFilaAB(w.Campitor, kFilaRiferimento, 1, 0, 0, 0, 100));
        VKModPtABCreaFileNuove(w, 2);
        w.FileFatte = 1;
        w.FilaUltimaFinita = kFilaRiferimento;
        p.OffSetLarg = 6.0;
        p.NFilePredette = 2;
        p.PrecPtDistMin = 0.01;
        p.DimFileProlunga = 1000;
    }
    void apri(double E, double N, double dir)
    {
        ASSERT_TRUE(ApriOffsetAB(w, E, N, dir));
        p.EstLav = E;
        p.NordLav = N;
    }
    std::vector<double> est() const
    {
        std::vector<double> v;
        for (const TFile& f : w.LFile)
            v.push_back(f.PT1.Est);
        return v;
    }
};

TEST(BarraOffsetAB, OpeningMeasuresTheSignedDistanceFromTheReferencePass)
{
    struct Caso {
        double E;
        double dir;
        double atteso;
    };
    // Positive when the machine stands right of the pass seen along it
    // (east of a northward pass), whichever way it heads.
    const Caso casi[] = {{2.5, kNord, 2.5}, {-2.5, kNord, -2.5}, {2.5, kSud, 2.5}, {-2.5, kSud, -2.5}};
    for (const Caso& c : casi) {
        Lavoro l;
        l.apri(c.E, 40, c.dir);
        EXPECT_NEAR(l.w.OffSetVal, c.atteso, 1e-9) << c.E << " " << c.dir;
        EXPECT_EQ(l.w.OffSetPass, kFilaRiferimento);
        EXPECT_NEAR(l.w.OffsetProiE, 0.0, 1e-9);
        EXPECT_NEAR(l.w.OffsetProiN, 40.0, 1e-9);
    }
    // A pass to the right of the machine, running the machine's way: negative.
    Lavoro l;
    l.apri(-2.0, 40, kNord);
    EXPECT_LT(l.w.OffSetVal, 0.0);
}

TEST(BarraOffsetAB, LockOffLaysTheNewPassThroughTheStartPoint)
{
    Lavoro l;
    l.apri(2.5, 40, kNord);
    l.p.OffSetLarg = 3.7; // whatever the bar shows
    EXPECT_EQ(VKModPtABRicalcolaFile(l.w, false, l.p, nullptr), EsitoOffsetAB::Fatto);
    EXPECT_EQ(l.est(), (std::vector<double>{-9.5, -3.5, 0.0, 2.5, 8.5, 14.5}));
    // Only the reference pass is kept, open; the new ones are open too.
    for (const TFile& f : l.w.LFile)
        EXPECT_EQ(f.Fatta, 0);
    std::vector<std::int32_t> numeri;
    for (const TFile& f : l.w.LFile)
        numeri.push_back(f.Num);
    EXPECT_EQ(numeri, (std::vector<std::int32_t>{-2, -1, kFilaRiferimento, 1, 2, 3}));
}

TEST(BarraOffsetAB, LockOnLaysEveryOffsetWidthAndNewPassesKeepIt)
{
    Lavoro l;
    l.apri(2.5, 40, kNord);
    l.w.OffSetBlock = true;
    l.p.OffSetLarg = 4.0;
    EXPECT_EQ(VKModPtABRicalcolaFile(l.w, false, l.p, nullptr), EsitoOffsetAB::Fatto);
    EXPECT_DOUBLE_EQ(l.w.OffSetDist, 4.0);
    EXPECT_EQ(l.est(), (std::vector<double>{-4.0, 0.0, 4.0, 8.0, 12.0})); // 0 is the kept pass

    // Finishing the reference side keeps the 4 m spacing.
    l.w.LFile.back().Fatta = 1;
    VKModPtABCreaFileNuove(l.w, 2);
    EXPECT_DOUBLE_EQ(l.w.LFile[l.w.LFile.size() - 2].PT1.Est, 16.0);
    EXPECT_DOUBLE_EQ(l.w.LFile.back().PT1.Est, 20.0);
}

TEST(BarraOffsetAB, OppositeHeadingTurnsTheSign)
{
    Lavoro l;
    l.apri(2.5, 40, kSud);
    l.w.OffSetBlock = true;
    l.p.OffSetLarg = 4.0;
    VKModPtABRicalcolaFile(l.w, true, l.p, nullptr);
    EXPECT_DOUBLE_EQ(l.w.OffSetDist, -4.0);
}

TEST(BarraOffsetAB, StandingOnAPassStoresItAndCreatesNoNewPass)
{
    Lavoro l;
    l.apri(0.004, 40, kNord); // within PrecPtDistMin of the reference pass
    EXPECT_EQ(VKModPtABRicalcolaFile(l.w, false, l.p, nullptr), EsitoOffsetAB::Fatto);
    EXPECT_EQ(l.est(), (std::vector<double>{-12.0, -6.0, 0.0, 6.0, 12.0}));
    EXPECT_DOUBLE_EQ(l.w.Rif1E, 0.0);
    EXPECT_DOUBLE_EQ(l.w.Rif2N, 100.0);

    // With the lock on, a later recalculation lays from the stored line even
    // when the machine now stands elsewhere.
    l.apri(3.0, 40, kNord);
    l.w.OffSetBlock = true;
    l.p.OffSetLarg = 5.0;
    EXPECT_EQ(VKModPtABRicalcolaFile(l.w, false, l.p, nullptr), EsitoOffsetAB::Fatto);
    EXPECT_EQ(l.est(), (std::vector<double>{-10.0, -5.0, 0.0, 5.0, 10.0}));
}

TEST(BarraOffsetAB, StoredLineAcrossTheOriginCountsAsStored)
{
    // A line whose coordinates add up to 0 is still a stored line.
    Lavoro l;
    l.w.Rif1E = -5.0;
    l.w.Rif1N = 0.0;
    l.w.Rif2E = 5.0;
    l.w.Rif2N = 0.0; // an east-west line: the lock must use it
    l.apri(3.0, 40, kNord);
    l.w.OffSetBlock = true;
    ParametriOffsetAB p = l.p;
    p.NFilePredette = 0;
    VKModPtABRicalcolaFile(l.w, false, p, nullptr);
    bool trovata = false;
    for (const TFile& f : l.w.LFile)
        trovata = trovata || (f.PT1.Est == -5.0 && f.PT2.Est == 5.0);
    EXPECT_TRUE(trovata);
}

TEST(BarraOffsetAB, PredictedPassOnAKeptPassIsSkipped)
{
    Lavoro l;
    // Pass 1 (x = 6) was the last one finished: it is kept.
    l.w.LFile[3].Fatta = 1;
    l.w.FileFatte = 2;
    l.w.FilaUltimaFinita = 1;
    l.apri(9.0, 40, kNord);
    EXPECT_EQ(l.w.OffSetPass, 1);
    l.w.OffSetBlock = true;
    l.p.OffSetLarg = 3.0;
    l.p.NFilePredette = 3;
    EXPECT_EQ(VKModPtABRicalcolaFile(l.w, false, l.p, nullptr), EsitoOffsetAB::Fatto);
    // The new line is 3 m right of the nearest pass found from the start
    // point (pass 1); the left run lands on 6 (pass 1 itself) and 0 (the
    // reference pass) and adds only x = 3.
    EXPECT_EQ(l.est(), (std::vector<double>{0.0, 3.0, 6.0, 9.0, 12.0, 15.0, 18.0}));
    EXPECT_EQ(l.w.FileFatte, 2); // the lock on keeps the count
}

TEST(BarraOffsetAB, FailedRecalculationLeavesThePassesAsTheyWere)
{
    Lavoro l;
    l.apri(2.5, 40, kNord);
    // Neither the reference pass nor the measured pass is in the list any
    // more: nothing could be kept.
    l.w.LFile.erase(l.w.LFile.begin() + 2);
    l.w.OffSetPass = 77;
    const std::vector<TFile> prima = l.w.LFile;
    const std::int32_t fatte = l.w.FileFatte;
    EXPECT_EQ(VKModPtABRicalcolaFile(l.w, false, l.p, nullptr), EsitoOffsetAB::NessunaPassata);
    EXPECT_EQ(l.w.LFile, prima);
    EXPECT_EQ(l.w.FileFatte, fatte);

    TWork vuoto;
    EXPECT_EQ(VKModPtABRicalcolaFile(vuoto, false, l.p, nullptr), EsitoOffsetAB::NessunaPassata);
    EXPECT_FALSE(ApriOffsetAB(vuoto, 1, 1, 0));
}

TEST(BarraOffsetAB, PreviewDrawsWithoutTouchingThePasses)
{
    Lavoro l;
    l.apri(2.5, 40, kNord);
    CElemVK oggetti;
    oggetti.AddObjLine(tipo_ogg::Offset, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0); // an old preview
    oggetti.AddObj(tipo_ogg::Start, 0, 0, 0, 0, 1, 1, 0, 0, 0, "");
    const std::vector<TFile> prima = l.w.LFile;
    EXPECT_EQ(VKModPtABRicalcolaFile(l.w, true, l.p, &oggetti), EsitoOffsetAB::Fatto);
    EXPECT_EQ(l.w.LFile, prima);
    const CElemVK::Liste liste = oggetti.Copia();
    ASSERT_EQ(liste.LOgg.size(), 1u + 1u + 1u + 4u); // start marker kept, start line, line, 2 x 2
    EXPECT_EQ(liste.LOgg[0].Tipo, tipo_ogg::Start);
    const ROgg& inizio = liste.LOgg[1];
    EXPECT_DOUBLE_EQ(inizio.X1, 2.5);
    EXPECT_DOUBLE_EQ(inizio.X2, 0.0);
    EXPECT_EQ(inizio.ColIn, kColorePasseOffset);
    const ROgg& linea = liste.LOgg[2];
    EXPECT_EQ(linea.ColIn, kColoreLineaOffset);
    EXPECT_NEAR(linea.X1, 2.5, 1e-9);
    EXPECT_NEAR(linea.Y1, -1000.0, 1e-9); // extended beyond both ends
    EXPECT_NEAR(linea.Y2, 1100.0, 1e-9);
    std::vector<double> previste;
    for (std::size_t i = 3; i < liste.LOgg.size(); ++i)
        previste.push_back(std::round(liste.LOgg[i].X1 * 1000) / 1000);
    EXPECT_EQ(previste, (std::vector<double>{-3.5, -9.5, 8.5, 14.5}));
}

} // namespace
} // namespace velkor

// Direction history: distance per second, direction and turning over the
// look-back windows, on synthetic tracks.
// labels: guidance geometry

#include "positioning/gestione_direzione.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

namespace velkor {
namespace {

// "hhmmss.ss" of a time of day in seconds.
std::string ora(double secondi)
{
    const int h = static_cast<int>(secondi / 3600.0);
    const int m = static_cast<int>((secondi - h * 3600.0) / 60.0);
    const double s = secondi - h * 3600.0 - m * 60.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%02d%05.2f", h, m, s);
    return buf;
}

struct Traccia {
    TGestioneDirezione g;
    ImpostazioniDirezione imp;
    double t = 36000.0; // 10:00:00
    void aggiungi(double e, double n, double dt = 0.1, int freq = 10)
    {
        g.AggiornaListaPosizioniSecondi(ora(t), n, e, freq);
        t += dt;
    }
};

TEST(SecondiDelGiorno, ReadsTheFieldsAndToleratesShortTexts)
{
    struct Caso {
        const char* testo;
        double atteso;
    } casi[] = {
        {"123456.78", 12 * 3600 + 34 * 60 + 56.78},
        {"000000.00", 0.0},
        {"235959.9", 86399.9},
        {"0", 0.0},
        {"", 0.0},
        {"12", 12 * 3600.0},
        {"12ab56.0", 12 * 3600 + 56.0},
    };
    for (const auto& c : casi)
        EXPECT_NEAR(SecondiDelGiorno(c.testo), c.atteso, 1e-9) << c.testo;
}

TEST(GestioneDirezione, KeepsOneMinuteAtTheReceiverRate)
{
    Traccia tr;
    for (int i = 0; i < 1000; ++i)
        tr.aggiungi(0.0, i * 0.1);
    EXPECT_EQ(tr.g.NumeroPosizioni(), 601u);
    // A rate of 0 is held at one fix a second.
    tr.g.AggiornaListaPosizioniSecondi(ora(tr.t), 0, 0, 0);
    EXPECT_EQ(tr.g.NumeroPosizioni(), 61u);
}

TEST(GestioneDirezione, StraightLineNorthAtFiveMetresPerSecond)
{
    Traccia tr;
    for (int i = 0; i < 10; ++i) {
        tr.aggiungi(0.0, i * 0.5);
        EXPECT_EQ(tr.g.DistanzaXSecondi(tr.imp), 0.0) << "record " << i + 1;
    }
    tr.aggiungi(0.0, 5.0); // the 11th record closes one second
    EXPECT_NEAR(tr.g.DistanzaXSecondi(tr.imp), 5.0, 1e-9);
    EXPECT_NEAR(tr.g.DirezioneXSecondi(123.0, tr.imp), 0.0, 1e-9);
    for (int i = 0; i < 20; ++i)
        tr.aggiungi(0.0, 5.5 + i * 0.5);
    EXPECT_EQ(tr.g.RotazioneXSecondi(tr.imp), 0);
    // A look-back of 3 s divides by 3 s.
    tr.imp.SecondiPrecDistanza = 3;
    EXPECT_NEAR(tr.g.DistanzaXSecondi(tr.imp), 5.0, 1e-9);
}

TEST(GestioneDirezione, DirectionTable)
{
    struct Caso {
        double de, dn, atteso;
    } casi[] = {{1, 0, 100}, {-1, 0, 300}, {0, -1, 200}, {1, 1, 50}, {-1, 1, 350}};
    for (const auto& c : casi) {
        Traccia tr;
        for (int i = 0; i <= 10; ++i)
            tr.aggiungi(c.de * i, c.dn * i);
        EXPECT_NEAR(tr.g.DirezioneXSecondi(-1.0, tr.imp), c.atteso, 1e-9);
    }
    Traccia uno;
    uno.aggiungi(5, 5);
    EXPECT_EQ(uno.g.DirezioneXSecondi(77.0, uno.imp), 77.0);
    EXPECT_EQ(uno.g.DistanzaXSecondi(uno.imp), 0.0);
}

TEST(GestioneDirezione, NorthThenNorthEastTurnsClockwise)
{
    Traccia tr;
    double e = 0, n = 0;
    for (int i = 0; i <= 10; ++i)
        tr.aggiungi(e, n += 1.0);
    for (int i = 0; i < 10; ++i)
        tr.aggiungi(e += 0.7, n += 0.7);
    EXPECT_EQ(tr.g.RotazioneXSecondi(tr.imp), -1);
    // A threshold above the change sees no turn.
    tr.imp.GradiPrecRotazione = 60.0;
    EXPECT_EQ(tr.g.RotazioneXSecondi(tr.imp), 0);
}

TEST(GestioneDirezione, ConstantRadiusTurnsBothWaysAcrossNorth)
{
    // 20 m radius at 5 m/s, anticlockwise and clockwise, crossing north.
    for (int verso : {+1, -1}) {
        Traccia tr;
        for (int i = 0; i < 40; ++i) {
            const double a = verso * i * 0.025; // rad per fix
            tr.aggiungi(20.0 * std::cos(a), 20.0 * std::sin(a));
        }
        EXPECT_EQ(tr.g.RotazioneXSecondi(tr.imp), verso);
        EXPECT_NEAR(tr.g.DistanzaXSecondi(tr.imp), 5.0, 0.05);
    }
}

TEST(GestioneDirezione, StandstillHasNoSpeedAndNoTurn)
{
    Traccia tr;
    for (int i = 0; i < 50; ++i)
        tr.aggiungi(10.0, 10.0);
    EXPECT_EQ(tr.g.DistanzaXSecondi(tr.imp), 0.0);
    EXPECT_EQ(tr.g.RotazioneXSecondi(tr.imp), 0);
}

TEST(GestioneDirezione, SameTimeForEveryRecordFindsNoLookBack)
{
    TGestioneDirezione g;
    ImpostazioniDirezione imp;
    for (int i = 0; i < 30; ++i)
        g.AggiornaListaPosizioniSecondi("0", i, 0, 10); // time text "0"
    EXPECT_EQ(g.DistanzaXSecondi(imp), 0.0);
    EXPECT_EQ(g.DirezioneXSecondi(12.0, imp), 12.0);
    EXPECT_EQ(g.RotazioneXSecondi(imp), 0);
}

} // namespace
} // namespace velkor

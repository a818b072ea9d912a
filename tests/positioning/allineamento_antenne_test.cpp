// Heading and pitch alignment of the dual-antenna receiver, driven by a
// synthetic two-way drive on a fake clock.
// labels: guidance geometry

#include "positioning/allineamento_antenne.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velkor {
namespace {

struct Banco {
    double azim = 0.0;
    double slope = 0.0;
    std::vector<int> suoni;
    std::vector<std::array<std::string, 3>> cornici;
    AllineamentoAntenne al{AllineamentoHooks{
        [this](const std::string& t, const std::string& ok, const std::string& c) { cornici.push_back({t, ok, c}); },
        {},
        [this](int s) { suoni.push_back(s); },
        [this] { return azim; },
        [this](double v) { azim = v; },
        [this] { return slope; },
        [this](double v) { slope = v; },
    }};
    IngressoAllineamento in;
    platform::Tick t = 50000;

    Banco()
    {
        in.HeadingU.Attivo = true;
        in.HeadingU.In_DirezRMS = 0.2;
        in.HeadingU.In_InclinRMS = 0.3;
        in.Speed = 5.0;
    }
    void passo(platform::Tick dt = 200)
    {
        t += dt;
        al.Passo(in, t);
    }
    const std::array<std::string, 3>& ultima() const { return cornici.back(); }
};

// Drives east 2 m per step reporting headings from `dir(i)`.
template <class F>
void guidaVersoEst(Banco& b, F dir, int passi = 60)
{
    for (int i = 1; i <= passi && b.al.Stato(); ++i) {
        b.in.EstGPSCentro = 2.0 * i;
        b.in.HeadingU.In_Direz = dir(i);
        b.passo();
    }
}

TEST(AllineamentoHeading, EastAgainstAReportedNinetyEightGivesPlusTwo)
{
    Banco b;
    b.al.Pulsante("HEADING_INIZIA");
    b.passo();
    ASSERT_TRUE(b.al.Stato());
    EXPECT_EQ(b.al.Stato()->Modal, 3);
    EXPECT_EQ(b.ultima()[0], "Heading adjustment 0/100 m");
    guidaVersoEst(b, [](int) { return 98.0; });
    EXPECT_NEAR(b.azim, 2.0, 1e-9);
    EXPECT_EQ(b.suoni, std::vector<int>{301});
    ASSERT_TRUE(b.al.Stato());
    EXPECT_EQ(b.al.Stato()->Modal, 1003);
    EXPECT_EQ(b.ultima()[0], "Adjust terminated!");
    EXPECT_EQ(b.ultima()[1], "HEADING_ANNULLA");
    b.al.Pulsante("HEADING_ANNULLA");
    b.passo();
    EXPECT_FALSE(b.al.Stato());
    EXPECT_NEAR(b.azim, 2.0, 1e-9);
}

TEST(AllineamentoHeading, HeadingsAroundNorthAverageToNorth)
{
    Banco b;
    b.azim = 10.0;
    b.al.Pulsante("HEADING_INIZIA");
    b.passo();
    // Driving north while the receiver alternates 399 and 1.
    for (int i = 1; i <= 60 && b.al.Stato() && b.al.Stato()->Modal == 3; ++i) {
        b.in.NordGPSCentro = 2.0 * i;
        b.in.HeadingU.In_Direz = i % 2 ? 399.0 : 1.0;
        b.passo();
    }
    EXPECT_NEAR(b.azim, 10.0, 0.05);
}

TEST(AllineamentoHeading, LowPrecisionSlowAndShortStepsAreNotSampled)
{
    Banco b;
    b.in.HeadingU.In_DirezRMS = 0.8;
    b.al.Pulsante("HEADING_INIZIA");
    b.passo();
    EXPECT_FALSE(b.al.Stato());
    EXPECT_EQ(b.ultima()[0], "Cannot adjust: Low precision");
    EXPECT_EQ(b.ultima()[1], "");

    b.in.HeadingU.In_DirezRMS = 0.2;
    b.in.HeadingU.In_Direz = 97.0;
    b.al.Pulsante("HEADING_INIZIA");
    b.passo();
    b.in.Speed = 0.5; // too slow
    b.in.EstGPSCentro = 5;
    b.passo();
    EXPECT_EQ(b.al.Stato()->PWDataPack, 0);
    b.in.Speed = 5;
    b.in.EstGPSCentro = 5.5;
    b.passo();
    EXPECT_EQ(b.al.Stato()->PWDataPack, 1);
    b.in.EstGPSCentro = 6.0; // less than 1 m from the last sample
    b.passo();
    EXPECT_EQ(b.al.Stato()->PWDataPack, 1);
    // The OK button appears at 10 m; HEADING_FINE finishes at once.
    for (int i = 1; i <= 6; ++i) {
        b.in.EstGPSCentro = 5.5 + 2.0 * i;
        b.in.HeadingU.In_Direz = 97.0;
        b.passo();
    }
    EXPECT_EQ(b.ultima()[1], "HEADING_FINE");
    b.al.Pulsante("HEADING_FINE");
    b.passo();
    EXPECT_FALSE(b.al.Stato());
    EXPECT_NEAR(b.azim, 3.0, 1e-9);
}

// Stands still `n` seconds sampling `pitch` (as the receiver reports it,
// corrected by the stored offset) facing `dir`.
void fermo(Banco& b, int n, double pitch, double dir)
{
    b.in.HeadingU.In_Inclin = pitch + b.slope;
    b.in.HeadingU.In_Direz = dir;
    for (int i = 0; i < n; ++i)
        b.passo(1000);
}

TEST(AllineamentoPitch, TwoWaysGiveTheNegatedMeanAndKeepTheOldOffsetMeanwhile)
{
    Banco b;
    b.slope = 0.4; // a previous calibration, in force during the procedure
    b.al.Pulsante("PITCH_INIZIA");
    b.passo();
    EXPECT_EQ(b.al.Stato()->Modal, 10);
    EXPECT_EQ(b.slope, 0.4); // never zeroed while the procedure runs
    fermo(b, 30, 1.0, 0.0);
    EXPECT_EQ(b.al.Stato()->Modal, 11);
    EXPECT_EQ(b.ultima()[0], "Turn 180° the machine and proceed");
    b.al.Pulsante("PITCH_CONTINUA");
    fermo(b, 1, 0.6, 200.0); // state 12 -> 13
    EXPECT_EQ(b.al.Stato()->Modal, 13);
    fermo(b, 30, 0.6, 200.0);
    EXPECT_NEAR(b.slope, -0.8, 1e-9);
    EXPECT_TRUE(b.al.Stato()->Finished);
    b.al.Pulsante("PITCH_ANNULLA");
    b.passo();
    EXPECT_FALSE(b.al.Stato());
    EXPECT_NEAR(b.slope, -0.8, 1e-9);
}

TEST(AllineamentoPitch, ATurnOfOnly150GonGoesBackToTheTurnMessage)
{
    Banco b;
    b.al.Pulsante("PITCH_INIZIA");
    b.passo();
    fermo(b, 30, 1.0, 50.0);
    b.al.Pulsante("PITCH_CONTINUA");
    fermo(b, 2, 0.6, 200.0); // 150 gon from 50
    EXPECT_EQ(b.al.Stato()->Modal, 11);
    EXPECT_EQ(b.ultima()[0], "Turn 180° the machine and proceed");
}

TEST(AllineamentoPitch, FinishAfterFiveSamplesAndCancelKeepsTheOldOffset)
{
    Banco b;
    b.al.Pulsante("PITCH_INIZIA");
    b.passo();
    fermo(b, 5, 2.0, 0.0);
    EXPECT_EQ(b.ultima()[1], "PITCH_META");
    b.al.Pulsante("PITCH_META");
    b.passo(10);
    EXPECT_EQ(b.al.Stato()->Modal, 11);
    b.al.Pulsante("PITCH_CONTINUA");
    fermo(b, 1, 1.0, 200.0);
    fermo(b, 4, 1.0, 200.0);
    EXPECT_EQ(b.ultima()[1], "PITCH_ANNULLA");
    fermo(b, 1, 1.0, 200.0);
    EXPECT_EQ(b.ultima()[1], "PITCH_FINE");
    EXPECT_EQ(b.ultima()[0], "Pitch adjustment 35/60 s");
    b.al.Pulsante("PITCH_FINE");
    b.passo(10);
    EXPECT_FALSE(b.al.Stato());
    EXPECT_NEAR(b.slope, -1.5, 1e-9);

    // A procedure cancelled (or the program closed) half-way leaves the
    // stored offset as it was.
    Banco c;
    c.slope = 0.25;
    c.al.Pulsante("PITCH_INIZIA");
    c.passo();
    fermo(c, 10, 3.0, 0.0);
    EXPECT_EQ(c.slope, 0.25);
    c.al.Pulsante("PITCH_ANNULLA");
    c.passo();
    EXPECT_FALSE(c.al.Stato());
    EXPECT_EQ(c.slope, 0.25);
}

TEST(AllineamentoPitch, SamplesAtMostOncePerSecondAndLowPrecisionAsks)
{
    Banco b;
    b.al.Pulsante("PITCH_INIZIA");
    b.passo();
    for (int i = 0; i < 20; ++i)
        b.passo(100); // 2 s in 100 ms steps
    EXPECT_EQ(b.al.Stato()->PWDataPack, 2);
    fermo(b, 28, 0.0, 0.0);
    b.al.Pulsante("PITCH_CONTINUA");
    b.in.HeadingU.In_InclinRMS = 1.5;
    b.passo();
    EXPECT_EQ(b.al.Stato()->Modal, 1000);
    EXPECT_EQ(b.ultima()[0], "Low precision! Proceed?");
    b.in.HeadingU.In_InclinRMS = 0.3;
    b.al.Pulsante("PITCH_CONTINUA");
    b.passo();
    EXPECT_EQ(b.al.Stato()->Modal, 13);
}

} // namespace
} // namespace velkor

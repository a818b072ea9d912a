// labels: sections
// The arithmetic of the controller link: the ideal flow against the usual
// field-calibration formula (l/min per nozzle = l/ha x km/h x spacing / 600),
// the flow-meter window, the real rate, the tank level, the speed value with
// its trend correction and rounding, the tips per body and the flow-meter
// calibration states.
#include "tools/dosaggio_sezioni.h"

#include <gtest/gtest.h>

#include <vector>

namespace velkor {
namespace {

TEST(DosaggioSezioni, IdealFlowIsTheSprayerFormulaScaledByTheOpenShare)
{
    struct Caso {
        int ugelli;
        double spaziatura, litriEttaro, kmh;
        int aperte, totali;
        double atteso;
    };
    // Per nozzle 100 l/ha x 8 km/h x 0.5 m / 600 = 0.6667 l/min.
    const std::vector<Caso> casi = {
        {10, 0.5, 100, 8, 10, 10, 10 * 100 * 8 * 0.5 / 600},
        {10, 0.5, 100, 8, 5, 10, 10 * 100 * 8 * 0.5 / 600 / 2},
        {24, 0.5, 200, 6, 3, 3, 24 * 200 * 6 * 0.5 / 600},
        {10, 0.5, 100, 8, 0, 10, 0.0},
        {10, 0.5, 100, 8, 0, 0, 0.0}, // no sections: no division
        {10, 0.5, 100, 0, 10, 10, 0.0},
    };
    for (const Caso& c : casi)
        EXPECT_NEAR(PortataIdeale(c.ugelli, c.spaziatura, c.litriEttaro, c.kmh, c.aperte, c.totali), c.atteso, 1e-9)
            << c.ugelli << " " << c.aperte << "/" << c.totali;
}

TEST(DosaggioSezioni, RealFlowIsThePulsesOfOneWindow)
{
    FinestraFlusso f;
    // The first window after a start only opens the window.
    AggiornaFlusso(f, 500, 5000, 1000, 650);
    EXPECT_EQ(f.Timer, 5000);
    EXPECT_EQ(f.SumImp, 0);
    EXPECT_EQ(f.PortataReale, 0.0);
    // Within the window the pulses add up and the flow stays.
    AggiornaFlusso(f, 300, 5500, 1000, 650);
    EXPECT_EQ(f.SumImp, 300);
    EXPECT_EQ(f.PortataReale, 0.0);
    // 650 pulses (one litre) over 1.2 s: 50 l/min.
    AggiornaFlusso(f, 350, 6200, 1000, 650);
    EXPECT_DOUBLE_EQ(f.PortataReale, 50.0);
    EXPECT_EQ(f.SumImp, 0);
    EXPECT_EQ(f.Timer, 6200);
    // Without pulses per litre the flow is 0, never a division by zero.
    AggiornaFlusso(f, 650, 7300, 1000, 0);
    EXPECT_EQ(f.PortataReale, 0.0);
}

TEST(DosaggioSezioni, RealRateAndTankLevel)
{
    EXPECT_DOUBLE_EQ(VolumeReale(100, 3.0, 6.0), 50.0);
    EXPECT_DOUBLE_EQ(VolumeReale(100, 7.5, 6.0), 125.0);
    EXPECT_EQ(VolumeReale(100, 3.0, 0.0), 0.0);
    EXPECT_EQ(VolumeReale(100, 3.0, 1e-8), 0.0);

    EXPECT_DOUBLE_EQ(LivelloIdeale(true, 100, 100, 2500), 75.0); // a quarter hectare at 100 l/ha
    EXPECT_EQ(LivelloIdeale(true, 100, 100, 20000), 0.0);        // never below empty
    EXPECT_EQ(LivelloIdeale(false, 100, 100, 2500), 0.0);        // no job
}

TEST(DosaggioSezioni, SpeedValueFollowsTheTrendAndRoundsHalvesToEven)
{
    struct Caso {
        const char* nome;
        AndamentoVelocita prima;
        double kmh, correzione;
        int atteso;
        int acceleration;
    };
    const std::vector<Caso> casi = {
        {"rising, corrected", {0.0, 0}, 8.7, 5, 92, 1},
        {"falling, corrected the other way", {10.0, 1}, 8.7, 5, 82, -1},
        {"a small change keeps the trend", {8.65, -1}, 8.7, 5, 82, -1},
        {"3 km/h rising is not above 3", {2.0, 1}, 3.0, 5, 30, 1},
        {"4 km/h falling is not above 4", {6.0, 1}, 4.0, 5, 40, -1},
        {"no correction set", {0.0, 0}, 8.7, 0, 87, 1},
        {"half-way goes to the even 88", {0.0, 0}, 8.8, 0.5, 88, 1},
        {"half-way goes to the even 90", {0.0, 0}, 8.9, 0.5, 90, 1},
        {"slow, three digits", {0.0, 0}, 0.9, 5, 9, 1},
        {"limited to 999", {0.0, 0}, 150.0, 0, 999, 1},
        {"never negative", {10.0, 1}, 5.0, 80, 0, -1},
    };
    for (const Caso& c : casi) {
        AndamentoVelocita a = c.prima;
        EXPECT_EQ(ValoreVelocita(a, c.kmh, c.correzione), c.atteso) << c.nome;
        EXPECT_EQ(a.Acceleration, c.acceleration) << c.nome;
        EXPECT_EQ(a.OldSpeed, c.kmh) << c.nome;
    }
}

TEST(DosaggioSezioni, TipsPerBody)
{
    EXPECT_EQ(DosTipoNodo(false, 2), 1);
    const std::vector<std::pair<int, int>> casi = {{0, 1}, {1, 2}, {2, 4}, {3, 4}, {9, 4}, {-1, 1}, {-7, 1}};
    for (const auto& [tipo, atteso] : casi)
        EXPECT_EQ(DosTipoNodo(true, tipo), atteso) << tipo;
}

TEST(DosaggioSezioni, FlowMeterCalibrationStates)
{
    struct Caso {
        const char* nome;
        TaraturaFlussometro prima;
        int impulsi, litri;
        TaraturaFlussometro dopo;
        std::optional<std::string> testo;
        std::optional<std::int32_t> impLitro;
        bool terminata;
    };
    const std::vector<Caso> casi = {
        {"counting", {1, 0, 0}, 650, 1, {1, 650, 650}, "650-650-650", std::nullopt, false},
        {"counting without pulses", {1, 100, 100}, 0, 1, {1, 100, 100}, std::nullopt, std::nullopt, false},
        {"half-way total to even", {1, 0, 0}, 177, 2, {1, 177, 88}, "177-177-88", std::nullopt, false},
        {"finish stores pulses per litre", {2, 1000, 500}, 300, 2, {0, 0, 0}, "300-1300-650", 650, true},
        {"finish with nothing counted abandons", {2, 0, 0}, 0, 10, {0, 0, 0}, std::nullopt, std::nullopt, true},
        {"abandon", {3, 500, 50}, 40, 10, {0, 0, 0}, std::nullopt, std::nullopt, true},
        {"restart counts afresh", {4, 500, 50}, 40, 10, {1, 0, 0}, std::nullopt, std::nullopt, false},
        {"no litres set counts as one", {1, 0, 0}, 30, 0, {1, 30, 30}, "30-30-30", std::nullopt, false},
    };
    for (const Caso& c : casi) {
        TaraturaFlussometro t = c.prima;
        const EsitoTaratura e = PassoTaratura(t, c.impulsi, c.litri);
        EXPECT_EQ(t.ForzTaratura, c.dopo.ForzTaratura) << c.nome;
        EXPECT_EQ(t.Somma, c.dopo.Somma) << c.nome;
        EXPECT_EQ(t.Totale, c.dopo.Totale) << c.nome;
        EXPECT_EQ(e.Testo, c.testo) << c.nome;
        EXPECT_EQ(e.NuovoImpLitro, c.impLitro) << c.nome;
        EXPECT_EQ(e.Terminata, c.terminata) << c.nome;
    }
}

} // namespace
} // namespace velkor

// The synthetic job of the map benchmark (bench/mappa_bench.cpp), also
// drawn by the map tests: straight AB passes of 500 m, 1,000 points each,
// 11.8 m apart, driven north and south in turn with a 12-section boom (a
// section now and then switched off for a while), RTK noise of 2 cm, and
// two passes to do. The machine's pass is the first to do (FilaCorr); more
// points are put on it with AvanzaSullaPassata.
#pragma once

#include <cmath>
#include <memory>
#include <random>

#include "core/lavoro.h"

namespace velkor::test {

inline constexpr double kBancoE0 = 500000.0;
inline constexpr double kBancoN0 = 5000000.0;
inline constexpr int kBancoPuntiPassata = 1000;  // 500 m at 0.5 m
inline constexpr double kBancoPasso = 11.8;      // 12 m boom, 0.2 m overlap
inline constexpr const char* kBancoStrisce[] = {"-6.000;6.000", "-6.000;-3.000#-2.000;6.000", "-6.000;4.000",
                                                "-5.000;6.000"};

inline std::unique_ptr<TWork> LavoroBanco(int passate, int puntiPassata = kBancoPuntiPassata)
{
    auto w = std::make_unique<TWork>();
    w->Modalita = 1;
    w->Fase = 2;
    w->Campitor.LargSezStr = "1.00#1.00#1.00#1.00#1.00#1.00";
    w->Campitor.LargMax = 12.0;
    w->ModPtA.Est = kBancoE0;
    w->ModPtA.Nord = kBancoN0;
    w->ModPtB.Est = kBancoE0;
    w->ModPtB.Nord = kBancoN0 + 500;
    std::mt19937 rnd(1);
    std::normal_distribution<double> rumore(0.0, 0.02);
    std::uniform_int_distribution<int> sezione(0, 199);
    const double passo = 500.0 / puntiPassata;
    for (int k = 0; k < passate; ++k) {
        TFile f;
        f.Num = k;
        f.PT1.Est = f.PT2.Est = kBancoE0 + kBancoPasso * k;
        f.PT1.Nord = kBancoN0;
        f.PT2.Nord = kBancoN0 + 500;
        f.Fatta = 1;
        w->LFile.push_back(f);
        const bool nord = k % 2 == 0;
        int tipo = 0;
        for (int i = 0; i < puntiPassata; ++i) {
            if (sezione(rnd) == 0)
                tipo = tipo == 0 ? 1 + sezione(rnd) % 3 : 0;
            TPunti p;
            const double n = passo * (nord ? i : puntiPassata - 1 - i);
            p.Est = kBancoE0 + kBancoPasso * k + rumore(rnd);
            p.Nord = kBancoN0 + n + rumore(rnd);
            p.Dir = (nord ? 0.0 : 200.0) + rumore(rnd) * 20;
            p.Velocita = 9.0;
            p.Fila = k;
            p.LargAttStr = kBancoStrisce[tipo];
            w->LPunti.push_back(p);
        }
    }
    for (int k = passate; k < passate + 2; ++k) {
        TFile f;
        f.Num = k;
        f.PT1.Est = f.PT2.Est = kBancoE0 + kBancoPasso * k;
        f.PT1.Nord = kBancoN0;
        f.PT2.Nord = kBancoN0 + 500;
        w->LFile.push_back(f);
    }
    w->FilaCorr = passate;
    return w;
}

// Point number `i` of the machine's pass (FilaCorr), driven north from the
// pass's start at 0.5 m a point, appended to the track; returns it.
inline TPunti AvanzaSullaPassata(TWork& w, std::size_t i)
{
    const double n = 0.5 * static_cast<double>(i);
    TPunti p;
    p.Est = kBancoE0 + kBancoPasso * w.FilaCorr + 0.01 * std::sin(n);
    p.Nord = kBancoN0 + std::fmod(n, 500.0);
    p.Dir = 0.0;
    p.Velocita = 9.0;
    p.Fila = w.FilaCorr;
    p.LargAttStr = kBancoStrisce[0];
    w.LPunti.push_back(p);
    return p;
}

} // namespace velkor::test

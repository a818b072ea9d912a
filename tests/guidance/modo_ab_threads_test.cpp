// A job started or resumed by itself runs the straight mode's entry routines
// on the window thread while the computation thread steps the same mode.
// labels: guidance ab threads

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/impostazioni.h"
#include "core/program_state.h"
#include "core/valori_derivati.h"
#include "core/view_porta.h"
#include "guidance/crea_sezioni.h"
#include "guidance/modo_ab.h"
#include "platform/clock.h"

namespace velkor {
namespace {

TEST(ModoABThreads, EntryOnTheWindowThreadBesideTheCycle)
{
    platform::FakeClock clock{1'000'000};
    ProgramState programma;
    TViewPorta vista;
    LavoroCorrente lavoro;
    GnssState gnss;
    Impostazioni imp;
    ValoriDerivati derivati;
    SezioniPubblicate sezioni;
    std::atomic<int> suoni{0};

    ContestoAB c;
    c.Lavoro = &lavoro;
    c.Vista = &vista;
    c.Programma = &programma;
    c.Imp = &imp;
    c.Derivati = &derivati;
    c.Gnss = &gnss;
    c.Orologio = &clock;
    c.SezioniLive = &sezioni;
    c.Suona = [&suoni](int) { ++suoni; };
    c.Traduci = [](std::string_view s) { return std::string(s); };
    ModoAB modo(c);

    auto w = std::make_shared<TWork>();
    w->Modalita = 1;
    w->Campitor.LargMax = 6.0;
    lavoro.Sostituisci(w);
    gnss.Scrivi([](GnssRecords& r) {
        TStatoGPS& s = r.Strumento.StatoGPS;
        s.EstLav = s.EstGPSCentro = 100.0;
        s.NordLav = s.NordGPSCentro = 200.0;
        s.Speed = 6.0;
        s.SetMoveStatus(kMoveAvanti);
    });

    std::atomic<bool> fine{false};
    std::thread ciclo([&] {
        do {
            const GnssSnapshot snap = gnss.Snapshot();
            CicloCalcoli cc;
            cc.Adesso = clock.now();
            cc.Gnss = &snap;
            cc.Lavoro = &lavoro;
            modo.Passo(cc);
            clock.advance(50);
        } while (!fine.load());
    });
    for (int i = 0; i < 100; ++i) {
        lavoro.Scrivi()->Fase = 0;
        modo.VKModPtABIniziaAB(false);
        std::this_thread::yield();
    }
    fine = true;
    ciclo.join();
    EXPECT_GT(suoni.load(), 0);
}

} // namespace
} // namespace velkor

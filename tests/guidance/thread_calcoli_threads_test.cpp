// The computation thread running for real: heartbeat, a watchdog-style stop
// and start, and command codes written by another thread while it cycles.
// labels: positioning geometry threads

#include "guidance/thread_calcoli.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace velkor {
namespace {

using namespace std::chrono_literals;

struct Conta final : EsecutoreComandi {
    std::atomic<int> somma{0};
    std::atomic<int> numero{0};
    void Esegui(InsiemeBottoni, std::int32_t codice, const CicloCalcoli&) override
    {
        somma += codice;
        ++numero;
    }
};

// Waits (bounded) until `cond` holds.
template <class F>
bool attendi(F cond, std::chrono::milliseconds limite = 5000ms)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > fine)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct Banco {
    ProgramState programma;
    TViewPorta vista;
    LavoroCorrente lavoro;
    GnssState gnss;
    Conta comandi;
    RegistroModalita modi;
    TCalcoli calcoli{TCalcoli::Dipendenze{platform::systemClock(), programma, vista, lavoro, gnss, &comandi, &modi, {}}};
};

TEST(TCalcoliThread, HeartbeatStopAndStartLikeTheWatchdog)
{
    Banco b;
    b.calcoli.Inizia();
    ASSERT_TRUE(attendi([&] { return b.calcoli.UltimoBattito() != 0; }));
    ASSERT_TRUE(ThreadCalcoliFerma(b.calcoli));
    EXPECT_FALSE(b.calcoli.InEsecuzione());
    const auto fermo = b.calcoli.UltimoBattito();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(b.calcoli.UltimoBattito(), fermo); // no beat once stopped

    ASSERT_TRUE(ThreadCalcoliInizia(b.calcoli));
    EXPECT_TRUE(b.calcoli.InEsecuzione());
    EXPECT_TRUE(attendi([&] { return b.calcoli.UltimoBattito() != fermo; }));
    // Restarting a running thread stops the old one first.
    ASSERT_TRUE(ThreadCalcoliInizia(b.calcoli));
    EXPECT_TRUE(b.calcoli.InEsecuzione());
}

TEST(TCalcoliThread, StopsWhenTheProgramCloses)
{
    Banco b;
    b.calcoli.Inizia();
    ASSERT_TRUE(attendi([&] { return b.calcoli.UltimoBattito() != 0; }));
    b.programma.AppStatus.store(3);
    EXPECT_TRUE(attendi([&] { return !b.calcoli.InEsecuzione(); }));
    EXPECT_TRUE(b.calcoli.AttendiArresto(1000ms));
}

TEST(TCalcoliThread, EveryCodeTheWindowThreadWritesIsRun)
{
    Banco b;
    b.calcoli.Inizia();
    // The window thread writes the next touch as soon as the previous one
    // was taken: none may be lost, even the same code twice in a row.
    int attesa = 0;
    constexpr int kTocchi = 100;
    for (int i = 0; i < kTocchi; ++i) {
        ASSERT_TRUE(attendi([&] { return b.vista.Buttons.LastPressed.load() == 0; }));
        b.vista.Buttons.LastPressed.store(i % 3 == 0 ? 5 : 5 + i);
        attesa += i % 3 == 0 ? 5 : 5 + i;
    }
    EXPECT_TRUE(attendi([&] { return b.comandi.numero.load() == kTocchi; }));
    EXPECT_EQ(b.comandi.somma.load(), attesa);
    EXPECT_TRUE(ThreadCalcoliFerma(b.calcoli));
}

} // namespace
} // namespace velkor

// labels: industry40 threads
// The sensor lists under the threads that use them: two profile threads
// update their boards while the drawing and the computation read. Readers
// keep a whole, consistent snapshot; no writer's update is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/attrezzo.h"
#include "devices/industria40.h"

namespace velkor {
namespace {

TEST(Industria40Thread, ProfilesUpdateTheirBoardsWhileOthersRead)
{
    TAttrezzo attrezzo;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Industria40Dev[0].FlussoSuLitri[0] = 1;
    t->Industria40Dev[1].Cmd1 = "02";
    t->Industria40Dev[1].TensioneSuVolt[0] = 1;
    std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
    tutti.push_back(std::move(t));
    attrezzo.Sostituisci(std::move(tutti), 0);
    TIndustria40::Dipendenze d;
    d.Attrezzo = &attrezzo;
    d.Agganciato = [] { return true; };
    TIndustria40 ind(std::move(d));
    ind.OttieniPorte1();
    ind.OttieniPorte2();
    const std::string p1 = ind.Porta(1), p3 = ind.Porta(3);
    ind.NewSensore(TipoSensore::Flussometro, p1, "f", 0, "");
    ind.NewSensore(TipoSensore::Voltaggio, p3, "v", 1, "");

    constexpr int kLetture = 300;
    std::atomic<bool> fine{false};
    std::atomic<int> incoerenti{0};
    std::jthread lettore([&] {
        while (!fine.load()) {
            const auto l = ind.Sensori();
            // One snapshot: the value text and its scaled value agree.
            const SensoreIndustria40& v = l->Voltaggio.at(1);
            if (!v.Valore.empty() && std::to_string(static_cast<int>(v.Volt)) != v.Valore)
                ++incoerenti;
            if (l->Flussometro.Litri < 0.0)
                ++incoerenti;
            (void)ind.SezioneOK(1);
            (void)ind.Flussometro();
        }
    });
    std::jthread attrezzoThread([&] {
        for (int i = 1; i <= kLetture; ++i)
            ind.SetParametri("f=" + std::to_string(i), p1);
    });
    std::jthread trattoreThread([&] {
        for (int i = 1; i <= kLetture; ++i)
            ind.SetParametri("v=" + std::to_string(i), p3);
    });
    attrezzoThread.join();
    trattoreThread.join();
    fine = true;
    lettore.join();
    EXPECT_EQ(incoerenti.load(), 0);
    EXPECT_DOUBLE_EQ(ind.Flussometro().Litri, kLetture);
    EXPECT_EQ(ind.Sensori()->Voltaggio.at(1).Valore, std::to_string(kLetture));
}

} // namespace
} // namespace velkor

// labels: tilt serial threads
//
// The implement inclinometer's thread against devices on pseudo-terminals:
// a VG50 bus answering its requests (primary, and the secondary only with
// the second antenna), an integer text device streaming, the speed chosen
// by the device, the use flags, the reversed axis, the geometry's sources,
// and a stop while the thread waits behind another user of its port.
#include "positioning/inclinometro_gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/attrezzo.h"
#include "core/impostazioni.h"
#include "peers/inclinometri_peer.h"
#include "peers/pty_peer.h"
#include "positioning/porte_usate.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;
using namespace testpeers;

class Inclinometro : public ::testing::Test {
protected:
    void SetUp() override
    {
        env_ = std::make_unique<DeviceIoEnv>(imp_, std::filesystem::temp_directory_path());
        pool_ = std::make_unique<TPorteUsate>(*env_, platform::PortResolver({{{"COM4", pty_.slavePath()}}, {}}));
        gest_ = std::make_unique<TGestioneInclinazione>(*pool_);
        auto t = std::make_unique<TDatiAttrezzo>();
        t->InclinometroDev.Porta = "COM4";
        t->InclinometroDev.BaudRate = {19200, 57600};
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        tutti.push_back(std::move(t));
        attrezzo_.Sostituisci(std::move(tutti), 0);
    }
    void TearDown() override { gen_.reset(); }

    void crea(ModelliInclinometro m)
    {
        TInclinometroGen::Dipendenze d;
        d.Porte = pool_.get();
        d.GestIncl = gest_.get();
        d.Attrezzo = &attrezzo_;
        d.Modelli = [m] { return m; };
        d.DoppioGPSAttivo = [this] { return doppio_.load(); };
        d.Periodo = 20ms;
        gen_ = std::make_unique<TInclinometroGen>(std::move(d));
    }
    void modifica(const std::function<void(TInclinometroDev&)>& f)
    {
        attrezzo_.ModificaCorrente([&](TDatiAttrezzo& t) { f(t.InclinometroDev); });
    }
    // Waits for two more whole cycles, so the readings are of now.
    bool dueCicli()
    {
        const std::uint64_t da = gen_->Cicli();
        return attendi([&] { return gen_->Cicli() >= da + 2; });
    }

    PtyPair pty_;
    Impostazioni imp_;
    std::unique_ptr<DeviceIoEnv> env_;
    std::unique_ptr<TPorteUsate> pool_;
    std::unique_ptr<TGestioneInclinazione> gest_;
    TAttrezzo attrezzo_;
    std::atomic<bool> doppio_{false};
    std::unique_ptr<TInclinometroGen> gen_;
};

TEST_F(Inclinometro, VG50PrimaryAndTheSecondaryOnlyWithTheSecondAntenna)
{
    BusVG50 bus(pty_);
    bus.Imposta(0, 3.5, -2.25);
    bus.Imposta(1, -4.0, 6.5);
    modifica([](TInclinometroDev& d) {
        d.ChrBollaDX = "0";
        d.ChrBollaDY = "0";
        d.UsaBollaDX = d.UsaBollaDY = true;
        d.BollaDblDX = 1.0;
        d.InvBollaDY = true;
        d.UsaBolla2DX = d.UsaBolla2DY = true;
        d.ChrBolla2DX = d.ChrBolla2DY = "1";
        d.BollaDbl2DY = 0.5;
    });
    crea({.VG50 = true});
    gen_->AttivaThread();
    ASSERT_TRUE(gen_->ThreadAttivo());
    EXPECT_EQ(gen_->NumeroBaudRate(), 0);
    EXPECT_EQ(pool_->Slot("COM4")->Velocita, 19200);

    ASSERT_TRUE(attendi([&] { return gen_->Letture().InclinOKDX; }));
    ASSERT_TRUE(dueCicli());
    LettureInclinometro l = gen_->Letture();
    EXPECT_NEAR(l.InclDblDX, 3.5, 1e-9);
    EXPECT_NEAR(l.GradiDX, 2.5, 1e-9);
    EXPECT_TRUE(l.InclinOKDY);
    EXPECT_NEAR(l.GradiDY, 2.25, 1e-9) << "the reversed axis is negated";
    EXPECT_FALSE(gen_->DoppioInclinometro());
    EXPECT_FALSE(l.Inclin2OKDX) << "no secondary without the second antenna";
    // Every request went to address 0 (its X and Y share it).
    const Bytes inviati = bus.Ricevuti();
    const Bytes lettura1 = FrameLetturaVG50(1);
    EXPECT_EQ(std::search(inviati.begin(), inviati.end(), lettura1.begin(), lettura1.end()), inviati.end());

    FonteInclinazione uno, due;
    gen_->FontiGeometria(uno, due);
    EXPECT_TRUE(uno.Attiva);
    EXPECT_TRUE(uno.X.Usa && uno.X.Ok);
    EXPECT_NEAR(uno.X.Gradi, 2.5, 1e-9);
    EXPECT_FALSE(due.Attiva);

    doppio_ = true;
    ASSERT_TRUE(attendi([&] { return gen_->Letture().Inclin2OKDY; }));
    ASSERT_TRUE(dueCicli());
    l = gen_->Letture();
    EXPECT_TRUE(gen_->InclinSecondarioAttivo());
    EXPECT_NEAR(l.Gradi2DX, -4.0, 1e-9);
    EXPECT_NEAR(l.Gradi2DY, 6.0, 1e-9);
    gen_->FontiGeometria(uno, due);
    EXPECT_TRUE(due.Attiva);
    EXPECT_NEAR(due.Y.Gradi, 6.0, 1e-9);

    // A restart (a page changed a setting) reads again on the reopened port.
    gen_->DisattThread();
    bus.Imposta(0, 4.5, -2.25);
    const int richieste = bus.Richieste();
    gen_->AttivaThread();
    ASSERT_TRUE(attendi([&] { return gen_->Letture().InclDblDX == 4.5; })) << bus.Richieste() - richieste;

    gen_->DisattThread();
    EXPECT_FALSE(gen_->ThreadAttivo());
    EXPECT_EQ(pool_->IndicePorta("COM4"), -1) << "the port is closed after the join";
    gen_->FontiGeometria(uno, due);
    EXPECT_FALSE(uno.Attiva);
}

TEST_F(Inclinometro, TheSpeedAndTheStartDependOnTheDevice)
{
    struct Caso {
        ModelliInclinometro m;
        bool attivo;
        int indice;
    };
    for (const Caso c : {Caso{{.VG50 = true}, true, 0}, Caso{{.RS485 = true}, true, 0},
                         Caso{{.B2020 = true}, true, 1}, Caso{{.A2020 = true}, true, 1},
                         Caso{{.A2019 = true}, true, 1}, Caso{{}, false, 0}}) {
        crea(c.m);
        gen_->AttivaThread();
        EXPECT_EQ(gen_->ThreadAttivo(), c.attivo);
        EXPECT_EQ(gen_->NumeroBaudRate(), c.indice);
        if (c.attivo)
            EXPECT_EQ(pool_->Slot("COM4")->Velocita, c.indice == 1 ? 57600 : 19200);
        else
            EXPECT_EQ(pool_->IndicePorta("COM4"), -1);
        EXPECT_EQ(gen_->DoppioInclinometro(), false);
        gen_->DisattThread();
        EXPECT_EQ(pool_->IndicePorta("COM4"), -1);
    }
}

TEST_F(Inclinometro, UseFlagsOffReadNothingAndKeepTheLastDegrees)
{
    // "2019 A USB": X after "f", Y after "e".
    std::atomic<int> x{26000};
    std::jthread dispositivo([&](std::stop_token st) {
        while (!st.stop_requested()) {
            pty_.send("e24000Ef" + std::to_string(x.load()) + "F\r\n");
            std::this_thread::sleep_for(10ms);
        }
    });
    modifica([](TInclinometroDev& d) { d.UsaBollaDX = d.UsaBollaDY = true; });
    crea({.A2019 = true});
    gen_->AttivaThread();
    ASSERT_TRUE(attendi([&] { return gen_->Letture().InclinOKDX; }));
    ASSERT_TRUE(dueCicli());
    LettureInclinometro l = gen_->Letture();
    EXPECT_EQ(l.InclinazioneDX, 26000);
    EXPECT_NEAR(l.GradiDX, 3.6, 1e-9);
    EXPECT_NEAR(l.GradiDY, -3.6, 1e-9);

    modifica([](TInclinometroDev& d) { d.UsaBollaDX = d.UsaBollaDY = false; });
    ASSERT_TRUE(dueCicli());
    x = 30000;
    ASSERT_TRUE(dueCicli());
    l = gen_->Letture();
    EXPECT_EQ(l.InclinazioneDX, 26000);
    EXPECT_NEAR(l.GradiDX, 3.6, 1e-9);
    EXPECT_FALSE(gen_->InclinPrincipaleAttivo());
    gen_->DisattThread();
}

TEST_F(Inclinometro, AStopWhileWaitingForTheTurnEndsAndGivesTheTurnBack)
{
    pool_->ApriPorta("COM4", 19200);
    modifica([](TInclinometroDev& d) { d.UsaBollaDX = true; });
    crea({.VG50 = true});
    {
        TurnGuard autosterzo(*pool_, "COM4", 21);
        ASSERT_TRUE(autosterzo);
        gen_->AttivaThread();
        ASSERT_TRUE(attendi([&] { return pool_->Slot("COM4")->Processi == "21,11,"; }));
        gen_->DisattThread(); // joined while it waits
        EXPECT_FALSE(gen_->ThreadAttivo());
        const auto slot = pool_->Slot("COM4");
        ASSERT_TRUE(slot.has_value());
        EXPECT_EQ(slot->Processi, "21,");
        EXPECT_EQ(slot->Utilizzo, 1);
    }
    EXPECT_EQ(pool_->Slot("COM4")->Processi, "");
    // The program's exit: asked, then waited for.
    gen_->AttivaThread();
    gen_->SegnalaArresto();
    EXPECT_TRUE(gen_->AttendiArresto(std::chrono::steady_clock::now() + 5s));
    EXPECT_EQ(pool_->Slot("COM4")->Utilizzo, 1);
    pool_->ChiudiPorta("COM4");
}

} // namespace
} // namespace velkor

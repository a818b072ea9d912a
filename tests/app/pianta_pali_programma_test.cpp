// labels: piledriver planter network
// The pile driver on the program's real start-up (edition F, in process):
// a planter whose LAN board is an HTTP peer behind [LanBoards] is
// recognised from the tool's devices, started with the device threads,
// polled and commanded; the map code 5201 through the command table toggles
// its centring; the geometry sees its thread; the exit leaves every output
// at rest on the wire.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/pianta_pali_wiring.h"
#include "app/servizi_programma.h"
#include "app/support/servizi_in_prova.h"
#include "core/attrezzo.h"
#include "core/ini_file.h"
#include "core/servizi_dispositivi.h"
#include "peers/pianta_pali_peer.h"
#include "piledriver/pianta_pali.h"
#include "positioning/geometria_macchina.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;

bool attendi(const std::function<bool()>& f, std::chrono::milliseconds limite = 5000ms)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fine) {
        if (f())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return f();
}

std::vector<std::unique_ptr<TDatiAttrezzo>> piantapali()
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Zantrel Pali";
    t->DevAttrezzatura[0] = "Zantrel Pali";
    t->PiantaPaliDev.Indirizzo1 = "192.168.1.201";
    tutti.push_back(std::move(t));
    return tutti;
}

TEST(PiantaPaliProgramma, StartUpPollsCommandsTogglesAndExitsAtRest)
{
    testpeers::SchedaLanPeer scheda;
    auto prova = std::make_unique<test::ServiziInProva>(
        "piantapali", 6, "[LanBoards]\r\n192.168.1.201=" + scheda.address() + "\r\n", piantapali(),
        test::OpzioniProva{.Lettera = 'F', .Passi = {}});
    ServiziProgramma& s = prova->S;

    // Made at its place, published in the device set, started.
    ASSERT_TRUE(s.PiantaPali);
    const auto insieme = serviziDispositivi();
    ASSERT_TRUE(insieme);
    EXPECT_EQ(insieme->PiantaPaliGen.get(), s.PiantaPali.get());
    ASSERT_TRUE(attendi([&] { return s.PiantaPali->ThreadAttivo(); }));
    EXPECT_TRUE(s.PiantaPali->Stato().Cfg.Ha(ConfigPali::Zantrel));
    EXPECT_FALSE(s.PiantaPali->ModPiantaViti());
    EXPECT_TRUE(ContestoGeometriaProgramma(*prova->App, s).PiantaPaliThreadAttivo);
    // Its channel map was written beside the tools.
    IniFile mappa;
    ASSERT_TRUE(mappa.load(prova->App->Programma.DirDrv / "PIANTAPALI.INF"));
    EXPECT_EQ(mappa.readString("ZANTREL PALI", "BtnPosAuto", ""), "5");

    // Polled and commanded through the LAN redirect.
    ASSERT_TRUE(attendi([&] { return scheda.Letture() > 2 && !scheda.Comandi().empty(); }));
    EXPECT_TRUE(testpeers::TuttiNeutri(scheda.Comandi().back())) << scheda.Comandi().back();

    // 5201 through the real command table: the centring is on, which the
    // board's idle channels show ("1").
    ASSERT_TRUE(s.Tabella);
    CicloCalcoli ciclo;
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 5201, ciclo);
    EXPECT_TRUE(s.PiantaPali->Automatico(GruppoAuto::Pos));
    EXPECT_TRUE(attendi([&] {
        const auto c = testpeers::DecodificaTutti(scheda.Comandi().back());
        return c && c->size() == 4 && (*c)[0] == testpeers::CanalePeer{1, 1};
    }));
    // A jog held on the board drives its channel.
    scheda.Pulsante(1, true);
    EXPECT_TRUE(attendi([&] {
        const auto c = testpeers::DecodificaTutti(scheda.Comandi().back());
        return c && c->size() == 4 && (*c)[0] == testpeers::CanalePeer{600, 30};
    }));

    // The exit: stopped and joined within the deadline, the last command
    // puts every output at rest.
    EXPECT_TRUE(prova->Termina());
    ASSERT_FALSE(scheda.Comandi().empty());
    EXPECT_TRUE(testpeers::TuttiNeutri(scheda.Comandi().back())) << scheda.Comandi().back();
}

} // namespace
} // namespace velkor

// labels: piledriver planter network excavator
// The pile driver on the program's real start-up (edition F, in process):
// a planter whose LAN board is an HTTP peer behind [LanBoards] is
// recognised from the tool's devices, started with the device threads,
// polled and commanded; the map code 5201 through the command table toggles
// its centring; the geometry sees its thread; the exit leaves every output
// at rest on the wire.
// An excavator with the two indicator boards on a pseudo-terminal: the
// boards show the target pile and are switched off at the exit and at a
// restart; the excavator bar shows while the cabin cannot be known, its
// codes 4101..4104 act through the command table, and its buttons stop
// answering once the bar goes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/dispositivi_wiring.h"
#include "app/escavatore_wiring.h"
#include "app/finestre_attrezzo_wiring.h"
#include "app/pianta_pali_wiring.h"
#include "app/servizi_programma.h"
#include "app/support/servizi_in_prova.h"
#include "core/attrezzo.h"
#include "core/ini_file.h"
#include "core/funzioni_grafiche.h"
#include "core/servizi_dispositivi.h"
#include "core/view_porta.h"
#include "peers/attesa.h"
#include "peers/pty_peer.h"
#include "peers/pianta_pali_peer.h"
#include "piledriver/escavatore.h"
#include "piledriver/indicatori_pianta_pali.h"
#include "piledriver/pianta_pali.h"
#include "positioning/porte_usate.h"
#include "positioning/trasporto_dispositivi.h"
#include "positioning/geometria_macchina.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;

using testpeers::attendi;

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

// The indicator boards' end of the line: every CR LF line they receive.
class RigheSuPty {
public:
    explicit RigheSuPty(const testpeers::PtyPair& pty)
        : pty_(pty), t_([this](std::stop_token st) { leggi(st); })
    {
    }
    std::vector<std::string> righe(std::string_view prefisso) const
    {
        std::lock_guard l(m_);
        std::vector<std::string> v;
        for (const std::string& r : righe_)
            if (r.starts_with(prefisso))
                v.push_back(r);
        return v;
    }

private:
    void leggi(std::stop_token st)
    {
        std::string buf;
        while (!st.stop_requested()) {
            pollfd p{pty_.master(), POLLIN, 0};
            ::poll(&p, 1, 5);
            char tmp[256];
            const ssize_t n = ::read(pty_.master(), tmp, sizeof tmp);
            if (n <= 0)
                continue;
            buf.append(tmp, static_cast<std::size_t>(n));
            for (std::size_t i; (i = buf.find("\r\n")) != std::string::npos;) {
                std::lock_guard l(m_);
                righe_.push_back(buf.substr(0, i));
                buf.erase(0, i + 2);
            }
        }
    }
    const testpeers::PtyPair& pty_;
    mutable std::mutex m_;
    std::vector<std::string> righe_;
    std::jthread t_;
};

TEST(PiantaPaliProgramma, ExcavatorBoardsAndBarOnTheStartUp)
{
    testpeers::PtyPair pty;
    RigheSuPty schede(pty);
    const auto righeCentramento = [](const RigheSuPty& p) { return p.righe("111"); };
    std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Escavatore Martello";
    t->DevAttrezzatura[0] = "Scheda Centramento";
    t->DevAttrezzatura[1] = "Scheda 050 - 237";
    t->PiantaPaliDeviceDev.Porta = "COM2";
    tutti.push_back(std::move(t));
    auto prova = std::make_unique<test::ServiziInProva>("escavatore", 6,
                                                        "[SerialPorts]\r\nCOM2=" + pty.slavePath() + "\r\n",
                                                        std::move(tutti), test::OpzioniProva{.Lettera = 'F', .Passi = {}});
    ServiziProgramma& s = prova->S;
    TApp& a = *prova->App;

    // The boards: made, started with the threads, on their port; the target
    // pile where the work point stands shows "L" after the first clear.
    ASSERT_TRUE(s.PiantaPaliDevice);
    ASSERT_TRUE(attendi([&] { return s.PiantaPaliDevice->ThreadAttivo(); }));
    EXPECT_TRUE(s.Famiglie.Attiva(FamigliaDispositivi::DispositiviPP));
    const StatoIndicatori st = s.PiantaPaliDevice->Stato();
    EXPECT_TRUE(st.ModSchedaCentramento);
    EXPECT_TRUE(st.ModScheda050237);
    const GnssSnapshot g = a.Strumento->Snapshot();
    a.Programma.Bersaglio_ABPPali.set(BersaglioPalo{.Numero = 1, .X = g.StatoGPS.EstLav, .Y = g.StatoGPS.NordLav,
                                                    .Valido = true, .Prova = true});
    ASSERT_TRUE(attendi([&] {
        const auto v = righeCentramento(schede);
        return v.size() >= 2 && v[0] == "111Z" && v[1] == "111L";
    }));
    // Five metres off: a clear, then the letters of a target outside the
    // circle on both axes.
    a.Programma.Bersaglio_ABPPali.set(BersaglioPalo{.Numero = 1, .X = g.StatoGPS.EstLav + 5.0,
                                                    .Y = g.StatoGPS.NordLav + 5.0, .Valido = true, .Prova = true});
    ASSERT_TRUE(attendi([&] { return righeCentramento(schede).size() >= 4; }));
    {
        const auto v = righeCentramento(schede);
        EXPECT_EQ(v[2], "111Z");
        ASSERT_EQ(v[3].size(), 5u);
        EXPECT_NE(std::string("HN").find(v[3][3]), std::string::npos) << v[3];
        EXPECT_NE(std::string("QP").find(v[3][4]), std::string::npos) << v[3];
    }
    // The tool window's restart stops the boards (switched off) and starts
    // them again.
    RiavviaDispositiviProgramma(a, s, true, false);
    EXPECT_FALSE(s.PiantaPaliDevice->ThreadAttivo());
    ASSERT_TRUE(attendi([&] { return righeCentramento(schede).size() >= 5; }));
    EXPECT_EQ(righeCentramento(schede).back(), "111Z");
    RiavviaDispositiviProgramma(a, s, false, true);
    EXPECT_TRUE(s.PiantaPaliDevice->ThreadAttivo());

    // The excavator: the hammer kind carries its receiver on the arm; with
    // no second antenna the cabin cannot be known, so the bar shows.
    ASSERT_TRUE(s.EscavatoreMcn);
    EXPECT_TRUE(s.EscavatoreMcn->ModMartello());
    EXPECT_TRUE(EscavatoreAbilitatoProgramma(s));
    EXPECT_TRUE(EscavatoreSenzaCabinaProgramma(s));
    EXPECT_TRUE(ContestoGeometriaProgramma(a, s).Escavatore.Attivo);
    EXPECT_TRUE(DispositiviAttiviProgramma(s).EscavatoreSenzaCabina);
    TViewPorta& vp = *a.ViewPorta;
    VKAbilitaBarraSottostante(vp, DispositiviAttiviProgramma(s));
    test::DisegnoInProva disegno(*prova);
    vp.FormVirtual = kPaginaMappa;
    const auto bottone = [&](std::int32_t codice) -> std::optional<TVKBtn> {
        for (const TVKBtn& b : vp.BtnsGraf.Copia())
            if (b.Code == codice)
                return b;
        return std::nullopt;
    };
    // The target where the work point stands: the distance panel shows its
    // texts as button 5101; five metres off (beyond the spacing) it goes.
    a.Programma.Bersaglio_ABPPali.set(BersaglioPalo{.Numero = 1, .X = g.StatoGPS.EstLav, .Y = g.StatoGPS.NordLav,
                                                    .Valido = true, .Prova = true});
    ASSERT_TRUE(disegno.Frame());
    ASSERT_TRUE(bottone(5101));
    EXPECT_EQ(bottone(5101)->Status, kBtnNormale);
    a.Programma.Bersaglio_ABPPali.set(BersaglioPalo{.Numero = 1, .X = g.StatoGPS.EstLav + 5.0,
                                                    .Y = g.StatoGPS.NordLav + 5.0, .Valido = true, .Prova = true});
    ASSERT_TRUE(disegno.Frame());
    EXPECT_EQ(bottone(5101)->Status, kBtnNascosto);
    for (std::int32_t c : {4101, 4102, 4103, 4104})
        ASSERT_TRUE(bottone(c)) << c;
    EXPECT_EQ(bottone(4102)->Status, kBtnNormale);
    EXPECT_EQ(bottone(4104)->Status, kBtnNascosto); // not calibrated yet
    // A touch on the calibration reaches the command table's code.
    const TRect a4102 = bottone(4102)->Area;
    vp.BtnsGraf.LastPressed.store(0);
    vp.BtnsGraf.ClickButtonByArea((a4102.Left + a4102.Right) / 2, (a4102.Top + a4102.Bottom) / 2, true);
    EXPECT_EQ(vp.BtnsGraf.LastPressed.load(), 4102);

    // The codes through the real command table.
    ASSERT_TRUE(s.Tabella);
    CicloCalcoli ciclo;
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 4102, ciclo);
    for (int i = 0; i < 3; ++i)
        s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 4104, ciclo);
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 4103, ciclo);
    {
        const auto tool = a.Attrezzo->Corrente();
        EXPECT_TRUE(tool->EscavatoreSet.FattaCalibBasePiombo);
        EXPECT_DOUBLE_EQ(tool->EscavatoreSet.DislCalibBasePiombo, 0.02);
    }
    ASSERT_TRUE(disegno.Frame());
    EXPECT_EQ(bottone(4104)->Status, kBtnNormale);
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 4101, ciclo);
    EXPECT_TRUE(s.EscavatoreMcn->PiantaAttiva());
    ASSERT_TRUE(disegno.Frame());
    EXPECT_EQ(bottone(4102)->Status, kBtnNascosto);

    // Another implement: no excavator, no bar; its buttons no longer answer.
    a.Attrezzo->ModificaCorrente([](TDatiAttrezzo& d) { d.Attrezzatura = "Zantrel Pali"; });
    AbilitazioneEscavatoreProgramma(a, s);
    EXPECT_FALSE(EscavatoreAbilitatoProgramma(s));
    ASSERT_TRUE(disegno.Frame());
    for (std::int32_t c : {4101, 4102, 4103, 4104}) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(bottone(c));
        EXPECT_EQ(bottone(c)->Status, kBtnNascosto);
    }
    const TRect a4101 = bottone(4101)->Area;
    vp.BtnsGraf.LastPressed.store(0);
    vp.BtnsGraf.ClickButtonByArea((a4101.Left + a4101.Right) / 2, (a4101.Top + a4101.Bottom) / 2, true);
    EXPECT_EQ(vp.BtnsGraf.LastPressed.load(), 0);

    // The exit: the boards switched off, the port released.
    const std::size_t prima = righeCentramento(schede).size();
    EXPECT_TRUE(prova->Termina());
    ASSERT_TRUE(attendi([&] { return righeCentramento(schede).size() > prima; }));
    EXPECT_EQ(righeCentramento(schede).back(), "111Z");
    EXPECT_FALSE(PorteUsate().Slot("COM2").has_value());
}

} // namespace
} // namespace velkor

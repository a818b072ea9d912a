// labels: wiring mend
//
// Hooks the units leave for the program to set, on the real start-up in
// process: each is set, and where it shows on the map or a page, its effect.
//  - the pause trace of the computation thread marks the map;
//  - the local time of the proposed job names (automatic start, new job);
//  - the free-passes guidance switch shows on its bar cell;
//  - the tilt cells of the information column follow the tilt sources (the
//    receiver's inertial line read by the program's parser here);
//  - the NTRIP client's state on the GNSS information page;
//  - the headland curves of the AB-in-contour mode reach work point to
//    vehicle centre plus antenna to steering axle;
//  - the Bluetooth LE bridge takes the port names the receiver ports page
//    reads;
//  - a family-3 receiver's port opens with its satellite sentences off
//    (the lines of BloccaInfoSpecialiFV, sent once by the opening's set-up);
//  - the disengage messages come through the translation table.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/guida_automatica_wiring.h"
#include "app/pulsanti_wiring.h"
#include "app/support/servizi_in_prova.h"
#include "app/testi_programma.h"
#include "core/canali.h"
#include "core/gnss_state.h"
#include "core/lavoro.h"
#include "core/program_state.h"
#include "core/traduzioni.h"
#include "core/view_porta.h"
#include "display/celle_info.h"
#include "display/pagina_gps.h"
#include "display/pulsanti.h"
#include "guidance/modo_dritto_cont.h"
#include "peers/pty_peer.h"
#include "tools/fin_campitor.h"

namespace velkor {
namespace {

std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzo()
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->LargMax = 6.0;
    t->GPSPort_1 = "COM1";
    t->GPSDistAsseSterzo = 2.5;
    v.push_back(std::move(t));
    return v;
}

TEST(CollegamentiProgramma, ThePauseTraceMarksTheMap)
{
    test::ServiziInProva prova("coll_pausa", 1, "", attrezzo());
    HooksCalcoli h;
    CollegaCalcoli(h, *prova.App, prova.S);
    ASSERT_TRUE(h.TracciaPausa);
    h.TracciaPausa(10.0, 20.0, 50.0);
    int tracce = 0;
    prova.App->ViewPorta->VKElGr.Leggi([&tracce](const auto& l) {
        for (const auto& o : l.LOgg)
            if (o.Tipo == "_PAUSETRACE" && o.X1 == 10.0 && o.Y1 == 20.0 && o.Dir1 == 50.0)
                ++tracce;
    });
    EXPECT_EQ(tracce, 1);
}

TEST(CollegamentiProgramma, TheProposedNamesTakeTheProgramsLocalTime)
{
    test::ServiziInProva prova("coll_ora", 1, "", attrezzo());
    ASSERT_TRUE(prova.Hooks.OraLocale);
    ASSERT_TRUE(prova.S.NewJob);
    ASSERT_TRUE(prova.S.NewJob->OraLocale);
    EXPECT_GT(prova.S.NewJob->OraLocale(), 1'000'000'000);
}

TEST(CollegamentiProgramma, TheFreePassSwitchShowsOnItsCell)
{
    test::ServiziInProva prova("coll_libere", 4, "", attrezzo());
    TApp& app = *prova.App;
    auto w = std::make_shared<TWork>();
    w->Modalita = 4;
    app.Lavoro.Sostituisci(w);
    auto immagine = [&app] {
        for (const CellaBarra& c : CelleBarra(StatoBarraDa(app)))
            if (c.Codice == 204)
                return c.Immagine;
        return -1;
    };
    for (const bool spenta : {true, false}) {
        app.Programma.DisabledTrackM3.store(spenta);
        EXPECT_EQ(StatoBarraDa(app).DisabledTrackM3, spenta);
        EXPECT_EQ(immagine(), spenta ? 16 : 17);
    }
}

TEST(CollegamentiProgramma, TheTiltCellsFollowTheTiltSources)
{
    test::ServiziInProva prova("coll_incl", 1, "", attrezzo());
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;
    DatiInfo prima;
    InclinazioniInfoDa(app, s, prima);
    EXPECT_FALSE(prima.Trattore.Sorgente);

    ASSERT_TRUE(s.Parser);
    s.Parser->ElaboraRiga(*app.ZRCommConf->Canale(1), "$&IMU,18.0,-9.0");
    DatiInfo d;
    InclinazioniInfoDa(app, s, d);
    EXPECT_TRUE(d.Trattore.Sorgente);
    EXPECT_FALSE(d.Attrezzo.Sorgente);
    EXPECT_EQ(d.Trattore.StatoX, 1);
    EXPECT_EQ(d.Trattore.StatoY, 1);
    EXPECT_DOUBLE_EQ(d.Trattore.Y, 0.2 * 0.9);
    EXPECT_DOUBLE_EQ(d.Trattore.X, -0.1 * 0.9);
    const auto celle = CelleInfo(d);
    EXPECT_TRUE(std::any_of(celle.begin(), celle.end(), [](const CellaInfo& c) {
        return c.Testo1.starts_with("X/Y: ") || c.Testo2.starts_with("X/Y: ");
    }));
}

TEST(CollegamentiProgramma, TheGnssPageShowsTheNtripClientsState)
{
    test::ServiziInProva prova("coll_ntrip", 1, "", attrezzo());
    ASSERT_TRUE(prova.S.ClientNtrip.Inoltro.Stato());
    const DatiPaginaGPS d = DatiPaginaGPSDa(*prova.App, prova.S, platform::systemClock().now());
    ASSERT_FALSE(d.Ntrip.empty());
    EXPECT_EQ(d.Ntrip.front().rfind("NTRIP: ", 0), 0u) << d.Ntrip.front();
    const auto righe = RigheGPSInfo(d);
    EXPECT_NE(std::find(righe.begin(), righe.end(), d.Ntrip.front()), righe.end());

    // The words of each state, and an error on its own line.
    StatoNtrip st;
    st.Fase = FaseNtrip::Flusso;
    st.ByteRicevuti = 1234;
    st.Connessioni = 2;
    EXPECT_EQ(RigheNtrip(st), std::vector<std::string>{"NTRIP: corrections arriving, 1234 bytes, 2 connections"});
    st.Fase = FaseNtrip::Attesa;
    st.Errore = ErroreNtrip::NonAutorizzato;
    const auto r = RigheNtrip(st);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1], TestoErroreNtrip(ErroreNtrip::NonAutorizzato, ""));
}

TEST(CollegamentiProgramma, TheHeadlandCurvesReachTheSteeringAxle)
{
    test::ServiziInProva prova("coll_curve", 3, "", attrezzo());
    TApp& app = *prova.App;
    ASSERT_TRUE(prova.S.AltriModi.DrittoCont);
    const auto& prolunga = prova.S.AltriModi.DrittoCont->Contesto().ProlungaCurve;
    ASSERT_TRUE(prolunga);
    struct Caso {
        double nordCentro; // the work point at (100, 200), heading north
        double atteso;
    } const casi[] = {{200.0, 2.5}, {203.0, 5.5}, {197.0, -0.5}};
    for (const Caso& c : casi) {
        app.Strumento->Scrivi([&c](GnssRecords& r) {
            r.Strumento.StatoGPS.EstLav = 100.0;
            r.Strumento.StatoGPS.NordLav = 200.0;
            r.Strumento.StatoGPS.EstGPSCentro = 100.0;
            r.Strumento.StatoGPS.NordGPSCentro = c.nordCentro;
            r.Strumento.StatoGPS.Direz = 0.0;
        });
        EXPECT_NEAR(prolunga(), c.atteso, 1e-9) << c.nordCentro;
    }
}

TEST(CollegamentiProgramma, TheBleBridgeTakesThePortsThePortsPageReads)
{
    test::ServiziInProva prova("coll_ble", 1, "", attrezzo());
    TApp& app = *prova.App;
    ASSERT_TRUE(prova.S.BluetoothBLE);
    const std::filesystem::path cartella = prova.Cartella() / "ble";
    EXPECT_FALSE(prova.S.BluetoothBLE->TrovaBleDaCom("COM7"));
    // The operator's port names changed after the start.
    std::ofstream(app.Programma.fileImpostazioni(), std::ios::app)
        << "[SerialPorts]\r\nLinkFolders=" << cartella.string() << "\r\nCOM7=" << (cartella / "ble7").string()
        << "\r\n";
    const DipendenzeFinCampitor d = DipendenzeCampitorProgramma(app, prova.S);
    ASSERT_TRUE(d.ListaSeriali);
    (void)d.ListaSeriali();
    const auto porta = prova.S.BluetoothBLE->TrovaBleDaCom("COM7");
    ASSERT_TRUE(porta);
    EXPECT_EQ(*porta, cartella / "ble7");
}

TEST(CollegamentiProgramma, AFamilyThreeReceiversPortOpensWithItsSatelliteSentencesOff)
{
    testpeers::PtyPair pty;
    testpeers::ReceiverPeer ricevitore(pty);
    test::ServiziInProva prova("coll_fv", 1, "[SerialPorts]\r\nCOM1=" + pty.slavePath() + "\r\n", attrezzo());
    TApp& app = *prova.App;
    app.Strumento->Scrivi([](GnssRecords& r) { r.Strumento.Tipo_HwSw.Modello = "SSII 100"; });
    ASSERT_TRUE(prova.Hooks.VKApriComunicazione);
    prova.Hooks.VKApriComunicazione(1);
    const std::string blocco = "$PMCAG,005,9.6,GGA,001,GSA,001,GSV,000,RMC,001";
    auto quante = [&blocco](const std::vector<testpeers::ReceivedLine>& l) {
        return std::count_if(l.begin(), l.end(), [&](const auto& r) { return r.text.starts_with(blocco); });
    };
    EXPECT_TRUE(ricevitore.waitFor([&](const auto& l) { return quante(l) >= 3; }, std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(quante(ricevitore.lines()), 3) << "once, with the opening's set-up";
}

TEST(CollegamentiProgramma, DisengageMessagesComeThroughTheTranslationTable)
{
    Traduzioni t;
    RegistraTestiProgramma(t);
    EXPECT_EQ(t.Trad_Fai("StrAutosteerOffNoRTKFix"), "Autosteer off: no RTK fixed position");
    EXPECT_EQ(t.Trad_Fai("StrAdviseAccept"), "Accept");
    EXPECT_EQ(t.Trad_Fai("StrAdviseReject"), "Reject");
    // The map's message of each cause is the program table's text.
    RegistraTestiProgramma(ListaTraduzioni());
    for (const CausaDisinserimento c : {CausaDisinserimento::Posizione, CausaDisinserimento::Sensore,
                                        CausaDisinserimento::Porta, CausaDisinserimento::Motore,
                                        CausaDisinserimento::TestInMoto})
        EXPECT_FALSE(TestoDisinserimentoGuida(c).empty()) << static_cast<int>(c);
    EXPECT_EQ(TestoDisinserimentoGuida(CausaDisinserimento::Sensore), "Autosteer off: no reading of the angle sensor");
}

} // namespace
} // namespace velkor

// labels: devices trialplots network windows
//
// The trial-plot seeder on the program's real start-up, in process: the
// implement carries "Semina Parcellare" in a slot and its relay board
// answers on 127.0.0.1 behind [LanBoards]. The seeder is in the published
// device set and runs; an A-B line lays its grid (passes, map lines), the
// drawing thread's frame shows the grid and the distance to the next plot
// separator, code 6141 arms it through the program's forwarder, crossing a
// separator sends the pulse, code 218 moves the grid, and the job file holds
// [PANDREL], which a resume reads back. And the sections bar: with a
// section controller running its cells are registered in the program's map
// frame and a touch on one reaches the controller. And the seeder's two
// windows off-screen: the layout editor's keypad, counters and save, and the
// settings window replacing an unknown board address and restarting the
// seeder. Rendered to VELKOR_TEST_OUTPUT when it is set.

#include "app/servizi_programma.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "app/fin_pandrel.h"
#include "app/support/qt_app.h"
#include "app/support/servizi_in_prova.h"
#include "core/attrezzo.h"
#include "core/elementi_mappa.h"
#include "core/gnss_state.h"
#include "core/lavoro.h"
#include "core/segnale_cambio.h"
#include "core/servizi_dispositivi.h"
#include "core/stato_shell.h"
#include "devices/pandrel.h"
#include "display/recording_canvas.h"
#include "jobs/crea_lavoro.h"
#include "peers/http_peer.h"
#include "tools/device_names.h"
#include "tools/gestione_sezioni.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

template <class F>
bool attendi(F f)
{
    const auto fine = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < fine) {
        if (f())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return f();
}

std::unique_ptr<TDatiAttrezzo> seminatrice()
{
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Pandrel";
    t->DevAttrezzatura[0] = "Semina Parcellare";
    t->LargMax = 3.0;
    t->DspPandrelDev.ListaBlocchi = {{3.0, 4}};
    t->DspPandrelDev.ListaParcelle = {{10.0, 5}};
    t->DspPandrelDev.Indirizzo = "192.168.1.201";
    return t;
}

void posizione(GnssState& g, double est, double nord)
{
    g.Scrivi([&](GnssRecords& r) {
        TStatoGPS& st = r.Strumento.StatoGPS;
        st.EstLav = st.EstGPSCentro = est;
        st.NordLav = st.NordGPSCentro = nord;
        st.Direz = 0.0; // north
        st.Speed = 4.0;
    });
}

std::string leggi(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(PandrelProgramma, GridPulsesAndTheJobFileOnTheRealStartUp)
{
    testpeers::HttpPeer scheda;
    scheda.answerUnknown(true);
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    attrezzi.push_back(seminatrice());
    test::OpzioniProva o;
    o.Lettera = 'A';
    auto prova = std::make_unique<test::ServiziInProva>(
        "pandrel", 1, "[LanBoards]\r\n192.168.1.201=" + scheda.address() + "\r\n", std::move(attrezzi), o);
    TApp* app = prova->App.get();
    ServiziProgramma& s = prova->S;

    // In the published set, running; its interval is the operator's (it
    // colours the plots).
    const auto d = serviziDispositivi();
    ASSERT_TRUE(d && d->DspPandrelGen);
    const std::shared_ptr<TDspPandrelGen> p = d->DspPandrelGen;
    EXPECT_TRUE(p->ThreadAttivo());
    ASSERT_TRUE(prova->Hooks.DispositiviAttivi);
    EXPECT_TRUE(prova->Hooks.DispositiviAttivi().AutomaticoAttivo);

    // A new straight A-B job; A at the origin, B 100 m north.
    statoShell().NomeLavoro.set("parcelle");
    ASSERT_TRUE(prova->Hooks.VKCreaNuovoLavoro);
    ASSERT_TRUE(prova->Hooks.VKCreaNuovoLavoro(false));
    {
        auto w = app->Lavoro.Scrivi();
        ASSERT_TRUE(w);
        w->Modalita = 1;
        w->Fase = 1;
        w->ModPtA = TPunti{};
        w->Campitor.LargMax = 3.0;
        for (int k = 0; k < 3; ++k) {
            TPunti pt;
            pt.Nord = 40.0 * k;
            w->LPunti.push_back(pt);
        }
    }
    posizione(*app->Strumento, 0.0, 100.0);
    ASSERT_TRUE(s.AB);
    ASSERT_TRUE(s.AB->VKModPtABCompletaAB(false));
    {
        const auto w = app->Lavoro.Leggi();
        ASSERT_EQ(w->LFile.size(), 4u);
        EXPECT_EQ(w->LFile[0].Num, -100000);
        EXPECT_EQ(w->LFile[3].Num, 3);
    }
    int linee = 0;
    app->ViewPorta->VKElGr.Leggi([&](const CElemVK::Liste& l) {
        linee = static_cast<int>(
            std::count_if(l.LOgg.begin(), l.LOgg.end(), [](const ROgg& x) { return x.Tipo == tipo_ogg::Pandrel; }));
    });
    EXPECT_EQ(linee, 5 + 6);
    EXPECT_EQ(p->Parcelle().size(), 6u);

    // The working phase: the worker turns the button to "not armed"; code
    // 6141 arms it.
    // Back to the grid's start, then one step of 1 m before arming: a
    // pulse is due once a separator is less than a step ahead.
    auto* seminatrice = dynamic_cast<TDspPandrel*>(p.get());
    ASSERT_NE(seminatrice, nullptr);
    posizione(*app->Strumento, 0.0, 2.5);
    const std::uint64_t giri = seminatrice->Giri();
    ASSERT_TRUE(attendi([&] { return seminatrice->Giri() >= giri + 2; }));
    posizione(*app->Strumento, 0.0, 3.5);
    ASSERT_TRUE(attendi([&] { return std::abs(seminatrice->StatoCorrente().DistPnt - 1.0) < 1e-9; }));
    ASSERT_TRUE(attendi([&] { return p->Automatico() == -1; }));
    ASSERT_TRUE(s.Tabella);
    CicloCalcoli ciclo;
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 6141, ciclo);
    EXPECT_EQ(p->Automatico(), 1);

    // A frame of the drawing thread in the view along the pass: the
    // distance to the plot separator ahead (6.5 m at North 3.5).
    app->Lavoro.Scrivi()->SubFase = 1;
    {
        test::DisegnoInProva disegno(*prova);
        ASSERT_TRUE(disegno.Frame());
        bool distanza = false;
        for (const RecordedCall& c : disegno.Canvas().callsOf("text"))
            distanza = distanza || c.text == "6.50 m";
        EXPECT_TRUE(distanza);

    }

    // Driving north at 1 m a fix: the board hears the pulse as the first
    // plot separator (North 10) comes less than a step ahead.
    for (double n = 4.5; n <= 12.5; n += 1.0) {
        posizione(*app->Strumento, 0.0, n);
        std::this_thread::sleep_for(20ms);
        if (n == 8.5) {
            EXPECT_TRUE(scheda.requests().empty()) << "a pulse 1.5 m before the separator";
        }
    }
    EXPECT_TRUE(attendi([&] {
        const auto r = scheda.requests();
        return std::find(r.begin(), r.end(), "/leds.cgi?led=9") != r.end();
    }));
    // The information line: pass "A", plot row 2.
    EXPECT_EQ(p->TrattoreSuBlocco(), "A");
    EXPECT_EQ(p->TrattoreSuParcella(), 2);

    // The job file holds the grid; a resume reads it back.
    SalvaLavoroCorrente(*app, s, false);
    const fs::path file = app->Programma.DirLavori / "PARCELLE.VKW";
    // (A-B's completion saved it already, without the served cell.)
    ASSERT_TRUE(attendi([&] { return leggi(file).find("PARCELLA2_OK=0|") != std::string::npos; }));
    const std::string testo = leggi(file);
    EXPECT_NE(testo.find("[PANDREL]\r\nBLOCCO1=-1.500|0.000|-1.500|50.000"), std::string::npos) << testo;
    EXPECT_NE(testo.find("PARCELLA2=-1.500|10.000|10.500|10.000\r\nPARCELLA2_OK=0|"), std::string::npos)
        << testo.substr(testo.find("[PANDREL]"));

    // Code 218 moves the grid to the machine (A to the work point).
    posizione(*app->Strumento, 3.0, 12.5);
    s.Tabella->Esegui(InsiemeBottoni::Buttons, 218, ciclo);
    EXPECT_NEAR(p->Parcelle().front().Est1, 1.5, 1e-6);
    EXPECT_NEAR(p->Parcelle().front().Nord1, 12.5, 1e-6);

    ASSERT_TRUE(s.Lavori && s.Lavori->VKCaricaLavoro);
    TWork ripreso;
    ASSERT_TRUE(s.Lavori->VKCaricaLavoro(ripreso, file));
    ASSERT_EQ(p->Parcelle().size(), 6u);
    EXPECT_NEAR(p->Parcelle().front().Est1, -1.5, 1e-6);
    EXPECT_NEAR(p->Parcelle()[1].Nord1, 10.0, 1e-6);
    EXPECT_EQ(p->SalvaProgetto()[8].rfind("PARCELLA2_OK=0|", 0), 0u);

    EXPECT_TRUE(prova->Termina());
    EXPECT_FALSE(p->ThreadAttivo());
    prova.reset();
}

TEST(PandrelProgramma, SectionsBarCellsAnswerTouches)
{
    testpeers::HttpPeer box;
    box.answerUnknown(true);
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Sprayer";
    t->DevAttrezzatura[0] = NomiControlloriSezioni()[4]; // sections box Ethernet
    t->LargMax = 6.0;
    t->LargSezStr = "1.00#1.00#1.00";
    t->Sections = 6;
    t->GestioneSezioniDev.Indir = "192.168.1.201";
    attrezzi.push_back(std::move(t));
    test::OpzioniProva o;
    o.Lettera = 'A';
    auto prova = std::make_unique<test::ServiziInProva>(
        "barra_sezioni", 1, "[LanBoards]\r\n192.168.1.201=" + box.address() + "\r\n", std::move(attrezzi), o);
    TApp* app = prova->App.get();
    ServiziProgramma& s = prova->S;
    ASSERT_TRUE(s.GestioneSezioni && s.GestioneSezioni->ThreadAttivo());

    TButtons& tasti = app->ViewPorta->BtnsGraf;
    test::DisegnoInProva disegno(*prova);
    ASSERT_TRUE(disegno.Frame());
    std::vector<TVKBtn> celle;
    for (const TVKBtn& b : tasti.Copia())
        if (b.Code >= 2101 && b.Code <= 2500 && b.Status == kBtnNormale)
            celle.push_back(b);
    ASSERT_EQ(celle.size(), 6u);
    EXPECT_EQ(celle[0].Code, 2101);
    EXPECT_EQ(celle[5].Code, 2106);

    // A touch on the third cell; the computation cycle (not run in
    // process) takes the touched code into the command table, which hands
    // it to the controller: the section switches and the box hears it.
    const bool prima = s.GestioneSezioni->SezioneAperta(3);
    const TRect& a = celle[2].Area;
    ASSERT_GE(tasti.ClickButtonByArea((a.Left + a.Right) / 2, (a.Top + a.Bottom) / 2, true), 0);
    const std::int32_t codice = tasti.LastPressed.exchange(0);
    EXPECT_EQ(codice, 2103);
    ASSERT_TRUE(s.Tabella);
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, codice, CicloCalcoli{});
    EXPECT_NE(s.GestioneSezioni->SezioneAperta(3), prima);
    EXPECT_TRUE(attendi([&] {
        const auto r = box.requests();
        return std::find(r.begin(), r.end(), prima ? "//leds.cgi?mot=110111" : "//leds.cgi?mot=001000") != r.end();
    }));

    // Stopped, the bar's codes stop answering.
    s.GestioneSezioni->DisattThread();
    ASSERT_TRUE(disegno.Frame());
    for (const TVKBtn& b : tasti.Copia())
        if (b.Code >= 2101 && b.Code <= 2604) {
            EXPECT_EQ(b.Status, kBtnNascosto) << b.Code;
        }
    prova.reset();
}

// Runs `f` on the modal window once it is shown (the windows are modal).
void sullaFinestra(std::function<void(QWidget*)> f)
{
    QTimer::singleShot(0, [f = std::move(f)] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        f(w);
    });
}

void fotografa(QWidget* w, const std::string& nome)
{
    if (const char* out = std::getenv("VELKOR_TEST_OUTPUT"))
        w->grab().save(QString::fromStdString((fs::path(out) / (nome + ".png")).string()));
}

void premi(QWidget* w, const char* nome)
{
    auto* b = w->findChild<QPushButton*>(nome);
    ASSERT_NE(b, nullptr) << nome;
    b->click();
}

TEST(PandrelFinestre, LayoutEditorKeypadCountersAndSave)
{
    TDspPandrelDev dev;
    dev.ListaParcelle = {{10.0, 5}};
    sullaFinestra([](QWidget* w) {
        auto* tabella = w->findChild<QTableWidget*>("Tabella");
        ASSERT_NE(tabella, nullptr);
        EXPECT_EQ(tabella->horizontalHeaderItem(1)->text(), "Misura");
        premi(w, "Aggiungi");
        ASSERT_EQ(tabella->rowCount(), 2);
        emit tabella->cellClicked(1, 1);
        for (const char* t : {"TastoC", "TastoC", "TastoC", "TastoC", "TastoC", "Tasto0", "Tasto.", "Tasto5"})
            premi(w, t);
        EXPECT_EQ(tabella->item(1, 1)->text(), "0.5");
        emit tabella->cellClicked(1, 2);
        for (const char* t : {"TastoC", "Tasto0", "Tasto3"})
            premi(w, t);
        EXPECT_EQ(tabella->item(1, 2)->text(), "3");
        premi(w, "PiuSx");
        fotografa(w, "pandrel_parcelle");
        premi(w, "Salva");
    });
    ASSERT_TRUE(F_PandrelFinestra(dev, false, false));
    ASSERT_EQ(dev.ListaParcelle.size(), 2u);
    EXPECT_EQ(dev.ListaParcelle[1], (RPandrelFile{1.0, 3}));
    EXPECT_EQ(dev.RipetiDn, 1);

    // Read-only: neither keypad nor save.
    sullaFinestra([](QWidget* w) {
        EXPECT_FALSE(w->findChild<QPushButton*>("Tasto5")->isVisible());
        EXPECT_FALSE(w->findChild<QPushButton*>("Salva")->isVisible());
        premi(w, "Annulla");
    });
    EXPECT_FALSE(F_PandrelFinestra(dev, true, true));
}

TEST(PandrelFinestre, SettingsReplaceAnUnknownAddress)
{
    TAttrezzo attrezzo;
    std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
    tutti.push_back(seminatrice());
    tutti.back()->DspPandrelDev.Indirizzo = "10.0.0.9";
    attrezzo.Sostituisci(std::move(tutti), 0);
    int riavvii = 0;
    sullaFinestra([&](QWidget* w) {
        auto* indirizzo = w->findChild<QComboBox*>("Indirizzo");
        ASSERT_NE(indirizzo, nullptr);
        EXPECT_EQ(indirizzo->currentText(), "192.168.1.201");
        EXPECT_EQ(riavvii, 1);
        indirizzo->setCurrentIndex(2);
        EXPECT_EQ(riavvii, 2);
        fotografa(w, "pandrel_impostazioni");
        premi(w, "OK");
    });
    F_SetDspPandrel(attrezzo, [&] { ++riavvii; });
    EXPECT_EQ(attrezzo.Corrente()->DspPandrelDev.Indirizzo, "192.168.1.203");
}

} // namespace
} // namespace velkor

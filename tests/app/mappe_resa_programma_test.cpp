// labels: serial-devices yield
// The yield map and the grain humidity probe on the program's real start-up
// (in process): a combine tool with both devices in its slots, their Modbus
// slaves on pseudo-terminals behind [SerialPorts]. Both start with the
// device threads; the probe's values are read (and win over the yield map's
// humidity option); a rise of the grain marks the recorded points with
// their yield note and colour, the saved job holds them, and the exit stops
// both workers within the deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/fin_mappe_resa.h"
#include "app/servizi_programma.h"
#include "app/support/qt_app.h"
#include "app/support/servizi_in_prova.h"
#include "core/attrezzo.h"
#include "core/gruppi_dispositivi.h"
#include "core/lavoro.h"
#include "core/servizi_dispositivi.h"
#include "core/stato_shell.h"
#include "devices/dsp_mappe_resa.h"
#include "display/recording_canvas.h"
#include "peers/modbus_peer.h"
#include "positioning/porte_usate.h"
#include "positioning/trasporto_dispositivi.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;

bool attendi(const std::function<bool()>& f, std::chrono::milliseconds limite = 15s)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fine) {
        if (f())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return f();
}

// Runs `f` on the modal window once it is shown.
void sullaFinestra(std::function<void(QWidget*)> f)
{
    QTimer::singleShot(0, [f = std::move(f)] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        f(w);
    });
}

void premi(QWidget* w, const char* nome)
{
    auto* b = w->findChild<QPushButton*>(nome);
    ASSERT_NE(b, nullptr) << nome;
    b->click();
}

// A picture of the window when VELKOR_TEST_OUTPUT names a folder.
void fotografa(QWidget* w, const std::string& nome)
{
    if (const char* out = std::getenv("VELKOR_TEST_OUTPUT"))
        w->grab().save(QString::fromStdString((std::filesystem::path(out) / (nome + ".png")).string()));
}

QString testo(QWidget* w, const char* nome)
{
    auto* l = w->findChild<QLabel*>(nome);
    return l ? l->text() : QString("<none>");
}

std::string leggi(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(MappeDiResaProgramma, YieldNotesAndHumidityOnTheRealStartUp)
{
    testpeers::PtyPair ptyResa;
    testpeers::PtyPair ptyUmidita;
    testpeers::ModbusPeer schede(ptyResa, std::vector<int>{1, 2});
    testpeers::ModbusPeer sonda(ptyUmidita, 1);
    sonda.ImpostaRegistro(6, 2500);
    sonda.ImpostaRegistro(7, 6000);

    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Mappe di Resa Mietitrebbia";
    t->DevAttrezzatura[0] = "050 - 653";
    t->DevAttrezzatura[1] = "Sensore umidità";
    auto& resa = t->DspMappeDiResaMietitrebbiaDev;
    resa.Porta = "COM2";
    resa.UsaUmidita = true;
    resa.TotQuintals = 40;
    resa.NumSensori = 4;
    resa.ListaSensori.assign(4, {});
    for (int i = 0; i < 4; ++i) {
        auto& s = resa.ListaSensori[static_cast<std::size_t>(i)];
        s.Indirizzo = 1 + i / 2;
        s.Numero = 1 + i % 2;
        s.AreaTot[0] = 1000.0 * (i + 1);
    }
    t->DspMappeDiResaSensoreUmiditaDev.Porta = "COM3";
    attrezzi.push_back(std::move(t));
    test::OpzioniProva o;
    o.Lettera = 'A';
    // The pseudo-terminals are offered as linked ports, so the windows'
    // port lists hold them and never move a device onto a real port.
    const std::filesystem::path collegamenti =
        std::filesystem::temp_directory_path() / ("velkor_resa_link_" + std::to_string(::getpid()));
    std::filesystem::remove_all(collegamenti);
    std::filesystem::create_directories(collegamenti);
    std::filesystem::create_symlink(ptyResa.slavePath(), collegamenti / "resa0");
    std::filesystem::create_symlink(ptyUmidita.slavePath(), collegamenti / "umidita0");
    struct Pulisci {
        std::filesystem::path p;
        ~Pulisci() { std::filesystem::remove_all(p); }
    } pulisci{collegamenti};
    auto prova = std::make_unique<test::ServiziInProva>(
        "mappe_resa", 1,
        "[SerialPorts]\r\nLinkFolders=" + collegamenti.string() + "\r\nCOM2=" + (collegamenti / "resa0").string() +
            "\r\nCOM3=" + (collegamenti / "umidita0").string() + "\r\n",
        std::move(attrezzi), o);
    TApp* app = prova->App.get();
    ServiziProgramma& s = prova->S;

    const auto insieme = serviziDispositivi();
    ASSERT_TRUE(insieme && insieme->DspMappeDiResaMietitrebbiaGen && insieme->DspMappeDiResaSensoreUmiditaGen);
    TDspMappeDiResaMietitrebbiaGen& mappa = *insieme->DspMappeDiResaMietitrebbiaGen;
    auto* umidita = dynamic_cast<TDspMappeDiResaSensoreUmiditaGen*>(insieme->DspMappeDiResaSensoreUmiditaGen.get());
    ASSERT_NE(umidita, nullptr);
    ASSERT_TRUE(attendi([&] { return mappa.ThreadAttivo() && umidita->ThreadAttivo(); }));
    EXPECT_TRUE(Dispositivi1Attivo(*insieme));
    EXPECT_TRUE(Dispositivi2Attivo(*insieme));
    EXPECT_TRUE(AbilitaColorePassate(*insieme));
    ASSERT_TRUE(attendi([&] { return umidita->Umidita() == 60.0 && umidita->Temperatura() == 25.0; }));
    EXPECT_EQ(mappa.UmiditaAttivo(), -1) << "the stand-alone probe wins";
    EXPECT_DOUBLE_EQ(mappa.QuintaliScarico(), 40.0);

    // The grain covers the first sensor (10 q); a job in its working phase
    // with recorded points over 2500 m2: its first mark, 40 q/ha.
    schede.ImpostaRegistro(1, 0x81, 1);
    ASSERT_TRUE(attendi([&] { return mappa.QuintaliRiempiti() == 10.0; }));
    statoShell().NomeLavoro.set("resa");
    ASSERT_TRUE(prova->Hooks.VKCreaNuovoLavoro);
    ASSERT_TRUE(prova->Hooks.VKCreaNuovoLavoro(false));
    {
        auto w = app->Lavoro.Scrivi();
        ASSERT_TRUE(w);
        w->Modalita = 1;
        w->Fase = 2;
        for (int k = 0; k < 5; ++k) {
            TPunti pt;
            pt.Nord = 10.0 * k;
            w->LPunti.push_back(pt);
        }
        w->AreaFatta.store(2500.0);
    }
    const auto notaUltimo = [&] {
        const auto l = app->Lavoro.Leggi();
        return l && !l->LPunti.empty() ? l->LPunti.back()->Nota.str() : std::string();
    };
    ASSERT_TRUE(attendi([&] { return notaUltimo() == "MappeDiResa_2500.00_10.00_40"; })) << notaUltimo();
    {
        const auto l = app->Lavoro.Leggi();
        const auto colore = static_cast<std::int32_t>(ColoreResa(40.0, 100.0, 1000.0));
        EXPECT_EQ(l->LPunti[0].RunningColor, colore);
        EXPECT_EQ(l->LPunti[4].FinalColor, colore);
    }
    EXPECT_DOUBLE_EQ(mappa.QuintaliEttaro(), 40.0);
    EXPECT_DOUBLE_EQ(mappa.QuintaliRiempiti(), 10.0);

    // A frame of the drawing thread: the tank bar and the probe's lines,
    // and the yield written beside the job's points.
    {
        test::DisegnoInProva disegno(*prova);
        ASSERT_TRUE(disegno.Frame());
        std::vector<std::string> scritte;
        for (const RecordedCall& c : disegno.Canvas().callsOf("text"))
            scritte.push_back(c.text);
        for (const char* atteso : {"10 q", "40 q/ha", "25.00\u00B0C", "60.00%RH", "40"})
            EXPECT_NE(std::find(scritte.begin(), scritte.end(), atteso), scritte.end()) << atteso;
    }

    // The tool window's device buttons: the yield map's settings (the
    // humidity option hidden while the probe runs; the pages wrap), a
    // calibration started and accepted from its window, which the worker
    // then ends; the probe's port window on the other button.
    auto* m = dynamic_cast<TDspMappeDiResaMietitrebbia*>(&mappa);
    ASSERT_NE(m, nullptr);
    bool vista = false;
    sullaFinestra([&](QWidget* w) {
        vista = true;
        fotografa(w, "mappe_resa_impostazioni");
        EXPECT_EQ(testo(w, "EtichettaQuintali"), "40 (40)");
        auto* umid = w->findChild<QCheckBox*>("UsaUmidita");
        ASSERT_NE(umid, nullptr);
        EXPECT_TRUE(umid->isHidden());
        EXPECT_EQ(testo(w, "Pagina"), "1 / 2");
        premi(w, "ImgPageDx");
        EXPECT_EQ(testo(w, "Pagina"), "2 / 2");
        fotografa(w, "mappe_resa_calibrazioni");
        EXPECT_EQ(testo(w, "Calibrazione_1"), "Calibration 1 - OK");
        EXPECT_EQ(testo(w, "Calibrazione_2"), "Calibration 2 - NO");
        sullaFinestra([&](QWidget* c) {
            EXPECT_EQ(m->ForzTaratura(), 1);
            EXPECT_EQ(m->NumTaratura(), 2);
            premi(c, "StopPlay");
            EXPECT_EQ(m->ForzTaratura(), 4);
            premi(c, "Annulla");
        });
        premi(w, "ImgCalcolatrice_2");
        EXPECT_EQ(m->ForzTaratura(), 3);
        premi(w, "ImgPageDx");
        EXPECT_EQ(testo(w, "Pagina"), "1 / 2");
        premi(w, "OK");
    });
    EXPECT_TRUE(s.Famiglie.ApriFinestra(FinestraDispositivo::Dispositivi1, nullptr));
    EXPECT_TRUE(vista);
    ASSERT_TRUE(attendi([&] { return m->ForzTaratura() == 0; })) << "the worker ends a cancelled calibration";
    vista = false;
    sullaFinestra([&](QWidget* w) {
        vista = true;
        EXPECT_EQ(w->objectName(), "FinDspMappeDiResaSensoreUmidita");
        EXPECT_NE(w->findChild<QComboBox*>("Porta"), nullptr);
        premi(w, "OK");
    });
    EXPECT_TRUE(s.Famiglie.ApriFinestra(FinestraDispositivo::Dispositivi2, nullptr));
    EXPECT_TRUE(vista);
    // Both devices stay on their peers' lines.
    EXPECT_EQ(app->Attrezzo->Corrente()->DspMappeDiResaMietitrebbiaDev.Porta, "COM2");
    EXPECT_EQ(app->Attrezzo->Corrente()->DspMappeDiResaSensoreUmiditaDev.Porta, "COM3");

    // The saved job holds the notes.
    SalvaLavoroCorrente(*app, s, false);
    const auto file = app->Programma.DirLavori / "RESA.VKW";
    ASSERT_TRUE(attendi([&] { return leggi(file).find("MappeDiResa_2500.00_10.00_40") != std::string::npos; }));

    // The exit: both workers end and release their ports.
    EXPECT_TRUE(prova->Termina());
    EXPECT_FALSE(mappa.ThreadAttivo());
    EXPECT_FALSE(umidita->ThreadAttivo());
    EXPECT_FALSE(PorteUsate().Slot("COM2").has_value());
    EXPECT_FALSE(PorteUsate().Slot("COM3").has_value());
}

TEST(MappeDiResaFinestre, SensorTablePagesAndSave)
{
    struct Caso {
        int n, colonne, righe, pagine;
    } casi[] = {{60, 4, 5, 3}, {7, 4, 2, 1}, {3, 3, 1, 1}, {20, 4, 5, 1}, {21, 4, 5, 2}, {0, 0, 0, 0}};
    for (const Caso& c : casi) {
        const GrigliaSensori g = GrigliaTabellaSensori(c.n);
        EXPECT_EQ(g.Colonne, c.colonne) << c.n;
        EXPECT_EQ(g.Righe, c.righe) << c.n;
        EXPECT_EQ(g.Pagine, c.pagine) << c.n;
    }
    const GrigliaSensori g = GrigliaTabellaSensori(60);
    const CellaSensore c = PosizioneCella(45, g);
    EXPECT_EQ(c.Pagina, 2);
    EXPECT_EQ(c.Colonna, 1);
    EXPECT_EQ(c.Riga, 1);
    TDspMappeDiResaMietitrebbiaDev dev;
    dev.TotQuintals = 400;
    dev.NumContainers = 4;
    EXPECT_EQ(EtichettaQuintali(dev), "400 (100)");

    // Seven sensors: no page buttons; an address beyond the list shows no
    // selection and is kept on save; a changed input number is stored.
    dev.ListaSensori.assign(7, {});
    dev.ListaSensori[0].Indirizzo = 20;
    dev.ListaSensori[0].Numero = 3;
    sullaFinestra([](QWidget* w) {
        EXPECT_TRUE(w->findChild<QPushButton*>("Avanti")->isHidden());
        auto* ind = w->findChild<QComboBox*>("CBIndirizzoMappeDiResa_1");
        ASSERT_NE(ind, nullptr);
        EXPECT_EQ(ind->currentIndex(), -1);
        auto* num = w->findChild<QComboBox*>("CBNumeroMappeDiResa_1");
        ASSERT_NE(num, nullptr);
        EXPECT_EQ(num->currentText(), "3");
        num->setCurrentText("5");
        w->findChild<QComboBox*>("CBInvertiMappeDiResa_7")->setCurrentText("1");
        premi(w, "Salva");
    });
    ASSERT_TRUE(F_SettaggiMappeDiResa(dev));
    EXPECT_EQ(dev.ListaSensori[0].Indirizzo, 20);
    EXPECT_EQ(dev.ListaSensori[0].Numero, 5);
    EXPECT_TRUE(dev.ListaSensori[6].Inverti);
}

} // namespace
} // namespace velkor

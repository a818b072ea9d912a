// labels: autosteer serial threads
//
// The autosteer in the program's start-up, in process: a tool configuration
// carrying "Automatic pilot" with its motor and angle sensor on ports of
// [SerialPorts] starts the autosteer with the device threads and asks for
// the safety warning; code 6111 through the program's command table engages
// it on an open job in its working phase, the motor driver (a libmodbus
// slave on a pseudo-terminal) is armed and steered, the light bar and the
// tilt context see it; the settings window opened as code 6112 opens it
// runs a motor test through the thread and saves the tool list; and the
// program's exit stops the motor.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "app/dispositivi_wiring.h"
#include "app/support/qt_app.h"
#include "app/support/servizi_in_prova.h"
#include "core/gnss_state.h"
#include "core/gruppi_dispositivi.h"
#include "core/lavoro.h"
#include "guidance/guida_automatica_protocollo.h"
#include "peers/modbus_peer.h"
#include "peers/pty_peer.h"
#include "positioning/geometria_macchina.h"
#include "positioning/trasporto_dispositivi.h"
#include "tools/tool_file.h"

namespace velkor {
namespace {

using testpeers::ModbusPeer;
using testpeers::PtyPair;

std::unique_ptr<TDatiAttrezzo> conGuida()
{
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Seeder";
    t->GPSPort_1 = "COM1";
    t->GPSModelView = "RTK DOUBLE";
    t->DevMacchina[0] = "Automatic pilot";
    TGuidaAutomaticaDev& g = t->GuidaAutomaticaDev;
    g.Porta = "COM2";
    g.PortaSensAng = "COM3";
    g.TypeSensAng = 1;
    g.BaudRateSensAng = {115200, 115200};
    g.ComMinimo = 100;
    g.ComMassimo = 500;
    return t;
}

TEST(GuidaAutomaticaProgramma, EngagedByCode6111AndStoppedAtExit)
{
    PtyPair motore, sensore;
    // The ports are links in a link folder of the settings, so the
    // settings window lists them among the machine's ports.
    const std::filesystem::path link = std::filesystem::temp_directory_path() /
                                       ("velkor_guida_link_" + std::to_string(::getpid()));
    std::filesystem::remove_all(link);
    std::filesystem::create_directories(link);
    std::filesystem::create_symlink(motore.slavePath(), link / "ttyMotore");
    std::filesystem::create_symlink(sensore.slavePath(), link / "ttySensore");
    ModbusPeer driver(motore);
    ModbusPeer angolo(sensore);
    angolo.ImpostaRegistro(0, 70000 / 256);
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    attrezzi.push_back(conGuida());
    auto prova = std::make_unique<test::ServiziInProva>(
        "guida_prog", 1,
        "[SerialPorts]\r\nLinkFolders=" + link.string() + "\r\nCOM2=" + (link / "ttyMotore").string() +
            "\r\nCOM3=" + (link / "ttySensore").string() + "\r\n",
        std::move(attrezzi));
    ServiziProgramma& s = prova->S;
    TApp& app = *prova->App;

    ASSERT_TRUE(s.GuidaAutomatica.Gen);
    TGuidaAutomaticaGen& gen = *s.GuidaAutomatica.Gen;
    EXPECT_TRUE(gen.ThreadAttivo()) << "started with the device threads";
    EXPECT_TRUE(GuidaAutomaticaAttiva(s));
    EXPECT_EQ(app.Programma.FinestraAvvertenze.load(), 1) << "the safety warning is asked for";
    EXPECT_TRUE(prova->Hooks.AvvertenzeRifiutate);
    ASSERT_NE(prova->Hooks.Volante, nullptr);
    EXPECT_FALSE(prova->Hooks.Volante->InSimulazione());
    ContestoGeometria c = ContestoGeometriaProgramma(app, s);
    EXPECT_TRUE(c.AutosterzoThreadAttivo);

    // A job in its working phase, hooked on a pass; the machine 0.30 m
    // right of it, heading away, fixed RTK.
    {
        auto w = std::make_shared<TWork>();
        w->Modalita = 1;
        w->Fase = FaseDiLavoro(1);
        TFile f;
        f.Num = 1;
        f.PT2.Est = 100.0;
        w->LFile.push_back(f);
        w->FilaCorr = 1;
        w->Agganciato = 100;
        app.Lavoro.Sostituisci(w);
    }
    std::atomic<double> velocita{2.0};
    std::jthread ricevitore([&](std::stop_token st) {
        while (!st.stop_requested()) {
            app.Strumento->Scrivi([&velocita](GnssRecords& r) {
                r.Strumento.StatoGPS.EstGPSCentro = 50.0;
                r.Strumento.StatoGPS.NordGPSCentro = -0.30;
                r.Strumento.StatoGPS.Direz = 100.0 + 0.05 * 200.0 / std::numbers::pi;
                r.Strumento.StatoGPS.Speed = velocita.load();
                r.Strumento.Precisione.NavValid = 4;
                r.Strumento.Precisione.IsFixed = true;
                r.Strumento.ChkCom1_LastValidMessage = platform::systemClock().now();
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    ASSERT_TRUE(driver.Attendi([&] { return gen.Automatico() == -1; })) << "available in the working phase";

    // Code 6111 through the program's command table.
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 6111, CicloCalcoli{});
    EXPECT_EQ(gen.Automatico(), 1);
    ASSERT_TRUE(driver.Attendi([&] { return driver.Scritture(kRegControllo, kAvvioPercorso0) >= 1; }));
    EXPECT_EQ(driver.Registro(kRegModoPercorso0), 0x41);
    EXPECT_EQ(driver.Registro(0x6203), 322);
    EXPECT_EQ(driver.Rifiutate(), 0);
    // The light bar's distance once the step is published.
    ASSERT_TRUE(driver.Attendi([&] {
        const auto d = DistanzaAutosterzoProgramma(s);
        return d && std::fabs(*d + 0.30) < 1e-6;
    }));
    EXPECT_TRUE(DispositiviAttiviProgramma(s).AutomaticoAttivo);

    // Code 6112's window, with the machine standing: the maximum right test
    // goes through the thread (and disengages), the window re-arms the
    // driver on OK, and the tool list is saved.
    velocita.store(0.5);
    bool finestra = false;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        finestra = true;
        auto* titolo = w->findChild<QLabel*>(QStringLiteral("LbPageTitle"));
        ASSERT_NE(titolo, nullptr);
        EXPECT_EQ(titolo->text(), QStringLiteral("Port COM"));
        auto* porta = w->findChild<QComboBox*>(QStringLiteral("CbPorta"));
        ASSERT_NE(porta, nullptr);
        EXPECT_TRUE(porta->currentText().startsWith(QStringLiteral("COM2:"))) << "the stored port is listed";
        auto* avanti = w->findChild<QPushButton*>(QStringLiteral("ImgPageDx"));
        avanti->click();
        avanti->click();
        EXPECT_EQ(titolo->text(), QStringLiteral("Motor force 1"));
        w->findChild<QPushButton*>(QStringLiteral("ImgCalcForceComMaxRight"))->click();
        EXPECT_TRUE(driver.Attendi([&] { return driver.Scritture(kRegControllo, kAvvioPercorso1) >= 1; }));
        w->findChild<QPushButton*>(QStringLiteral("ImgOK"))->click();
    });
    app.Programma.FinestraGuidaAuto.store(false);
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 6112, CicloCalcoli{});
    ASSERT_TRUE(app.Programma.FinestraGuidaAuto.exchange(false)) << "code 6112 asks for the window";
    ASSERT_TRUE(prova->Hooks.F_SetGuidaAuto);
    prova->Hooks.F_SetGuidaAuto();
    EXPECT_TRUE(finestra);
    EXPECT_EQ(driver.Registro(0x620B), 500);
    EXPECT_EQ(gen.Automatico(), -1) << "a motor test disengages";
    {
        TAttrezzo riletto;
        ToolFileLoadList(app.Programma.DirDrv, riletto);
        ASSERT_TRUE(riletto.Corrente());
        EXPECT_EQ(riletto.Corrente()->GuidaAutomaticaDev.Porta, "COM2");
    }
    velocita.store(2.0);
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 6111, CicloCalcoli{});
    ASSERT_TRUE(driver.Attendi([&] { return gen.Automatico() == 1 && DistanzaAutosterzoProgramma(s); }));

    // The exit stops the thread while steering: the stop frame goes out.
    const int stop = driver.Scritture(kRegControllo, kStop);
    ricevitore.request_stop();
    ricevitore.join();
    prova.reset();
    EXPECT_EQ(driver.Scritture(kRegControllo, kStop), stop + 1);
    EXPECT_EQ(PorteUsate().IndicePorta("COM2"), -1);
    std::filesystem::remove_all(link);
}

} // namespace
} // namespace velkor

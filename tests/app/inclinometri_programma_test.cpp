// labels: tilt serial
//
// The implement inclinometer in the program's start-up, in process: a tool
// configuration carrying "Inclinometer VG50" on a port of [SerialPorts]
// starts the thread with the other device threads, a VG50 played on a
// pseudo-terminal reaches the machine geometry's context, the device page
// and its degree calibration page open on the running program and store the
// new bubble in the tool list, and the exit joins the thread and closes the
// port.
#include "app/servizi_programma.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "app/support/qt_app.h"
#include "core/attrezzo.h"
#include "core/avvio.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/program_state.h"
#include "peers/inclinometri_peer.h"
#include "peers/pty_peer.h"
#include "platform/clock.h"
#include "positioning/liste_porte.h"
#include "positioning/trasporto_dispositivi.h"
#include "tools/tool_file.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testpeers::attendi;

template <class T>
T* figlio(QWidget* w, const char* nome)
{
    return w->findChild<T*>(QString::fromLatin1(nome));
}

TEST(InclinometriProgramma, FromTheToolConfigurationToTheGeometryAndThePages)
{
    static std::atomic<int> n{0};
    const fs::path dir = fs::temp_directory_path() /
                         ("velkor_incl_prog_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    testpeers::PtyPair pty;
    testpeers::BusVG50 bus(pty);
    bus.Imposta(0, 2.5, -1.25);
    // The device's port is a link in a link folder of the settings, so the
    // device page lists it among the machine's ports.
    fs::create_directories(dir / "links");
    fs::create_symlink(pty.slavePath(), dir / "links" / "ttyIncl");
    std::ofstream(dir / "VELKOR.INI") << "[SerialPorts]\r\nLinkFolders=" << (dir / "links").string()
                                      << "\r\nCOM2=" << (dir / "links" / "ttyIncl").string() << "\r\n";

    ProgramState p;
    p.Directory = dir;
    p.VKModalita = 1;
    p.VKLettera = 'A';
    {
        IniFile ini;
        ASSERT_TRUE(ini.load(p.fileImpostazioni()));
        leggiCartelle(ini, p);
    }
    CreaCartelle(p);
    {
        TAttrezzo uno;
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        auto t = std::make_unique<TDatiAttrezzo>();
        t->Attrezzatura = "Seeder";
        t->GPSPort_1 = "COM1";
        t->DevAttrezzatura[2] = "Inclinometer VG50";
        t->InclinometroDev.Porta = "COM2";
        t->InclinometroDev.UsaBollaDX = t->InclinometroDev.UsaBollaDY = true;
        tutti.push_back(std::move(t));
        uno.Sostituisci(std::move(tutti), 0);
        ASSERT_TRUE(ToolFileSaveList(p.DirDrv, uno));
    }

    Impostazioni settings(p.fileImpostazioni());
    auto app = std::make_unique<TApp>(p, settings);
    RegistroSistema registro;
    ServiziProgramma s;
    RegistraServiziProgramma(registro, s);
    VelkorInizializza(*app, registro);

    ASSERT_TRUE(s.Inclinometri.GestIncl);
    ASSERT_TRUE(s.Inclinometri.InclinometroGen);
    TInclinometroGen& gen = *s.Inclinometri.InclinometroGen;
    EXPECT_TRUE(gen.ThreadAttivo()) << "started with the device threads";
    EXPECT_TRUE(gen.Modelli().VG50);
    EXPECT_TRUE(PortaInclinometroNonSimulata(s, "COM2"));
    ASSERT_TRUE(attendi([&] { return gen.Letture().InclinOKDY; }));

    // The geometry's context carries the readings.
    ContestoGeometria c;
    ContestoInclinometri(c, s);
    EXPECT_TRUE(c.Inclinometro1.Attiva);
    EXPECT_NEAR(c.Inclinometro1.X.Gradi, 2.5, 1e-9);
    EXPECT_NEAR(c.Inclinometro1.Y.Gradi, -1.25, 1e-9);
    EXPECT_TRUE(c.Inclinometro1.Y.Ok);
    EXPECT_FALSE(c.Inclinometro2.Attiva);

    // The device page, and from it the degree page of the primary.
    bool pagina = false, calibrazione = false;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        pagina = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Inclinometer"));
        QPushButton* secondo = figlio<QPushButton>(w, "BtLivello2");
        ASSERT_NE(secondo, nullptr);
        EXPECT_FALSE(secondo->isVisibleTo(w)) << "one antenna: no secondary";
        QComboBox* porta = figlio<QComboBox>(w, "CbPorta");
        ASSERT_NE(porta, nullptr);
        EXPECT_TRUE(porta->currentText().startsWith(QStringLiteral("COM2:"))) << "the stored port is listed";
        QTimer::singleShot(0, [&] {
            QWidget* g = QApplication::activeModalWidget();
            ASSERT_NE(g, nullptr);
            calibrazione = true;
            QLabel* lettura = figlio<QLabel>(g, "LbLettura0");
            ASSERT_NE(lettura, nullptr);
            EXPECT_EQ(lettura->text(), QStringLiteral("2.50"));
            figlio<QPushButton>(g, "BtBollaSu2_0")->click(); // +1°
            EXPECT_EQ(lettura->text(), QStringLiteral("1.50"));
            figlio<QPushButton>(g, "ImgEsci")->click();
        });
        figlio<QPushButton>(w, "BtLivello1")->click();
        figlio<QPushButton>(w, "ImgOK")->click();
    });
    ApriPaginaInclinometro(*app, s);
    EXPECT_TRUE(pagina);
    EXPECT_TRUE(calibrazione);
    EXPECT_DOUBLE_EQ(app->Attrezzo->Corrente()->InclinometroDev.BollaDblDX, 1.0);
    EXPECT_TRUE(gen.ThreadAttivo()) << "restarted after the calibration";
    const std::uint64_t prima = gen.Cicli();
    ASSERT_TRUE(attendi([&] { return gen.Cicli() >= prima + 2; }));
    ContestoInclinometri(c, s);
    EXPECT_NEAR(c.Inclinometro1.X.Gradi, 1.5, 1e-9) << "the new bubble is in use";

    // The exit: the thread joined, the port closed, the bubble written.
    platform::FakeClock orologio;
    EXPECT_TRUE(VelkorTermina(*app, registro, AspettoTermina{}, orologio));
    EXPECT_FALSE(s.Inclinometri.InclinometroGen);
    EXPECT_EQ(PorteUsate().IndicePorta("COM2"), -1);
    TAttrezzo riletto;
    ToolFileLoadList(p.DirDrv, riletto);
    ASSERT_TRUE(riletto.Corrente());
    EXPECT_DOUBLE_EQ(riletto.Corrente()->InclinometroDev.BollaDblDX, 1.0);

    app.reset();
    fs::remove_all(dir);
}

} // namespace
} // namespace velkor

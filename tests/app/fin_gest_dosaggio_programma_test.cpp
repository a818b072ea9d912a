// labels: tools windows serial sections
//
// The dosing and nozzle windows in the program's real start-up, off-screen,
// with the section controller link running on a pseudo-terminal:
//  - the shell's F_SetGestDosaggio (the map's sprayer key) opens the dosing
//    window of a Sprayer 3 box: its pages, an automatic switch, and the
//    flow-meter calibration, whose text comes from the link's thread and
//    whose end the link reports once the dialog is cancelled; closing the
//    window writes the tool file;
//  - the shell's F_SetGestUgelli opens the nozzle window of a nozzle box over
//    the nozzle table read at start-up: a stale tip is replaced, the link
//    runs the nozzle test while the test page shows and stops it when the
//    page is left or the window closes, the machine page opens when the
//    password is typed key by key, and the description editor writes
//    NOZZLES.INF;
//  - the machine-area presets come from the settings: with presets in
//    VELKOR.INI (one in the old scrambled form, rewritten as its hash) they
//    open the lock and the built-in ones do not; without, the built-in ones
//    do.
// Every page is rendered to VELKOR_TEST_OUTPUT when it is set.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/finestre_attrezzo_wiring.h"
#include "app/support/qt_app.h"
#include "app/support/servizi_in_prova.h"
#include "app/testi_programma.h"
#include "core/attrezzo.h"
#include "core/funzioni_varie.h"
#include "core/ini_file.h"
#include "core/machine_password.h"
#include "core/traduzioni.h"
#include "peers/pty_peer.h"
#include "tools/device_names.h"
#include "tools/gestione_sezioni.h"
#include "tools/tool_file.h"
#include "tools/ugelli.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;

template <class T>
T* figlio(QWidget* w, const char* nome)
{
    return w->findChild<T*>(QString::fromLatin1(nome));
}

// Runs `azione` once the window named so shows modally.
void suFinestra(const char* nome, std::function<void(QWidget*)> azione)
{
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, nome, azione = std::move(azione)] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr || w->objectName() != QString::fromLatin1(nome))
            return;
        t->stop();
        t->deleteLater();
        azione(w);
    });
    t->start();
}

// Lets the window thread run until `f` holds (at most 15 s).
bool finoA(const std::function<bool()>& f)
{
    const auto fine = std::chrono::steady_clock::now() + 15s;
    while (!f()) {
        if (std::chrono::steady_clock::now() > fine)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

void salva(QWidget* w, const std::string& nome)
{
    const char* out = std::getenv("VELKOR_TEST_OUTPUT");
    if (out == nullptr || *out == '\0')
        return;
    std::filesystem::create_directories(out);
    w->grab().save(QString::fromStdString((std::filesystem::path(out) / (nome + ".png")).string()));
}

// The box's pseudo-terminal as the program lists it: a link in a link
// folder, named COM6 in the settings (the machine's own ports are listed
// beside it).
struct PortaBox {
    PortaBox()
    {
        static int n = 0;
        cartella = std::filesystem::temp_directory_path() /
                   ("velkor_box_link_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::create_directories(cartella);
        std::filesystem::create_symlink(pty.slavePath(), cartella / "vk6");
    }
    ~PortaBox()
    {
        std::error_code ec;
        std::filesystem::remove_all(cartella, ec);
    }
    std::string ini() const
    {
        const std::string link = (cartella / "vk6").string();
        return "[SerialPorts]\r\nLinkFolders=" + cartella.string() + "\r\nCOM6=" + link + "\r\n";
    }

    testpeers::PtyPair pty;
    testpeers::ReceiverPeer box{pty};
    std::filesystem::path cartella;
};

std::unique_ptr<TDatiAttrezzo> irroratrice(int tipo)
{
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Sprayer";
    t->DevAttrezzatura[0] = NomiControlloriSezioni()[static_cast<std::size_t>(tipo)];
    t->LargMax = 6.0;
    t->LargSezStr = "1.50#1.50#1.50#1.50";
    t->Sections = 4;
    t->GestioneSezioniDev.Porta = "COM6";
    t->GestioneSezioniDev.MillisecSezAttesa = 50;
    t->GestioneSezioniDev.MillisecGenAttesa = 50;
    return t;
}

TEST(FinGestDosaggioProgramma, DosingWindowFromTheMapCalibratesThroughTheLink)
{
    RegistraTestiProgramma(ListaTraduzioni());
    PortaBox porta;
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    attrezzi.push_back(irroratrice(static_cast<int>(TipoSezioni::Sprayer3)));
    test::ServiziInProva prova("dosaggio", 1, porta.ini(), std::move(attrezzi));
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;
    ASSERT_TRUE(s.GestioneSezioni);
    ASSERT_TRUE(s.GestioneSezioni->ThreadAttivo());
    ASSERT_TRUE(s.GestioneSezioni->Tipi().Ha(TipoSezioni::Sprayer3));

    bool visto = false;
    bool calibrato = false;
    suFinestra("FinGestDosaggio", [&](QWidget* w) {
        visto = true;
        EXPECT_EQ(figlio<QLabel>(w, "LbPageTitle")->text(), QStringLiteral("Ombrivo - Sprayer - Sections"));
        EXPECT_EQ(figlio<QLabel>(w, "LbPageNum")->text(), QStringLiteral("1 / 2"));
        EXPECT_EQ(figlio<QComboBox>(w, "CbPorta")->currentText(), QStringLiteral("COM6: - Bluetooth (BLE)"));
        salva(w, "FinGestDosaggio_page1");
        figlio<QPushButton>(w, "ImgPageDx")->click();
        EXPECT_EQ(figlio<QLabel>(w, "LbPageNum")->text(), QStringLiteral("2 / 2"));
        EXPECT_EQ(figlio<QStackedWidget>(w, "PGDosaggio")->currentIndex(), 2) << "the automatic page";
        figlio<QPushButton>(w, "ImgAuto_2")->click();
        EXPECT_EQ(figlio<QPushButton>(w, "ImgAuto_2")->text(), QStringLiteral("OFF"));
        salva(w, "FinGestDosaggio_page3");
        figlio<QPushButton>(w, "ImgPageDx")->click();

        // The calibration: the link's text arrives from its thread.
        suFinestra("FinCalibrazioneFlussometro", [&](QWidget* c) {
            calibrato = true;
            EXPECT_EQ(s.GestioneSezioni->ForzTaratura(), 1);
            auto* testo = figlio<QLabel>(c, "LbTaratura");
            EXPECT_EQ(testo->text(), QStringLiteral("650"));
            EXPECT_EQ(figlio<QPushButton>(c, "EdVolume")->text(), QStringLiteral("10 Ltr."));
            std::thread link([&s] { TestoTaraturaProgramma(s, "2000-2000-200"); });
            link.join();
            EXPECT_TRUE(finoA([&] { return testo->text() == QStringLiteral("2000-2000-200"); }));
            salva(c, "FinCalibrazioneFlussometro");
            figlio<QPushButton>(c, "ImgCancel")->click();
        });
        figlio<QPushButton>(w, "ImgCalibrazione")->click();
        // Cancelled: the link abandons at its next step and says so.
        EXPECT_TRUE(finoA([&] { return s.GestioneSezioni->ForzTaratura() == 0; }));
        figlio<QPushButton>(w, "ImgOK")->click();
    });
    ASSERT_TRUE(prova.Hooks.F_SetGestDosaggio);
    prova.Hooks.F_SetGestDosaggio();
    ASSERT_TRUE(visto);
    EXPECT_TRUE(calibrato);
    EXPECT_EQ(app.Attrezzo->Corrente()->GestioneSezioniDev.ImpLitro, 650) << "nothing stored when abandoned";

    // Opened from the map: closing wrote the tool file.
    TAttrezzo letto;
    ToolFileLoadList(app.Programma.DirDrv, letto);
    ASSERT_EQ(letto.Count(), 1);
    EXPECT_FALSE(letto.Corrente()->GestioneSezioniDev.SezioniAuto);
    EXPECT_TRUE(letto.Corrente()->GestioneSezioniDev.GeneraleAuto);
}

TEST(FinGestDosaggioProgramma, NozzleWindowRunsTheTestAndOpensTheMachinePage)
{
    static int n = 0;
    const auto drv = std::filesystem::temp_directory_path() /
                     ("velkor_ugelli_drv_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::create_directories(drv);
    {
        RUgelloTipo tipo;
        tipo.Nome = "Teejet XR";
        for (const char* c : {"Orange", "Green"}) {
            RUgelloDescr d;
            d.Nome1 = c[0] == 'O' ? "01" : "02";
            d.Nome2 = c;
            d.Colore = c[0] == 'O' ? 0x0080FF : 0x00C000;
            d.FontBianco = c[0] == 'G';
            d.ListaValori = {{2.0, 0.4}, {3.0, 0.5}};
            tipo.ListaDescr.push_back(d);
        }
        TTabellaUgelli t;
        t.Pubblica({tipo});
        ASSERT_TRUE(t.ToolUgelliSaveList(drv));
    }
    RegistraTestiProgramma(ListaTraduzioni());
    PortaBox porta;
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    attrezzi.push_back(irroratrice(static_cast<int>(TipoSezioni::Sprayer4)));
    attrezzi.back()->GestioneSezioniDev.TipoUgello = "Teejet XR";
    attrezzi.back()->GestioneSezioniDev.DescrUgello = {"09;Grey", "02;Green", "", ""};
    attrezzi.back()->GestioneSezioniDev.TipoNodo = 1; // TWIN
    test::ServiziInProva prova("ugelli", 1, "[Dir]\r\nDirDrv=" + drv.string() + "\r\n" + porta.ini(),
                               std::move(attrezzi));
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;
    ASSERT_TRUE(std::filesystem::equivalent(app.Programma.DirDrv, drv));
    ASSERT_EQ(ListaUgelli().Tipi()->size(), 1u) << "the nozzle table is read at start-up";
    ASSERT_TRUE(s.GestioneSezioni && s.GestioneSezioni->ModUgelli());

    bool visto = false;
    bool editor = false;
    suFinestra("FinGestUgelli", [&](QWidget* w) {
        visto = true;
        EXPECT_EQ(app.Attrezzo->Corrente()->GestioneSezioniDev.DescrUgello[0], "01;Orange")
            << "a tip no longer in the table is replaced";
        EXPECT_EQ(figlio<QLabel>(w, "LbPageNum")->text(), QStringLiteral("1 / 4"));
        salva(w, "FinGestUgelli_page1");
        auto* dx = figlio<QPushButton>(w, "ImgPageDx");
        dx->click();
        EXPECT_EQ(figlio<QPushButton>(w, "LbDescrUgello_1")->text(), QStringLiteral("01\nOrange"));
        EXPECT_FALSE(figlio<QPushButton>(w, "LbDescrUgello_3")->isVisible()) << "TWIN: two tips";
        salva(w, "FinGestUgelli_page2");

        // The description editor, from the type's settings key.
        suFinestra("FinSettaggiUgelli", [&](QWidget* e) {
            editor = true;
            auto* bar = figlio<QLineEdit>(e, "EdBar_2_1");
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->text(), QStringLiteral("2.0"));
            bar->setText(QStringLiteral("2,5"));
            figlio<QLineEdit>(e, "EdLMin_2_2")->setText(QStringLiteral("0.65"));
            salva(e, "FinSettaggiUgelli");
            figlio<QPushButton>(e, "ImgSalva")->click();
        });
        figlio<QPushButton>(w, "ImgSetTipoUgello")->click();

        // The test page: the link opens the test body while it shows.
        dx->click();
        EXPECT_TRUE(PaginaTestUgelliProgramma(s));
        EXPECT_TRUE(s.GestioneSezioni->DosTestUgelli());
        EXPECT_FALSE(figlio<QLabel>(w, "LbTestStato_3")->isVisible());
        salva(w, "FinGestUgelli_page3");
        dx->click();
        EXPECT_FALSE(s.GestioneSezioni->DosTestUgelli()) << "left the test page";

        // The lock page: the password typed key by key.
        auto* pwd = figlio<QLineEdit>(w, "EdPassword");
        EXPECT_EQ(pwd->echoMode(), QLineEdit::Password);
        salva(w, "FinGestUgelli_page4");
        for (const char* t : {"1", "12", "123", "1234"})
            pwd->setText(QString::fromLatin1(t));
        EXPECT_TRUE(finoA([&] { return figlio<QStackedWidget>(w, "PGUgelli")->currentIndex() == 4; }));
        EXPECT_EQ(figlio<QLabel>(w, "LbPageNum")->text(), QStringLiteral("4 / 4"));
        salva(w, "FinGestUgelli_page5");
        figlio<QComboBox>(w, "CbTipoNodo")->activated(2);
        EXPECT_EQ(app.Attrezzo->Corrente()->GestioneSezioniDev.TipoNodo, 2);
        for (int i = 0; i < 3; ++i) // round from the machine page, the lock page skipped
            dx->click();
        EXPECT_EQ(figlio<QLabel>(w, "LbPageNum")->text(), QStringLiteral("3 / 4"));
        EXPECT_TRUE(PaginaTestUgelliProgramma(s)) << "back on the test page";
        figlio<QPushButton>(w, "ImgOK")->click();
    });
    ASSERT_TRUE(prova.Hooks.F_SetGestUgelli);
    prova.Hooks.F_SetGestUgelli();
    ASSERT_TRUE(visto);
    EXPECT_TRUE(editor);
    EXPECT_FALSE(PaginaTestUgelliProgramma(s)) << "the window is gone";
    EXPECT_FALSE(s.GestioneSezioni->DosTestUgelli());

    TTabellaUgelli letta;
    ASSERT_TRUE(letta.ToolUgelliLoadList(drv));
    ASSERT_EQ(letta.Tipi()->size(), 1u);
    EXPECT_EQ((*letta.Tipi())[0].ListaDescr[1].ListaValori[0].Bar, 0.0) << "a comma is not a decimal point";
    EXPECT_DOUBLE_EQ((*letta.Tipi())[0].ListaDescr[1].ListaValori[1].LMin, 0.65);
    TAttrezzo letto;
    ToolFileLoadList(app.Programma.DirDrv, letto);
    ASSERT_EQ(letto.Count(), 1);
    EXPECT_EQ(letto.Corrente()->GestioneSezioniDev.DescrUgello[0], "01;Orange");
    EXPECT_EQ(letto.Corrente()->GestioneSezioniDev.TipoNodo, 2);
    std::error_code ec;
    std::filesystem::remove_all(drv, ec);
}

// The presets of the lock as the settings give them at start-up: the first
// case in the settings (the password in the old scrambled form, the change
// code hashed), the second without any, so the built-in ones apply again.
TEST(FinGestDosaggioProgramma, TheLockPresetsComeFromTheSettings)
{
    struct Caso {
        const char* nome;
        std::string ini;
        const char* pwdRespinta;    // a text that must not open the machine page
        const char* pwd;            // the preset password
        const char* codiceRespinto; // a text that must not allow a change
        const char* codice;         // the preset change code
    };
    const std::vector<Caso> casi = {
        {"dalle impostazioni",
         "[GENERAL]\r\nPwdSetMacchina=" + scrambleWithBase("5151", 3) + "\r\nCodePwdMacchina=" +
             HashSegreto("6161") + "\r\n",
         "1234", "5151", "4321", "6161"},
        {"predefinite", "", "5151", "1234", "6161", "4321"},
    };
    RegistraTestiProgramma(ListaTraduzioni());
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        PortaBox porta;
        std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
        attrezzi.push_back(irroratrice(static_cast<int>(TipoSezioni::Sprayer4)));
        test::ServiziInProva prova("preset_ugelli", 1, c.ini + porta.ini(), std::move(attrezzi));
        TApp& app = *prova.App;

        bool visto = false;
        suFinestra("FinGestUgelli", [&](QWidget* w) {
            visto = true;
            auto* pagine = figlio<QStackedWidget>(w, "PGUgelli");
            for (int i = 0; i < 4 && pagine->currentIndex() != 3; ++i)
                figlio<QPushButton>(w, "ImgPageDx")->click();
            ASSERT_EQ(pagine->currentIndex(), 3) << "the lock page";
            auto* pwd = figlio<QLineEdit>(w, "EdPassword");
            auto* codice = figlio<QLineEdit>(w, "EdChangeCode");
            auto* nuova = figlio<QLineEdit>(w, "EdNewPassword");

            // A wrong change code is checked (and counted) and allows nothing.
            const int codiciFalliti = GateCodePwdMacchina().Fallimenti();
            codice->setText(QString::fromLatin1(c.codiceRespinto));
            EXPECT_TRUE(finoA([&] { return GateCodePwdMacchina().Fallimenti() == codiciFalliti + 1; }));
            QApplication::processEvents();
            EXPECT_TRUE(nuova->isReadOnly());
            codice->setText(QString::fromLatin1(c.codice));
            EXPECT_TRUE(finoA([&] { return !nuova->isReadOnly(); })) << "the preset change code";
            figlio<QPushButton>(w, "ImgConfirm")->click(); // nothing typed: the old password stays

            const int pwdFallite = GatePwdSetMacchina().Fallimenti();
            pwd->setText(QString::fromLatin1(c.pwdRespinta));
            EXPECT_TRUE(finoA([&] { return GatePwdSetMacchina().Fallimenti() == pwdFallite + 1; }));
            QApplication::processEvents();
            EXPECT_EQ(pagine->currentIndex(), 3) << "still locked";
            pwd->setText(QString::fromLatin1(c.pwd));
            EXPECT_TRUE(finoA([&] { return pagine->currentIndex() == 4; })) << "the preset password";
            figlio<QPushButton>(w, "ImgOK")->click();
        });
        ASSERT_TRUE(prova.Hooks.F_SetGestUgelli);
        prova.Hooks.F_SetGestUgelli();
        ASSERT_TRUE(visto);
        EXPECT_TRUE(app.Attrezzo->Corrente()->GestioneSezioniDev.PwdSetMacchina.empty())
            << "the tool keeps no password of its own: the preset applies";

        // The scrambled value was read once: the settings now hold its hash;
        // a hash stays as it was; no key appears where there was none.
        IniFile ini;
        ASSERT_TRUE(ini.load(app.Programma.fileImpostazioni()));
        const std::string pwdIni = ini.readString("GENERAL", "PwdSetMacchina", "");
        const std::string codiceIni = ini.readString("GENERAL", "CodePwdMacchina", "");
        if (c.ini.empty()) {
            EXPECT_FALSE(ini.valueExists("GENERAL", "PwdSetMacchina"));
            EXPECT_FALSE(ini.valueExists("GENERAL", "CodePwdMacchina"));
        } else {
            EXPECT_TRUE(IsHashSegreto(pwdIni)) << "no scrambled value left";
            EXPECT_TRUE(VerificaSegreto(c.pwd, pwdIni));
            EXPECT_TRUE(IsHashSegreto(codiceIni));
            EXPECT_NE(c.ini.find("CodePwdMacchina=" + codiceIni + "\r\n"), std::string::npos)
                << "the hash is kept as it was";
        }
    }
}

} // namespace
} // namespace velkor

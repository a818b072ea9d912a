// labels: tools windows serial
//
// The tool settings window in the program and on its own, off-screen:
//  - from start-up, the shell's F_SetCampitor opens the window over the
//    current tool list; its logic, made as the program makes it, commits a
//    port for receiver 2 and channel 2 reopens on that pseudo-terminal; a
//    new configuration stops every device thread before any starts, in
//    order, and writes LastTool; an engaged autosteer is stopped before
//    every other device (its motor gets the stop frame) and started after
//    all of them, disengaged;
//  - the window itself: a changed rate committed by OK reaches the tool
//    file, the alignment frame fed from another thread shows on the window
//    thread, and every page is rendered (VELKOR_TEST_OUTPUT, when set);
//  - the simplified window of easy mode says what OK will remove, Cancel
//    keeps the configuration as it was and OK removes it.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/finestre_attrezzo_wiring.h"
#include "app/support/qt_app.h"
#include "app/support/servizi_in_prova.h"
#include "core/canali.h"
#include "core/gruppi_dispositivi.h"
#include "core/gnss_state.h"
#include "core/lavoro.h"
#include "core/ini_file.h"
#include "core/servizi_dispositivi.h"
#include "core/support/finti_dispositivi.h"
#include "core/traduzioni.h"
#include "guidance/guida_automatica_protocollo.h"
#include "peers/modbus_peer.h"
#include "peers/pty_peer.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "tools/qt/fin_campitor_dialog.h"
#include "tools/qt/fin_lavrendo_dialog.h"
#include "tools/tool_file.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;

// The search covers all descendants and gives null when no child has both this type and this
// object name. Most callers use the result at once, so the names passed here must match the ones
// the dialogs set.
template <class T>
T* figlio(QWidget* w, const char* nome)
{
    return w->findChild<T*>(QString::fromLatin1(nome));
}

// Runs `azione` once the tool window shows modally (the window may run
// event loops of its own before that, while it restarts what it changed).
void suFinestra(std::function<void(QWidget*)> azione)
{
    // The timer is armed before the caller opens the window, because a modal call does not return
    // until the window closes. It has no parent and deletes itself once it has fired.
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, azione = std::move(azione)] {
        QWidget* w = QApplication::activeModalWidget();
        // No modal window yet, or another one on top: keep polling at the next tick.
        if (w == nullptr || w->objectName() != QStringLiteral("FinCampitor"))
            return;
        // Stopped before the action runs, because the action may open a further modal window whose
        // event loop would let this timer fire again and run it twice. The deletion is deferred
        // since the running lambda, which holds `azione`, belongs to the timer's connection.
        t->stop();
        t->deleteLater();
        azione(w);
    });
    t->start();
}

struct Industria40Finta final : TIndustria40Gen {
    void Inizializza() override {}
    int DoppiaPorta1() const override { return 0; }
    int DoppiaPorta2() const override { return 0; }
    std::vector<Pressostato> Pressostati() const override { return {}; }
    std::optional<TIndustria40Dev> Scheda(std::int32_t) const override { return std::nullopt; }
    std::int32_t ValoreToVerde(std::int32_t, std::int32_t, std::int32_t v) const override { return v; }
};

TEST(FinCampitorProgramma, TheSectionButtonEditsTheCurrentImplementsSections)
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    attrezzi.push_back(std::make_unique<TDatiAttrezzo>());
    attrezzi.back()->LargSezStr = "T3.00";
    attrezzi.back()->LargMax = 6.0;
    attrezzi.back()->Sections = 2;
    test::ServiziInProva prova("campitor_sezioni", 1, "", std::move(attrezzi));
    TApp& app = *prova.App;
    ASSERT_TRUE(prova.Hooks.F_SetCampitor);

    // The section editor opens modally over the tool window: a section is
    // added and confirmed there, then the tool window is closed with OK.
    bool editor = false;
    // The action on the tool window arms a second timer before it clicks the button, because that
    // click stays inside the editor's event loop until the editor closes.
    suFinestra([&editor](QWidget* w) {
        auto* t = new QTimer;
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [t, &editor] {
            QWidget* m = QApplication::activeModalWidget();
            // The editor is recognised by its new-section button. While the tool window is still
            // the active one this finds nothing, and the timer goes on waiting.
            if (m == nullptr || m->findChild<QPushButton*>(QStringLiteral("SBSezNuova")) == nullptr)
                return;
            t->stop();
            t->deleteLater();
            editor = true;
            figlio<QPushButton>(m, "SBSezNuova")->click();
            figlio<QPushButton>(m, "SBAvanti")->click();
        });
        t->start();
        // This click returns only when the editor has been closed, so the OK that follows commits
        // sections already edited.
        figlio<QPushButton>(w, "ImgSetSections")->click();
        figlio<QPushButton>(w, "ImgOK")->click();
    });
    // Blocks until the tool window closes, which keeps the locals captured by reference alive
    // while the timers use them.
    prova.Hooks.F_SetCampitor();
    EXPECT_TRUE(editor);
    const auto t = app.Attrezzo->Corrente();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Sections, 3);
    EXPECT_EQ(t->LargSezStr, "F3.00#3.00");
    EXPECT_DOUBLE_EQ(t->LargMax, 12.0);
}

// Uses the same nested timers as the section test, but checks the outcome on disk: the names typed
// in the editor must be in the list file once both windows have closed.
TEST(FinCampitorProgramma, TheNameListButtonEditsTheTractorListInThePickListEditor)
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    attrezzi.push_back(std::make_unique<TDatiAttrezzo>());
    test::ServiziInProva prova("campitor_liste", 1, "", std::move(attrezzi));
    ASSERT_TRUE(prova.Hooks.F_SetCampitor);

    // The editor opens modally over the tool window; two names are saved.
    bool editor = false;
    suFinestra([&editor](QWidget* w) {
        auto* t = new QTimer;
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [t, &editor] {
            QWidget* m = QApplication::activeModalWidget();
            // The window is looked at only when there is one; its text field is what tells the
            // editor from the tool window beneath it.
            auto* testo = m == nullptr ? nullptr : m->findChild<QPlainTextEdit*>(QStringLiteral("MFileDiTesto"));
            if (testo == nullptr)
                return;
            t->stop();
            t->deleteLater();
            editor = true;
            testo->setPlainText(QStringLiteral("ROSSO 120\nVERDE 90"));
            figlio<QPushButton>(m, "ImgSalva")->click();
        });
        t->start();
        figlio<QPushButton>(w, "ImgSelToolName")->click();
        figlio<QPushButton>(w, "ImgOK")->click();
    });
    prova.Hooks.F_SetCampitor();
    EXPECT_TRUE(editor);
    // Read back from the drive folder and decoded to UTF-8 first. Searching for each name alone
    // keeps the check independent of the file's encoding and line endings.
    const auto bytes = platform::readFileBytes(prova.App->Programma.DirDrv / "MACHINE.INF");
    ASSERT_TRUE(bytes) << "the list file was not written";
    const std::string testo = platform::decodeText(*bytes).utf8;
    EXPECT_NE(testo.find("ROSSO 120"), std::string::npos) << testo;
    EXPECT_NE(testo.find("VERDE 90"), std::string::npos) << testo;
}

// Goes through the window twice: first by the shell's hook, to prove it opens, then as the bare
// logic object with the program's own dependencies, so that each commit can be checked on its own.
TEST(FinCampitorProgramma, CommitsRestartChannelsAndDevicesInOrder)
{
    // The pseudo-terminals come before the program because their paths go into its settings, which
    // map COM1 and COM5 onto them. Declared first, they also outlive the program that has them
    // open.
    testpeers::PtyPair pty1;
    testpeers::PtyPair pty2;
    testpeers::ReceiverPeer ascolto1(pty1);
    testpeers::ReceiverPeer ascolto2(pty2);
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    attrezzi.push_back(std::make_unique<TDatiAttrezzo>());
    attrezzi.back()->GPSPort_1 = "COM1";
    attrezzi.back()->GPSModelView = "593-712 UBLOX";
    test::ServiziInProva prova("campitor", 1,
                               "[GENERAL]\r\nAbilitaGPS2=1\r\n[SerialPorts]\r\nCOM1=" + pty1.slavePath() +
                                   "\r\nCOM5=" + pty2.slavePath() + "\r\n",
                               std::move(attrezzi));
    TApp& app = *prova.App;
    prova.Hooks.VKApriComunicazione(0);

    // The shell's window hook opens the window over the tool list.
    ASSERT_TRUE(prova.Hooks.F_SetCampitor);
    // This pass confirms without a change; it only shows that the hook reaches the window.
    bool visto = false;
    suFinestra([&visto](QWidget* w) {
        visto = true;
        figlio<QPushButton>(w, "ImgOK")->click();
    });
    prova.Hooks.F_SetCampitor();
    EXPECT_TRUE(visto);

    // Recording devices in the program's set, all running.
    std::vector<std::string> diario;
    using test::Finto;
    auto set = std::make_shared<ServiziDispositivi>();
    set->DspCaterpillarGen = std::make_shared<Finto<DispositivoGen>>("crawler", &diario, true);
    set->DspVendemmiatriceGen = std::make_shared<Finto<DispositivoGen>>("grape", &diario, true);
    set->IndBoxAttrezzo40Gen = std::make_shared<Finto<DispositivoGen>>("box", &diario, true);
    set->IndBoxTrattore40Gen = std::make_shared<Finto<DispositivoGen>>("tractor box", &diario, true);
    set->Industria40Gen = std::make_shared<Industria40Finta>();
    // An empty slot: the restart has to pass over it, and the diary gets no line for it.
    set->PiantaPaliGen = nullptr;
    // Through the program's builder: a commit's restart publishes the set
    // again from it.
    prova.S.Dispositivi.Modifica([&](ServiziDispositivi& sd) { sd = *set; });
    // Changing the builder does not alter the set readers see; publishing does. The copy shares
    // the same recorder objects, so their notes reach this diary.
    prova.S.Dispositivi.Pubblica();

    DipendenzeFinCampitor d = DipendenzeCampitorProgramma(app, prova.S);
    // A fixed port list replaces the program's own, so the result does not depend on the ports of
    // the machine running the test.
    d.ListaSeriali = [] { return std::vector<std::string>{"COM1: - GPS (ACM)", "COM5: - GPS (ACM)"}; };
    TFinCampitor w(d);
    w.Mostra();
    // Two ports give three entries, one more than the list supplied; the last, index 2, is COM5.
    ASSERT_EQ(w.Porte(2).size(), 3u);
    EXPECT_TRUE(w.Porta2Visibile());

    // Receiver 2 takes entry 2. The change is committed at once: the tool and the channel are
    // checked right after it, before any OK.
    w.PortaCambiata(2, 2);
    EXPECT_EQ(app.Attrezzo->Corrente()->GPSPort_2, "COM5");
    TZRCanalCom* c2 = app.ZRCommConf->Canale(2);
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->Port, "COM5");
    // A handle of zero or more means the port is really open, not just named in the channel's
    // settings.
    EXPECT_GE(c2->HandlePort.load(), 0) << "channel 2 reopened on its new port";

    // Drops whatever the steps so far recorded, so that only the restart caused by the new
    // configuration is compared.
    diario.clear();
    w.Aggiungi();
    // All four "off" lines come before the first "on", and both halves keep the same device order.
    // A restart done device by device would alternate them.
    const std::vector<std::string> atteso = {"off crawler", "off grape", "off box", "off tractor box",
                                             "on crawler",  "on grape",  "on box",  "on tractor box"};
    EXPECT_EQ(diario, atteso);
    EXPECT_EQ(app.Attrezzo->Count(), 2);
    // Indices count from zero: with two tools the added one is 1, and the same number must be in
    // the settings file as LastTool.
    EXPECT_EQ(app.Settings.ListaIndexAttrezzoCorrente.load(), 1);
    IniFile ini;
    ini.load(app.Programma.fileImpostazioni());
    EXPECT_EQ(ini.readString("GENERAL", "LastTool", ""), "1");
    EXPECT_TRUE(w.Conferma());
    // Loaded into a separate list, so the check sees what was written to disk. The added tool has
    // COM5 too: it took over the port chosen for the first one.
    TAttrezzo letto;
    ToolFileLoadList(app.Programma.DirDrv, letto);
    EXPECT_EQ(letto.Count(), 2);
    EXPECT_EQ(letto.Elemento(1)->GPSPort_2, "COM5");
    // The recorders point at `diario`, which is destroyed before `prova`; they are taken out here
    // so that the program's own exit does not find them in its set.
    prova.S.Dispositivi.Svuota();
}

// A recording device that also notes, before each of its own starts and
// stops, whether the program's autosteer runs at that moment.
template <class Base>
struct SpiaGuida : test::Finto<Base> {
    // The devices start out as running, so a restart has something to stop. The autosteer is held
    // by reference and must outlive the spy.
    SpiaGuida(std::string nome, std::vector<std::string>* diario, const TGuidaAutomaticaGen& guida)
        : test::Finto<Base>(std::move(nome), diario, true), guida_(guida)
    {
    }
    void AttivaThread() override
    {
        // Noted before the base records its own line, so each start or stop leaves a pair in the
        // diary: the autosteer's state, then the device's action.
        nota();
        test::Finto<Base>::AttivaThread();
    }
    void DisattThread() override
    {
        nota();
        test::Finto<Base>::DisattThread();
    }
    // `this->` is needed because `diario_` belongs to a base that depends on the template
    // parameter.
    void nota() { this->diario_->push_back(guida_.ThreadAttivo() ? "autosteer running" : "autosteer stopped"); }
    const TGuidaAutomaticaGen& guida_;
};

// The pile driver's slot takes its own base type, so the spy is built on that and adds the one
// answer the base asks for.
struct PiantaPaliSpia final : SpiaGuida<TPiantaPaliGen> {
    using SpiaGuida::SpiaGuida;
    bool ModPiantaViti() const override { return false; }
};

// Engages a real autosteer against two Modbus peers, then adds a configuration. The spies show the
// autosteer's state at each device's stop and start, and the motor peer counts the stop frames.
TEST(FinCampitorProgramma, CommitsStopTheEngagedAutosteerFirstAndStartItLast)
{
    testpeers::PtyPair motore, sensore;
    testpeers::ModbusPeer driver(motore);
    testpeers::ModbusPeer angolo(sensore);
    // Integer division: the register holds 273.
    angolo.ImpostaRegistro(0, 70000 / 256);
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    {
        auto t = std::make_unique<TDatiAttrezzo>();
        t->Attrezzatura = "Seeder";
        // COM1 has no pseudo-terminal in the settings below; positions are written straight into
        // the instrument's records by the `ricevitore` thread.
        t->GPSPort_1 = "COM1";
        t->GPSModelView = "481-274 B UNICORE RTK"; // a model of the list: the window keeps it
        t->DevMacchina[0] = "Automatic pilot";
        TGuidaAutomaticaDev& g = t->GuidaAutomaticaDev;
        // COM2 and COM3 are the names the settings below map onto the motor's and the angle
        // sensor's pseudo-terminals.
        g.Porta = "COM2";
        g.PortaSensAng = "COM3";
        g.TypeSensAng = 1;
        g.BaudRateSensAng = {115200, 115200};
        g.ComMinimo = 100;
        g.ComMassimo = 500;
        attrezzi.push_back(std::move(t));
    }
    test::ServiziInProva prova(
        "campitor_guida", 1,
        "[SerialPorts]\r\nCOM2=" + motore.slavePath() + "\r\nCOM3=" + sensore.slavePath() + "\r\n",
        std::move(attrezzi));
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;
    ASSERT_TRUE(s.GuidaAutomatica.Gen);
    TGuidaAutomaticaGen& guida = *s.GuidaAutomatica.Gen;
    ASSERT_TRUE(guida.ThreadAttivo());

    // Steering: a job in its working phase, a fixed RTK position beside
    // the pass, and code 6111.
    {
        // The job is filled in completely before it is handed over. The current pass, 1, has to
        // match the number of the only pass in the list.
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
    // Rewrites the same fix every 20 ms so that its message time stays recent for the whole test,
    // including the restart. Being declared after the program, the thread is stopped and joined
    // before the program goes away, even when an ASSERT leaves early.
    std::jthread ricevitore([&app](std::stop_token st) {
        while (!st.stop_requested()) {
            app.Strumento->Scrivi([](GnssRecords& r) {
                r.Strumento.StatoGPS.EstGPSCentro = 50.0;
                r.Strumento.StatoGPS.NordGPSCentro = -0.30;
                r.Strumento.StatoGPS.Direz = 100.0;
                r.Strumento.StatoGPS.Speed = 2.0;
                r.Strumento.Precisione.NavValid = 4;
                r.Strumento.Precisione.IsFixed = true;
                r.Strumento.ChkCom1_LastValidMessage = platform::systemClock().now();
            });
            std::this_thread::sleep_for(20ms);
        }
    });
    // The order matters: wait until the autosteer reports -1, disengaged, then give the code, then
    // expect 1, engaged.
    ASSERT_TRUE(driver.Attendi([&] { return guida.Automatico() == -1; }));
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 6111, CicloCalcoli{});
    ASSERT_EQ(guida.Automatico(), 1);
    // Being engaged is not enough: the start command must have reached the motor, so that the stop
    // frame counted later ends a movement that really began.
    ASSERT_TRUE(driver.Attendi([&] { return driver.Scritture(kRegControllo, kAvvioPercorso0) >= 1; }));

    // The devices around the autosteer in the order, noting its state.
    std::vector<std::string> diario;
    auto set = std::make_shared<ServiziDispositivi>();
    set->DspCaterpillarGen = std::make_shared<SpiaGuida<DispositivoGen>>("crawler", &diario, guida);
    set->IndBoxTrattore40Gen = std::make_shared<SpiaGuida<DispositivoGen>>("tractor box", &diario, guida);
    set->Industria40Gen = std::make_shared<Industria40Finta>();
    set->PiantaPaliGen = std::make_shared<PiantaPaliSpia>("pile driver", &diario, guida);
    s.Dispositivi.Modifica([&](ServiziDispositivi& sd) { sd = *set; });
    s.Dispositivi.Pubblica();

    DipendenzeFinCampitor d = DipendenzeCampitorProgramma(app, s);
    d.ListaSeriali = [] { return std::vector<std::string>{"COM1: - GPS (ACM)"}; };
    TFinCampitor w(d);
    w.Mostra();
    ASSERT_EQ(guida.Automatico(), 1) << "opening the window changed nothing";
    // Stop frames may have been written before this point, so the checks below compare with this
    // count and not with zero.
    const int stop = driver.Scritture(kRegControllo, kStop);
    w.Aggiungi();
    // Three stops and three starts, each preceded by the autosteer's state, make twelve entries.
    // "autosteer stopped" before "off crawler" proves it went first; the same before "on pile
    // driver" proves it had not yet come back.
    const std::vector<std::string> atteso = {
        "autosteer stopped", "off crawler", "autosteer stopped", "off tractor box", "autosteer stopped",
        "off pile driver",   "autosteer stopped", "on crawler", "autosteer stopped", "on tractor box",
        "autosteer stopped", "on pile driver"};
    EXPECT_EQ(diario, atteso);
    // The frame crosses the pseudo-terminal, so the first check waits for it; the exact count
    // after that rules out a second one.
    EXPECT_TRUE(driver.Attendi([&] { return driver.Scritture(kRegControllo, kStop) > stop; }));
    EXPECT_EQ(driver.Scritture(kRegControllo, kStop), stop + 1) << "the motor's stop frame, once";
    EXPECT_EQ(guida.Automatico(), -1) << "started again disengaged";
    EXPECT_TRUE(guida.ThreadAttivo());
    EXPECT_EQ(app.Attrezzo->Count(), 2);

    // The writer ends before the test takes its devices out; the spies refer to `diario` and to
    // the autosteer and must not stay in the program's set.
    ricevitore.request_stop();
    ricevitore.join();
    s.Dispositivi.Svuota();
}

// ---- the window on its own

class FinCampitorQt : public ::testing::Test {
protected:
    // No program is started for these tests: the dialog works on a list of one tool, a temporary
    // folder and callbacks that note what it asks for.
    void SetUp() override
    {
        std::vector<std::unique_ptr<TDatiAttrezzo>> v;
        auto t = std::make_unique<TDatiAttrezzo>();
        t->Macchina = "Fendt 724";
        t->GPSPort_1 = "COM4";
        t->GPSModelView = "481-285 B UNICORE DOUBLE RTK";
        t->DevAttrezzatura[0] = "Inclinometer VG50";
        t->LargMax = 6.0;
        t->Sections = 4;
        v.push_back(std::move(t));
        lista_.Sostituisci(std::move(v), 0);
        // The process id keeps test processes running at the same time out of each other's folder,
        // which TearDown deletes whole.
        cartella_ = std::filesystem::temp_directory_path() / ("velkor_campitor_qt_" + std::to_string(::getpid()));
        std::filesystem::create_directories(cartella_);
        Trad_LoadFinCampitor(ListaTraduzioni());
    }
    void TearDown() override { std::filesystem::remove_all(cartella_); }

    // The callbacks keep a pointer to the fixture, so a dialog made from them must not outlive the
    // test.
    DipendenzeFinCampitor dip()
    {
        DipendenzeFinCampitor d;
        d.Attrezzo = &lista_;
        d.DirDrv = cartella_;
        d.Edizione = [] { return ContestoEdizione{'B', 2, 0}; };
        // Every option set here is on; in this state the window has the seven pages the first test
        // counts.
        d.Stato = [] {
            StatoCampitor s;
            s.PrecisaDir = true;
            s.DoppioAttivo = true;
            s.TriploAttivo = true;
            s.EscavatoreAbilitato = true;
            s.PosizioneAttrezzo = true;
            return s;
        };
        d.ListaSeriali = [] { return std::vector<std::string>{"COM1: - Serial port", "COM4: - GPS (ACM)"}; };
        d.Macchine = [] { return std::vector<std::string>{"Fendt 724"}; };
        d.AggAntennaGPS = [this](int c) { canali_.push_back(c); };
        d.RiavviaDispositivi = [this](bool, bool) { ++riavvii_; };
        return d;
    }

    static void salva(QWidget* w, const std::string& nome)
    {
        const char* out = std::getenv("VELKOR_TEST_OUTPUT");
        // Unset or empty means no pictures are wanted; the tests then run the same checks without
        // writing files.
        if (out == nullptr || *out == '\0')
            return;
        std::filesystem::create_directories(out);
        w->grab().save(QString::fromStdString((std::filesystem::path(out) / (nome + ".png")).string()));
    }

    TAttrezzo lista_;
    std::filesystem::path cartella_;
    std::vector<int> canali_;
    int riavvii_ = 0;
};

TEST_F(FinCampitorQt, ARateChangedAndConfirmedReachesTheToolFile)
{
    bool visto = false;
    suFinestra([this, &visto](QWidget* w) {
        visto = true;
        EXPECT_EQ(figlio<QLabel>(w, "LbPageNum")->text(), QStringLiteral("1 / 7"));
        EXPECT_EQ(figlio<QPushButton>(w, "EdToolName")->text(), QStringLiteral("Fendt 724"));
        EXPECT_EQ(figlio<QLabel>(w, "LbSections")->text(), QStringLiteral("6.00 m. (4)"));
        auto* pagine = figlio<QStackedWidget>(w, "PGCampitor");
        for (int i = 0; i < 7; ++i) {
            // The picture is named after the page's own index and not after the loop counter, so a
            // name always matches the page it shows.
            salva(w, "FinCampitor_page" + std::to_string(pagine->currentIndex() + 1));
            figlio<QPushButton>(w, "ImgPageDx")->click();
        }
        EXPECT_EQ(pagine->currentIndex(), 0) << "seven visible pages and round";
        // Opening the window and turning pages may have called the callback; only the calls made
        // by the rate change are to count.
        canali_.clear();
        auto* rate = figlio<QComboBox>(w, "CbGPSFrequency");
        // The signal is emitted by hand because `activated` stands for a user's choice: setting
        // the index from code would not send it. Entry 4 is the rate of 20 checked below.
        emit rate->activated(4);
        EXPECT_EQ(canali_, std::vector<int>{0}) << "a new rate reopens the channels";
        figlio<QPushButton>(w, "ImgOK")->click();
    });
    // Runs the window modally; the action above works inside this call and ends it with OK.
    EXPECT_EQ(F_SetCampitor(dip(), {}), QDialog::Accepted);
    ASSERT_TRUE(visto);
    EXPECT_EQ(lista_.Corrente()->GPSFrequency, 20);
    TAttrezzo letto;
    // The list in memory was checked first; a fresh list read from the folder proves that the file
    // was written too.
    ToolFileLoadList(cartella_, letto);
    ASSERT_EQ(letto.Count(), 1);
    EXPECT_EQ(letto.Corrente()->GPSFrequency, 20);
}

TEST_F(FinCampitorQt, TheAlignmentFrameComesFromAnotherThread)
{
    std::vector<std::string> postati;
    InterazioniCampitor i;
    i.PulsanteAllineamento = [&postati](const std::string& c) { postati.push_back(c); };
    TFinCampitorDialog w(dip(), i);
    // Shown without a modal loop, so events are handled only where the test asks for it.
    w.show();
    // The empty second text leaves the OK button hidden, and the third is the code the Cancel
    // button will send.
    std::thread calcoli([&w] { w.FinestraCalibrazione("Heading adjustment 0/100 m", "", "HEADING_ANNULLA"); });
    calcoli.join();
    auto* cornice = figlio<QWidget>(&w, "FrmCalibrazione");
    // The call has returned and its thread has ended, yet nothing is visible: the request waits in
    // the window thread's event queue until processEvents runs.
    EXPECT_FALSE(cornice->isVisible()) << "shown on the window thread, not on the caller's";
    QApplication::processEvents();
    ASSERT_TRUE(cornice->isVisible());
    EXPECT_EQ(figlio<QLabel>(&w, "LbTesto")->text(), QStringLiteral("Heading adjustment 0/100 m"));
    auto* ok = figlio<QPushButton>(&w, "FrmImgOK");
    auto* cancel = figlio<QPushButton>(&w, "FrmImgCancel");
    EXPECT_FALSE(ok->isVisible());
    // Half of the space left over goes on each side: in a frame 400 wide, a button 100 wide would
    // sit at 150.
    EXPECT_EQ(cancel->x(), (cornice->width() - cancel->width()) / 2) << "a single button is centred";
    salva(&w, "FinCampitor_frame");
    // The click both hides the frame and passes on the code given with it, exactly once.
    cancel->click();
    EXPECT_FALSE(cornice->isVisible());
    EXPECT_EQ(postati, std::vector<std::string>{"HEADING_ANNULLA"});
}

} // namespace
} // namespace velkor

namespace velkor {
namespace {

TEST(FinLavrendoQt, EasyModeShowsWhatOkRemovesAndCancelKeepsIt)
{
    Trad_LoadFinCampitor(ListaTraduzioni());
    TAttrezzo lista;
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    v.push_back(std::make_unique<TDatiAttrezzo>());
    v.back()->GPSPort_1 = "COM4";
    v.back()->GPSPort_2 = "COM5";
    v.back()->LargMax = 6.0;
    v.back()->Sections = 4;
    lista.Sostituisci(std::move(v), 0);
    // A copy by value, taken before any window opens, to compare the whole configuration after
    // Cancel.
    const TDatiAttrezzo prima = *lista.Corrente();
    const auto cartella = std::filesystem::temp_directory_path() / ("velkor_lavrendo_qt_" + std::to_string(::getpid()));
    std::filesystem::create_directories(cartella);
    DipendenzeFinLavrendo d;
    d.Attrezzo = &lista;
    d.DirDrv = cartella;
    d.ListaSeriali = [] { return std::vector<std::string>{"COM4: - GPS (ACM)"}; };
    // Cancel has to come first: it leaves the tool as it was, so the second window starts from the
    // same state and shows the same text. After OK, COM5 would be gone and the label check would
    // fail.
    for (bool ok : {false, true}) {
        TFinLavrendoDialog w(d, {});
        w.show();
        EXPECT_EQ(figlio<QLabel>(&w, "LbRimossi")->text(), QStringLiteral("OK: − GPS 2: COM5"));
        EXPECT_EQ(figlio<QLabel>(&w, "LbSections")->text(), QStringLiteral("6.00 m. (4)"));
        if (const char* out = std::getenv("VELKOR_TEST_OUTPUT"); out != nullptr && *out != '\0' && !ok)
            w.grab().save(QString::fromStdString((std::filesystem::path(out) / "FinLavrendo.png").string()));
        // Clicked in both passes, so that Cancel has a real change to discard and OK one to
        // commit.
        figlio<QPushButton>(&w, "ImgActSprayer")->click();
        figlio<QPushButton>(&w, ok ? "ImgOK" : "ImgCancel")->click();
        if (!ok) {
            EXPECT_EQ(*lista.Corrente(), prima) << "Cancel keeps the configuration";
        }
    }
    // The loop ended with the OK pass: the second receiver's port is gone and the sprayer's device
    // is in the first slot.
    EXPECT_EQ(lista.Corrente()->GPSPort_2, "");
    EXPECT_EQ(lista.Corrente()->DevAttrezzatura[0], "Ombrivo - Sprayer 3 - Sections");
    std::filesystem::remove_all(cartella);
}

} // namespace
} // namespace velkor

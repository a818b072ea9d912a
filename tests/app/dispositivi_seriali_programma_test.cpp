// labels: serial-devices
// The serial implement devices on the program's real start-up (in
// process): a tool whose device slot names the seed-flow board, its board
// on a pseudo-terminal behind [SerialPorts]. The board is started with the
// device threads, polled, its alarm turns the pass colour to the alarm
// scheme, and the exit stops it within the deadline and releases the port.
// A crawler board on its tool: code 6132 through the command table presses
// its left button for a second, and the exit leaves its channels at rest.
// The devices' settings windows: opened from the tool window's device slot
// for each running device of the group, in the group's order; each on its
// own for the port loader, the restarts and the grape lasers' bin pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/fin_dsp_seriali.h"
#include "app/servizi_programma.h"
#include "app/support/qt_app.h"
#include "app/support/servizi_in_prova.h"
#include "core/qt/fin_aggiorna_valore.h"
#include "core/support/finti_dispositivi.h"
#include "core/traduzioni.h"
#include "core/funzioni_grafiche.h"
#include "core/view_porta.h"
#include "app/dispositivi_wiring.h"
#include "display/recording_canvas.h"
#include "devices/qt/calibrazione_canali_dialog.h"
#include "core/attrezzo.h"
#include "core/gruppi_dispositivi.h"
#include "core/servizi_dispositivi.h"
#include "devices/dsp_controllo_semi.h"
#include "devices/dsp_vendemmiatrice.h"
#include "devices/profili_industria40.h"
#include "guidance/thread_calcoli.h"
#include "peers/attesa.h"
#include "peers/dispositivi_seriali_peer.h"
#include "positioning/porte_usate.h"
#include "positioning/trasporto_dispositivi.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;

using testpeers::attendi;

std::vector<std::unique_ptr<TDatiAttrezzo>> controlloSemi()
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Controllo Semi";
    t->DevAttrezzatura[1] = "050 - 722";
    t->DspControlloSemiDev.Porta = "COM2";
    t->DspControlloSemiDev.NumAlarms = 3;
    tutti.push_back(std::move(t));
    return tutti;
}

TEST(DispositiviSerialiProgramma, SeedBoardStartsColoursThePassAndStopsAtExit)
{
    testpeers::PtyPair pty;
    testpeers::SchedaSerialePeer scheda(pty);
    std::atomic<bool> allarme{false};
    testpeers::SchedaSerialePeer::Scollega scollega{scheda};
    scheda.risposta([&](const std::string&) {
        return std::string(allarme.load() ? "In1=OFF\r\nIn2=ON\r\n" : "In1=OFF\r\nIn2=OFF\r\n");
    });
    test::OpzioniProva o;
    o.Lettera = 'A';
    auto prova = std::make_unique<test::ServiziInProva>("dsp_semi", 1, "[SerialPorts]\r\nCOM2=" + pty.slavePath() + "\r\n",
                                                        controlloSemi(), o);

    // In the published set, started with the device threads; the meter is
    // there too, idle (not on this tool).
    const auto insieme = serviziDispositivi();
    ASSERT_TRUE(insieme && insieme->DspControlloSemiGen && insieme->DspDistanziometroGen);
    TDspControlloSemiGen& semi = *insieme->DspControlloSemiGen;
    ASSERT_TRUE(attendi([&] { return semi.ThreadAttivo(); }));
    EXPECT_FALSE(insieme->DspDistanziometroGen->ThreadAttivo());
    EXPECT_TRUE(Dispositivi1Attivo(*insieme));
    ASSERT_TRUE(scheda.attendi([](const auto& v) { return v.size() >= 2; }));
    EXPECT_EQ(scheda.ricevuti().front().testo, "01");
    EXPECT_FALSE(semi.AllarmeAttivo());

    // Without an alarm the pass keeps the operator's scheme; with one, the
    // alarm scheme.
    ASSERT_TRUE(AbilitaColorePassate(*insieme));
    std::vector<int> schemi;
    const ImpostaSchemaColore registra = [&](int schema, std::int32_t&, std::int32_t&) { schemi.push_back(schema); };
    std::int32_t running = 0;
    std::int32_t finished = 0;
    GestioneColorePassate(*insieme, 2, registra, running, finished);
    allarme.store(true);
    ASSERT_TRUE(attendi([&] { return semi.AllarmeAttivo(); }));
    EXPECT_EQ(semi.AllarmiAttivi(), (std::vector<bool>{false, true, false}));
    GestioneColorePassate(*insieme, 2, registra, running, finished);
    EXPECT_EQ(schemi, (std::vector<int>{2, SchemaAllarmeSemi(2)}));

    // The alarm shows in the seed panel of the map (shown while the board
    // runs): the second of the three cells red, the others green.
    {
        test::DisegnoInProva disegno(*prova);
        TApp& app = *prova->App;
        app.ViewPorta->FormVirtual = kPaginaMappa;
        VKAbilitaBarraSottostante(*app.ViewPorta, DispositiviAttiviProgramma(prova->S));
        ASSERT_TRUE(app.ViewPorta->Pannelli()->Pnl_DspCtrlSemi.Visibile);
        ASSERT_TRUE(disegno.Frame());
        const TRect pannello = app.ViewPorta->Pannelli()->Pnl_DspCtrlSemi.Area;
        std::vector<std::uint32_t> celle;
        for (const RecordedCall& c : disegno.Canvas().callsOf("rectangle"))
            if (c.args.size() == 4 && c.args[0] >= pannello.Left && c.args[1] >= pannello.Top &&
                c.args[3] <= pannello.Bottom && c.args[3] - c.args[1] == pannello.Height())
                celle.push_back(static_cast<std::uint32_t>(c.state.fillColour.r << 16 | c.state.fillColour.g << 8 |
                                                           c.state.fillColour.b));
        EXPECT_EQ(celle, (std::vector<std::uint32_t>{0x008000, 0xFF0000, 0x008000}));
    }

    // The exit: stopped within the deadline, the port released, no more
    // requests.
    EXPECT_TRUE(prova->Termina());
    EXPECT_FALSE(PorteUsate().Slot("COM2").has_value());
    const std::size_t dopo = scheda.ricevuti().size();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(scheda.ricevuti().size(), dopo);
}

// The grape harvester's bin lasers in the program: the bins' panel is drawn
// in the map frame while they run, and while the grape harvester's profile
// runs it adds the total of the volumes in the profile's unloading marks.
TEST(DispositiviSerialiProgramma, GrapeBinsShowTheUnloadedTotalWhileTheProfileRuns)
{
    testpeers::PtyPair pty;
    testpeers::SchedaSerialePeer metri(pty);
    testpeers::SchedaSerialePeer::Scollega scollega{metri};
    metri.rispostaMetro([](std::uint8_t a) -> std::optional<std::string> {
        return testpeers::FrameDistanza(a, a == 0 ? 900 : 1200);
    });
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Gregoire";
    t->DevAttrezzatura[0] = "Vendemmiatrice - Laser";
    auto& dev = t->DspVendemmiatriceDev;
    dev.Porta = "COM2";
    dev.MisH1Sx = dev.MisH1Dx = 1.2;
    dev.MisH2Sx = dev.MisH2Dx = 1.5;
    dev.MisL1Sx = dev.MisL1Dx = 1.6;
    dev.MisL2Sx = dev.MisL2Dx = 0.8;
    dev.MisL4Sx = dev.MisL4Dx = 2.0;
    attrezzi.push_back(std::move(t));
    test::OpzioniProva o;
    o.Lettera = 'A';
    auto prova = std::make_unique<test::ServiziInProva>("dsp_cassoni", 1,
                                                        "[SerialPorts]\r\nCOM2=" + pty.slavePath() + "\r\n",
                                                        std::move(attrezzi), o);
    const auto insieme = serviziDispositivi();
    ASSERT_TRUE(insieme && insieme->DspVendemmiatriceGen);
    auto* laser = dynamic_cast<TDspVendemmiatrice*>(insieme->DspVendemmiatriceGen.get());
    ASSERT_NE(laser, nullptr);
    ASSERT_TRUE(attendi([&] { return laser->MisOK(false) && laser->MisOK(true); }));

    // Two unloadings marked by the profile on the map.
    TApp& app = *prova->App;
    for (const char* testo : {"1_1.25", "2_2.5"}) {
        ROgg o;
        o.Tipo = kGraficaVendemmiatrice;
        o.Testo = testo;
        app.ViewPorta->VKElGr.AddObjRecord(o);
    }
    const auto scritte = [&] {
        test::DisegnoInProva disegno(*prova);
        app.ViewPorta->FormVirtual = kPaginaMappa;
        EXPECT_TRUE(disegno.Frame());
        std::vector<std::string> v;
        for (const RecordedCall& c : disegno.Canvas().callsOf("text"))
            v.push_back(c.text);
        return v;
    };
    const auto ha = [](const std::vector<std::string>& v, const std::string& t) {
        return std::find(v.begin(), v.end(), t) != v.end();
    };
    // The profile does not run: the bins without a total.
    EXPECT_FALSE(ha(scritte(), "3.75"));
    // It runs (a stand-in in the published set): the total of its marks.
    auto conProfilo = std::make_shared<ServiziDispositivi>(*serviziDispositivi());
    conProfilo->IndVendemmiatriceGen = std::make_shared<test::Finto<DispositivoGen>>("grape", nullptr, true);
    RegistraServiziDispositivi(conProfilo);
    EXPECT_TRUE(ha(scritte(), "3.75"));
    EXPECT_TRUE(prova->Termina());
}

TEST(DispositiviSerialiProgramma, CrawlerAnswersItsCodesAndRestsAtExit)
{
    testpeers::PtyPair pty;
    testpeers::SchedaSerialePeer scheda(pty);
    scheda.risposta([](const std::string&) { return std::string("In1=OFF\r\nIn2=OFF\r\nIn3=OFF\r\n"); });
    std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Caterpillar";
    t->DevAttrezzatura[0] = "050 - 328";
    t->DspCaterpillarDev.Porta = "COM2";
    tutti.push_back(std::move(t));
    test::OpzioniProva o;
    o.Lettera = 'A';
    auto prova = std::make_unique<test::ServiziInProva>(
        "dsp_caterpillar", 1, "[SerialPorts]\r\nCOM2=" + pty.slavePath() + "\r\n", std::move(tutti), o);
    ServiziProgramma& s = prova->S;
    const auto insieme = serviziDispositivi();
    ASSERT_TRUE(insieme && insieme->DspCaterpillarGen);
    auto* cingolato = dynamic_cast<TDspCaterpillarGen*>(insieme->DspCaterpillarGen.get());
    ASSERT_NE(cingolato, nullptr);
    ASSERT_TRUE(attendi([&] { return cingolato->ThreadAttivo(); }));
    ASSERT_TRUE(scheda.attendi([](const auto& v) { return !v.empty(); }));

    // 6132 through the command table: the left button steers fully.
    ASSERT_TRUE(s.Tabella);
    CicloCalcoli ciclo;
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 6132, ciclo);
    ASSERT_TRUE(scheda.attendi(
        [](const auto& v) { return !v.empty() && v.back().testo == "01all=1023A1000B0C0D0E0F0G0H"; }));
    // Not in the working phase (no job): 6131 leaves the automatic off.
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 6131, ciclo);
    EXPECT_EQ(cingolato->Automatico(), 0);

    EXPECT_TRUE(prova->Termina());
    ASSERT_FALSE(scheda.ricevuti().empty());
    EXPECT_EQ(scheda.ricevuti().back().testo, "01all=0A0B0C0D0E0F0G0H");
}

// Runs `f` on the modal window `nome` once it shows (the windows are
// modal); a window that never comes fails the test and closes what is open.
void quandoAperta(const QString& nome, std::function<void(QWidget*)> f, int tentativi = 500)
{
    QTimer::singleShot(10, [=] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->objectName() == nome) {
            f(w);
            return;
        }
        if (tentativi > 0) {
            quandoAperta(nome, f, tentativi - 1);
            return;
        }
        ADD_FAILURE() << "no window " << nome.toStdString();
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
    });
}

void fotografa(QWidget* w, const std::string& nome)
{
    if (const char* out = std::getenv("VELKOR_TEST_OUTPUT"))
        w->grab().save(QString::fromStdString((std::filesystem::path(out) / (nome + ".png")).string()));
}

template <class T = QPushButton>
T* figlio(QWidget* w, const char* nome)
{
    auto* c = w->findChild<T*>(QLatin1String(nome));
    EXPECT_NE(c, nullptr) << nome;
    return c;
}

void premi(QWidget* w, const char* nome)
{
    if (auto* b = figlio(w, nome))
        b->click();
}

// The colour of the device's window (shown or still being filled),
// 0x00BBGGRR as the restart's cue gives it.
std::uint32_t coloreFinestra()
{
    QWidget* w = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName().startsWith(QStringLiteral("TFinDsp")))
            w = t;
    if (!w)
        return 0xFFFFFFFF;
    const QColor c = w->palette().color(QPalette::Window);
    return static_cast<std::uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// A tool list of one tool, the windows' dependencies over it, and a diary
// of the device's stops and starts with the window's colour at each.
struct BancoFinestra {
    explicit BancoFinestra(std::unique_ptr<TDatiAttrezzo> t)
    {
        static const bool testi = [] {
            Trad_LoadDspSeriali(ListaTraduzioni());
            return true;
        }();
        (void)testi;
        std::vector<std::unique_ptr<TDatiAttrezzo>> v;
        v.push_back(std::move(t));
        Attrezzo.Sostituisci(std::move(v), 0);
        D.Attrezzo = &Attrezzo;
        D.Ferma = [this] { Diario.push_back(coloreFinestra() == 0x008080 ? "stop olive" : "stop"); };
        D.Avvia = [this] { Diario.push_back(coloreFinestra() == 0x008000 ? "start green" : "start"); };
        D.ListaSeriali = [this](std::vector<std::string>& righe, const std::string& porta) {
            righe = Porte;
            for (std::size_t i = 0; i < righe.size(); ++i)
                if (righe[i].substr(0, righe[i].find(':')) == porta)
                    return static_cast<int>(i);
            return -1;
        };
        D.Valore = [this](double v, double lo, double hi, int, QWidget*) -> std::optional<double> {
            Limiti.emplace_back(lo, hi);
            if (Valori.empty())
                return std::nullopt;
            const double x = Valori.front();
            Valori.erase(Valori.begin());
            (void)v;
            return x;
        };
    }
    TDatiAttrezzo Letto() const { return *Attrezzo.Corrente(); }

    TAttrezzo Attrezzo;
    DipendenzeFinDsp D;
    std::vector<std::string> Porte{"COM2: - Serial port"};
    std::vector<std::string> Diario;
    std::vector<double> Valori; // the editor's answers, in turn
    std::vector<std::pair<double, double>> Limiti;
};

std::unique_ptr<TDatiAttrezzo> attrezzoFinestre()
{
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Prova dispositivi";
    return t;
}

// The port loader: a port the machine no longer has is replaced (passing
// over the built-in COM1 when another one is there) and the device is
// restarted on it at once, with the window's colour cue.
TEST(FinestreDspSeriali, PortLoaderReplacesAMissingPortAndRestarts)
{
    struct Caso {
        const char* nome;
        std::vector<std::string> porte;
        std::string porta;
        std::string attesa;
        std::vector<std::string> diario;
    };
    const std::vector<Caso> casi = {
        {"COM9 among COM1 and COM3", {"COM1: - Serial port", "COM3: - Serial port"}, "COM9", "COM3",
         {"stop olive", "start green"}},
        {"only COM1", {"COM1: - Serial port"}, "COM9", "COM1", {"stop olive", "start green"}},
        {"the port is there", {"COM1: - Serial port", "COM3: - Serial port"}, "COM1", "COM1", {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        auto t = attrezzoFinestre();
        t->DspControlloSemiDev.Porta = c.porta;
        BancoFinestra b(std::move(t));
        b.Porte = c.porte;
        quandoAperta(QStringLiteral("TFinDspControlloSemi"), [&](QWidget* w) {
            auto* porta = figlio<QComboBox>(w, "CbPorta");
            if (porta) {
                EXPECT_EQ(porta->currentText().toStdString().substr(0, c.attesa.size()), c.attesa);
            }
            auto* titolo = figlio<QLabel>(w, "LbPageTitle");
            if (titolo) {
                EXPECT_EQ(titolo->text(), "Prova dispositivi");
            }
            EXPECT_EQ(w->size(), QSize(800, 600));
            premi(w, "ImgOK");
        });
        F_SetDspControlloSemi(b.D);
        EXPECT_EQ(b.Letto().DspControlloSemiDev.Porta, c.attesa);
        EXPECT_EQ(b.Diario, c.diario);
    }
}

// What restarts the device: the seed board's sensors at once, the meter's
// address when the window closes, the speed even when its list is left
// without a choice; the request texts go straight into the settings.
TEST(FinestreDspSeriali, ChangesTakeEffectAtOnceAndRestartWhereNeeded)
{
    {
        auto t = attrezzoFinestre();
        t->DspControlloSemiDev.Porta = "COM2";
        t->DspControlloSemiDev.NumAlarms = 32;
        BancoFinestra b(std::move(t));
        b.Valori = {8};
        b.D.Velocita = [](const std::string&, const std::vector<std::string>&, QWidget*) {
            return std::optional<std::string>();
        };
        quandoAperta(QStringLiteral("TFinDspControlloSemi"), [&](QWidget* w) {
            premi(w, "ImgNumAlarms");
            EXPECT_EQ(b.Diario, (std::vector<std::string>{"stop olive", "start green"}));
            EXPECT_EQ(b.Limiti.back(), (std::pair<double, double>(1, 1000)));
            if (auto* n = figlio(w, "ImgNumAlarms")) {
                EXPECT_EQ(n->text(), "Alarms number: 8");
            }
            fotografa(w, "fin_dsp_controllo_semi");
            if (auto* cmd = figlio<QLineEdit>(w, "EdCmd")) {
                EXPECT_EQ(cmd->maxLength(), 2);
                cmd->setText("07");
            }
            EXPECT_EQ(b.Letto().DspControlloSemiDev.Cmd, "07");
            premi(w, "ImgSetBaudRate"); // left without a choice
            EXPECT_EQ(b.Diario.size(), 4u);
            premi(w, "ImgOK");
        });
        F_SetDspControlloSemi(b.D);
        EXPECT_EQ(b.Letto().DspControlloSemiDev.NumAlarms, 8);
        EXPECT_EQ(b.Letto().DspControlloSemiDev.BaudRate, 115200);
    }
    {
        auto t = attrezzoFinestre();
        t->DspDistanziometroDev.Porta = "COM2";
        BancoFinestra b(std::move(t));
        quandoAperta(QStringLiteral("TFinDspDistanziometro"), [&](QWidget* w) {
            if (auto* chr = figlio<QLineEdit>(w, "EdChr")) {
                chr->setText("01");
            }
            EXPECT_TRUE(b.Diario.empty());
            premi(w, "ImgOK");
        });
        F_SetDspDistanziometro(b.D);
        EXPECT_EQ(b.Letto().DspDistanziometroDev.Chr, "01");
        EXPECT_EQ(b.Diario, (std::vector<std::string>{"stop olive", "start green"}));
    }
    {
        auto t = attrezzoFinestre();
        t->DspControlloPiomboDev.Porta = "COM2";
        BancoFinestra b(std::move(t));
        b.Valori = {25};
        quandoAperta(QStringLiteral("TFinDspControlloPiombo"), [&](QWidget* w) {
            premi(w, "ImgLimiteBlocco");
            if (auto* l = figlio(w, "ImgLimiteBlocco")) {
                EXPECT_EQ(l->text(), "Stops the lead when the tip goes down 25 cm");
            }
            if (auto* cmd = figlio<QLineEdit>(w, "EdCmd")) {
                EXPECT_EQ(cmd->maxLength(), 3);
            }
            fotografa(w, "fin_dsp_controllo_piombo");
            premi(w, "ImgOK");
        });
        F_SetDspControlloPiombo(b.D);
        EXPECT_EQ(b.Letto().DspControlloPiomboDev.LimiteBlocco, 25);
        EXPECT_TRUE(b.Diario.empty()); // read at every cycle
    }
    {
        // The scanner's area limits hold each other.
        auto t = attrezzoFinestre();
        t->DspScannerMietitrebbiaDev.Porta = "COM2";
        BancoFinestra b(std::move(t));
        b.Valori = {40, 30};
        quandoAperta(QStringLiteral("TFinDspScannerMietitrebbia"), [&](QWidget* w) {
            premi(w, "ImgAreaMax");
            premi(w, "ImgAreaMin");
            ASSERT_EQ(b.Limiti.size(), 2u);
            EXPECT_EQ(b.Limiti[0], (std::pair<double, double>(10, 1000)));
            EXPECT_EQ(b.Limiti[1], (std::pair<double, double>(0, 40)));
            EXPECT_NE(w->findChild<QLineEdit*>("EdCmdSens"), nullptr);
            fotografa(w, "fin_dsp_scanner_mietitrebbia");
            premi(w, "ImgOK");
        });
        F_SetDspScannerMietitrebbia(b.D);
        EXPECT_EQ(b.Letto().DspScannerMietitrebbiaDev.AreaMax, 40);
        EXPECT_EQ(b.Letto().DspScannerMietitrebbiaDev.AreaMin, 30);
    }
}

// The crawler's window opens the channel calibration of the crawler's own
// record.
TEST(FinestreDspSeriali, CrawlerWindowOpensItsCalibration)
{
    auto t = attrezzoFinestre();
    t->DspCaterpillarDev.Porta = "COM2";
    BancoFinestra b(std::move(t));
    bool calibrazione = false;
    quandoAperta(QStringLiteral("TFinDspCaterpillar"), [&](QWidget* w) {
        fotografa(w, "fin_dsp_caterpillar");
        QTimer::singleShot(50, [&] {
            auto* c = qobject_cast<TFinSettaggiDspCalibrazioneDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(c, nullptr);
            calibrazione = c->Modello().DspCaterpillar;
            c->reject();
        });
        premi(w, "ImgCalibrazione");
        premi(w, "ImgOK");
    });
    F_SetDspCaterpillar(b.D);
    EXPECT_TRUE(calibrazione);
}

// The grape lasers' four pages: the addresses (a changed one restarts the
// device when the page turns), the heights with the meters' last distance,
// and each bin, whose values are copied to the other bin while it has none
// and whose height follows from its section.
TEST(FinestreDspSeriali, GrapeLaserPagesAndBins)
{
    auto t = attrezzoFinestre();
    t->DspVendemmiatriceDev.Porta = "COM2";
    BancoFinestra b(std::move(t));
    b.D.MisSch = [](bool destro) { return destro ? 1.25 : 1.5; };
    quandoAperta(QStringLiteral("TFinDspVendemmiatrice"), [&](QWidget* w) {
        auto* contatore = figlio<QLabel>(w, "LbPageNum");
        ASSERT_NE(contatore, nullptr);
        EXPECT_EQ(contatore->text(), "1 / 4");
        if (auto* sx = figlio<QLabel>(w, "LbChrDistSx")) {
            EXPECT_EQ(sx->text(), "Command (SX)");
        }
        fotografa(w, "fin_dsp_vendemmiatrice_1");
        if (auto* dx = figlio<QLineEdit>(w, "EdChrDistDx")) {
            dx->setText("02");
        }
        premi(w, "ImgPageDx");
        EXPECT_EQ(contatore->text(), "2 / 4");
        EXPECT_EQ(b.Diario, (std::vector<std::string>{"stop olive", "start green"}));
        premi(w, "ImgMisuraSx");
        premi(w, "ImgMisuraDx");
        EXPECT_DOUBLE_EQ(b.Letto().DspVendemmiatriceDev.MisH2Sx, 1.5);
        EXPECT_DOUBLE_EQ(b.Letto().DspVendemmiatriceDev.MisH2Dx, 1.25);
        fotografa(w, "fin_dsp_vendemmiatrice_2");
        premi(w, "ImgPageDx");
        // Left bin: top 1.6 (copied to the right), bottom 0.8 (at most the
        // top), side 1.0: height 0.92; then a side of 0.3 is refused.
        b.Valori = {1.6, 0.8, 1.0, 0.3};
        premi(w, "ImgMisL1Sx");
        premi(w, "ImgMisL2Sx");
        EXPECT_EQ(b.Limiti.back(), (std::pair<double, double>(0.0, 1.6)));
        premi(w, "ImgMisL3Sx");
        premi(w, "ImgMisL3Sx");
        const TDspVendemmiatriceDev v = b.Letto().DspVendemmiatriceDev;
        EXPECT_DOUBLE_EQ(v.MisL1Dx, 1.6);
        EXPECT_DOUBLE_EQ(v.MisL3Sx, 1.0);
        EXPECT_NEAR(v.MisH1Sx, 0.9165, 1e-4);
        if (auto* r = figlio<QLabel>(w, "LbRifiutato")) {
            EXPECT_FALSE(r->text().isEmpty());
        }
        fotografa(w, "fin_dsp_vendemmiatrice_3");
        premi(w, "ImgPageSx");
        if (auto* h = figlio(w, "ImgMisH1Sx")) {
            EXPECT_EQ(h->text(), "0.92");
        }
        premi(w, "ImgPageSx");
        premi(w, "ImgPageSx");
        EXPECT_EQ(contatore->text(), "4 / 4"); // wraps round
        premi(w, "ImgOK");
    });
    F_SetDspVendemmiatrice(b.D);
    EXPECT_EQ(b.Letto().DspVendemmiatriceDev.ChrDistDx, "02");
    EXPECT_EQ(b.Diario.size(), 2u); // no second restart on OK
}

// The tool window's device slot of the first group on the real start-up:
// the window of the running seed board (the group's other devices are
// stopped and open nothing); its sensors changed through the program's
// value editor restart it with as many records, on the same port. The
// board's pseudo-terminal is offered as a linked port (as a radio bridge's
// is), so the window's port list names it and keeps it.
TEST(FinestreDspSeriali, TheGroupsSlotOpensTheRunningDevicesWindow)
{
    testpeers::PtyPair pty;
    testpeers::SchedaSerialePeer scheda(pty);
    testpeers::SchedaSerialePeer::Scollega scollega{scheda};
    scheda.risposta([](const std::string&) { return std::string("In1=OFF\r\nIn2=OFF\r\nIn3=OFF\r\n"); });
    const std::filesystem::path collegamenti =
        std::filesystem::temp_directory_path() / ("velkor_dsp_link_" + std::to_string(::getpid()));
    std::filesystem::remove_all(collegamenti);
    std::filesystem::create_directories(collegamenti);
    std::filesystem::create_symlink(pty.slavePath(), collegamenti / "scheda0");
    test::OpzioniProva o;
    o.Lettera = 'A';
    auto prova = std::make_unique<test::ServiziInProva>(
        "dsp_finestre", 1,
        "[SerialPorts]\r\nLinkFolders=" + collegamenti.string() + "\r\nCOM2=" + (collegamenti / "scheda0").string() +
            "\r\n",
        controlloSemi(), o);
    ServiziProgramma& s = prova->S;
    const auto insieme = serviziDispositivi();
    ASSERT_TRUE(insieme && insieme->DspControlloSemiGen && insieme->DspCaterpillarGen);
    ASSERT_TRUE(attendi([&] { return insieme->DspControlloSemiGen->ThreadAttivo(); }));
    EXPECT_FALSE(insieme->DspCaterpillarGen->ThreadAttivo());

    std::vector<std::string> aperte;
    quandoAperta(QStringLiteral("TFinDspControlloSemi"), [&](QWidget* w) {
        aperte.push_back(w->objectName().toStdString());
        if (auto* titolo = figlio<QLabel>(w, "LbPageTitle")) {
            EXPECT_EQ(titolo->text(), "Controllo Semi");
        }
        if (auto* porta = figlio<QComboBox>(w, "CbPorta")) {
            EXPECT_TRUE(porta->currentText().startsWith("COM2:")) << porta->currentText().toStdString();
        }
        // The program's value editor: 8 sensors.
        quandoAperta(QStringLiteral("FinAggiornaValore"), [](QWidget* e) {
            auto* ed = e->findChild<QLineEdit*>("EdValore");
            ASSERT_NE(ed, nullptr);
            ed->setText("8");
            emit ed->textEdited("8");
            premi(e, "ImgOK");
        });
        premi(w, "ImgNumAlarms");
        premi(w, "ImgOK");
    });
    EXPECT_TRUE(s.Famiglie.ApriFinestra(FinestraDispositivo::Dispositivi1, nullptr));
    EXPECT_EQ(aperte, (std::vector<std::string>{"TFinDspControlloSemi"}));
    EXPECT_EQ(prova->App->Attrezzo->Corrente()->DspControlloSemiDev.NumAlarms, 8);
    EXPECT_TRUE(insieme->DspControlloSemiGen->ThreadAttivo());
    EXPECT_EQ(insieme->DspControlloSemiGen->AllarmiAttivi().size(), 8u);
    EXPECT_EQ(prova->App->Attrezzo->Corrente()->DspControlloSemiDev.Porta, "COM2");
    // Restarted on its board.
    const std::size_t prima = scheda.ricevuti().size();
    EXPECT_TRUE(scheda.attendi([prima](const auto& v) { return v.size() >= prima + 2; }));
    // The second group's slot: the plumb lock is stopped, nothing opens.
    EXPECT_TRUE(s.Famiglie.ApriFinestra(FinestraDispositivo::Dispositivi2, nullptr));
    EXPECT_TRUE(prova->Termina());
    std::filesystem::remove_all(collegamenti);
}

} // namespace
} // namespace velkor

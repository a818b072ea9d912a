// labels: devices industry40 network rowfollow i40windows panels telemetry webcam
// The Industry 4.0 board layer on the real start-up, in process: the step
// "Industria40" puts the layer into the published device set and starts a
// test profile (playing a profile's calls to the layer) that reads a LAN
// board on the HTTP peer behind [LanBoards]. What the board says reaches the
// section switching, the information column, the bar and the new-job page;
// code 6101 through the program's command table resets the litres; the exit
// stops the profile within its bound.
// Then the implement box profile as the program makes it: a catalogue model
// in the current tool's implement slot starts from start-up, publishes what
// its LAN board says and gives the start picture; the row-crop cultivator's
// row following is engaged and jogged through the command table and drives
// the box, which is left neutral at exit. The channel calibration window
// (no opener yet) edits the program's current tool off-screen.
// The boards' settings window opens from the tool window's Industry 4.0
// slot and restarts the group on a connection change; the six sensor
// range windows edit the current tool's side on Save only.
#include <sys/stat.h>

#include <QApplication>
#include <QRegularExpression>
#include <QLineEdit>
#include <QComboBox>
#include <QLabel>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/dispositivi_wiring.h"
#include "app/industria40_wiring.h"
#include "app/info_su_server_wiring.h"
#include "app/webcam_wiring.h"
#include "core/traduzioni.h"
#include "app/pulsanti_wiring.h"
#include "app/support/qt_app.h"
#include "app/support/lancio_programma.h"
#include "app/support/servizi_in_prova.h"
#include "app/profili_industria40_wiring.h"
#include "core/bottoni.h"
#include "core/funzioni_grafiche.h"
#include "core/gruppi_dispositivi.h"
#include "core/lavoro.h"
#include "core/stato_shell.h"
#include "core/view_porta.h"
#include "devices/profili_industria40.h"
#include "peers/scheda_industria40_peer.h"
#include "core/servizi_dispositivi.h"
#include "devices/box_attrezzo40.h"
#include "devices/industria40.h"
#include "devices/industria40_auto.h"
#include "devices/qt/calibrazione_canali_dialog.h"
#include "devices/qt/info_su_server_dialog.h"
#include "devices/qt/settaggi_sensori_industria40_dialog.h"
#include "tools/fin_campitor.h"
#include "display/image_files.h"
#include "guidance/comandi.h"
#include "jobs/conn_server.h"
#include "peers/camera_finta.h"
#include "peers/ftp_peer.h"
#include "peers/http_peer.h"
#include "peers/inclinometri_peer.h"
#include "positioning/geometria_macchina.h"
#include "tools/device_names.h"
#include "tools/implement_catalogue.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;

// The implement box as a profile drives the layer: at its start the LAN
// board of the implement, two section inputs and a flow meter; then, on
// its thread, every read the board's gate lets through.
class ProfiloInProva final : public DispositivoGen {
public:
    explicit ProfiloInProva(ServiziProgramma& s) : s_(s) {}
    ~ProfiloInProva() override { DisattThread(); }

    bool ThreadAttivo() const override { return attivo_.load(); }
    void AttivaThread() override
    {
        TIndustria40* ind = s_.Industria40.get();
        if (!ind || attivo_.load())
            return;
        ind->ImpostaModi(1, false, true);
        ind->OttieniPorte1();
        porta_ = ind->Porta(1);
        ind->NewSensore(TipoSensore::Sezione, porta_, "sez1", 0, "");
        ind->NewSensore(TipoSensore::Sezione, porta_, "sez2", 0, "");
        ind->NewSensore(TipoSensore::Flussometro, porta_, "flu1", 0, "");
        ind->NewSensore(TipoSensore::InclinazioneDX, porta_, "ix", 0, "");
        ind->ImpostaDefault(true, true);
        ind->SettaggioDefault();
        attivo_ = true;
        thread_ = std::jthread([this, ind](std::stop_token st) {
            while (!st.stop_requested()) {
                if (ind->ValoreAttesa(porta_) && ind->DeviceAttivo()) {
                    ind->SetParametri(ind->RicezioneStatus(porta_, st), porta_);
                    ++letture;
                }
                std::this_thread::sleep_for(2ms);
            }
            std::lock_guard lock(m_);
            attivo_ = false;
            cv_.notify_all();
        });
    }
    void DisattThread() override
    {
        SegnalaArresto();
        AttendiArresto(std::chrono::steady_clock::now() + 2000ms);
    }
    void SegnalaArresto() override
    {
        ++richiesteArresto;
        thread_.request_stop();
    }
    bool AttendiArresto(std::chrono::steady_clock::time_point scadenza) override
    {
        std::unique_lock lock(m_);
        if (!cv_.wait_until(lock, scadenza, [this] { return !attivo_.load(); }))
            return false;
        lock.unlock();
        if (thread_.joinable())
            thread_.join();
        return true;
    }

    std::atomic<int> letture{0};
    std::atomic<int> richiesteArresto{0};

private:
    ServiziProgramma& s_;
    std::string porta_;
    std::atomic<bool> attivo_{false};
    std::mutex m_;
    std::condition_variable cv_;
    std::jthread thread_;
};

std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzoConScheda()
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    auto t = std::make_unique<TDatiAttrezzo>();
    // An Industry 4.0 device of the catalogue names the side, so the
    // board's values get their columns in the bar below the map (the test
    // profile stands in for the model's own).
    t->Attrezzatura = "Mappe di Resa Mietitrebbia";
    t->DevAttrezzatura[1] = "Mietitrebbia - Massey 1";
    t->LargMax = 6.0;
    TIndustria40Dev& d = t->Industria40Dev[0];
    d.ModComunicaz = 1;
    d.Indirizzo1 = "192.168.1.201";
    d.Attesa1 = 10;
    d.TensioneSuVolt[1] = 250;
    d.FlussoSuLitri[1] = 10;
    v.push_back(std::move(t));
    return v;
}

std::string pagina(int sez1, int sez2, int flusso)
{
    return "<response><sez1>" + std::to_string(sez1) + "</sez1><sez2>" + std::to_string(sez2) + "</sez2><flu1>" +
           std::to_string(flusso) + "</flu1><ix>2.5</ix></response>";
}

// A step at the Industry 4.0 place that puts the test profile into the
// published device set.
void registraProfilo(RegistroSistema& r, ServiziProgramma& s, std::shared_ptr<ProfiloInProva>& profilo)
{
    profilo = std::make_shared<ProfiloInProva>(s);
    PassoSistema p;
    p.Nome = "ProfiloInProva";
    p.Posto = PassoCreazione::Industria40;
    p.Crea = [&s, profilo](TApp&) {
        s.Dispositivi.Modifica([&](ServiziDispositivi& d) { d.IndBoxAttrezzo40Gen = profilo; });
    };
    r.Registra(std::move(p));
}

std::string iniScheda(const testpeers::HttpPeer& scheda)
{
    return "[LanBoards]\r\n192.168.1.201=" + scheda.address() + "\r\nConnectTimeoutMs=200\r\nTotalTimeoutMs=400\r\n";
}

TEST(Industria40Programma, BoardReadingsReachTheProgramAndTheExitStopsTheProfile)
{
    testpeers::HttpPeer scheda({{"/status.xml", pagina(3000, 0, 0)}});
    scheda.answerUnknown(true);
    std::shared_ptr<ProfiloInProva> profilo;
    test::OpzioniProva o;
    o.Lettera = 'A';
    o.Passi = [&profilo](RegistroSistema& r, ServiziProgramma& s) {
        registraProfilo(r, s, profilo);
    };
    const std::string ini = iniScheda(scheda);
    // Free passes: the implement's defaults apply to them.
    test::ServiziInProva prova("industria40", 4, ini, attrezzoConScheda(), o);
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;

    // The layer is in the published set, initialised and read by the
    // running profile.
    const auto set = serviziDispositivi();
    ASSERT_TRUE(set && set->Industria40Gen);
    EXPECT_EQ(set->Industria40Gen.get(), s.Industria40.get());
    ASSERT_TRUE(profilo->ThreadAttivo());
    EXPECT_EQ(set->Industria40Gen->DoppiaPorta1(), 1);
    EXPECT_TRUE(s.Server.Industria40Attivo && s.Server.Industria40Attivo());
    EXPECT_FALSE(app.Programma.DisabledTrackM3.load()) << "the implement records its lines";
    EXPECT_TRUE(app.Settings.FaiCont_Free.load());

    // A hooked job in its working phase.
    {
        auto w = std::make_shared<TWork>();
        w->Modalita = 4;
        w->Fase = FaseDiLavoro(4);
        w->Agganciato = 100;
        w->AreaFatta = 10000.0;
        app.Lavoro.Sostituisci(w);
    }
    // Section 1 is open on the board, section 2 closed.
    ASSERT_TRUE(testpeers::attendi([&] { return s.Sezioni.SezioneAperta(1); }));
    EXPECT_FALSE(s.Sezioni.SezioneAperta(2));
    EXPECT_TRUE(s.Sezioni.SezioniDaScheda());

    // The flow meter counts what the board adds while hooked.
    scheda.setPage("/status.xml", pagina(3000, 0, 650));
    ASSERT_TRUE(testpeers::attendi([] { return LitriFlussometroProgramma() == 65.0; }));
    // The material cell of the information column shows them per area unit.
    {
        test::DisegnoInProva disegno(prova);
        app.ViewPorta->FormVirtual = kPaginaMappa;
        ASSERT_TRUE(disegno.Frame());
        std::string materiale;
        for (const RecordedCall& c : disegno.Canvas().callsOf("text"))
            if (c.text.find(" Lt/") != std::string::npos)
                materiale = c.text;
        EXPECT_NE(materiale.find("65.00 Lt/"), std::string::npos) << materiale;
        // The implement's bar below the map (laid out as the shell does when
        // the map page shows): the board's cells, the flow meter's one a
        // button inside the shown panel.
        ASSERT_TRUE(prova.Hooks.DispositiviAttivi);
        VKAbilitaBarraSottostante(*app.ViewPorta, prova.Hooks.DispositiviAttivi());
        ASSERT_TRUE(disegno.Frame());
        const TPannello& pannello = app.ViewPorta->Pannelli()->Pnl_IndTool;
        ASSERT_TRUE(pannello.Visibile);
        bool cellaLitri = false;
        for (const RecordedCall& c : disegno.Canvas().callsOf("text"))
            cellaLitri = cellaLitri || (c.text.find("65") == 0 && pannello.Area.Contains(static_cast<int>(c.args[0]),
                                                                                           static_cast<int>(c.args[1])));
        EXPECT_TRUE(cellaLitri);
        TButtons& tasti = app.ViewPorta->BtnsGraf;
        const int i = tasti.FindBtnIndexByCode(6101);
        ASSERT_GE(i, 0);
        const TVKBtn flusso = tasti.Copia()[static_cast<std::size_t>(i)];
        EXPECT_EQ(flusso.Status, kBtnNormale);
        EXPECT_TRUE(pannello.Area.Contains(flusso.Area.Left, flusso.Area.Top));
        // A touch at its rectangle gives code 6101, which the program's
        // command table executes: the litres restart from 0.
        tasti.LastPressed.store(0);
        ASSERT_GE(tasti.ClickButtonByArea((flusso.Area.Left + flusso.Area.Right) / 2,
                                          (flusso.Area.Top + flusso.Area.Bottom) / 2, true),
                  0);
        ASSERT_EQ(tasti.LastPressed.load(), 6101);
        s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, tasti.LastPressed.load(), CicloCalcoli{});
        EXPECT_EQ(LitriFlussometroProgramma(), 0.0);

        // Row following channels declared: the automatic panel takes the
        // implement panel's place, which is hidden; its flow meter cell no
        // longer answers a touch.
        TDispositiviAttivi conAutomatico = prova.Hooks.DispositiviAttivi();
        conAutomatico.Industria40AutoAutomatico = true;
        VKAbilitaBarraSottostante(*app.ViewPorta, conAutomatico);
        ASSERT_TRUE(disegno.Frame());
        EXPECT_FALSE(app.ViewPorta->Pannelli()->Pnl_IndTool.Visibile);
        EXPECT_EQ(tasti.Copia()[static_cast<std::size_t>(i)].Status, kBtnNascosto);
        tasti.LastPressed.store(0);
        EXPECT_EQ(tasti.ClickButtonByArea((flusso.Area.Left + flusso.Area.Right) / 2,
                                          (flusso.Area.Top + flusso.Area.Bottom) / 2, true),
                  -1);
        EXPECT_EQ(tasti.LastPressed.load(), 0);
        VKAbilitaBarraSottostante(*app.ViewPorta, prova.Hooks.DispositiviAttivi());
    }
    scheda.setPage("/status.xml", pagina(0, 3000, 700));
    ASSERT_TRUE(testpeers::attendi([&] { return LitriFlussometroProgramma() == 5.0 && s.Sezioni.SezioneAperta(2); }));
    EXPECT_FALSE(s.Sezioni.SezioneAperta(1));

    // The bar and the new-job page follow the layer.
    const StatoBarra barra = StatoBarraDa(app);
    EXPECT_TRUE(barra.Industria40Attivo);
    EXPECT_TRUE(barra.Industria40DefaultAbilitaLinee);
    EXPECT_FALSE(barra.AggancioDaBox) << "the hook button is in use with one pressure switch";
    app.Settings.PulsAggancio = 0;
    EXPECT_TRUE(StatoBarraDa(app).AggancioDaBox);
    // The implement's tilt is a source of the machine geometry.
    ContestoGeometria geo;
    ContestoIndustria40(geo);
    EXPECT_TRUE(geo.Industria40ToolAttivo);
    EXPECT_TRUE(geo.Industria40Tool.Attiva);
    EXPECT_TRUE(geo.Industria40Tool.X.Usa);
    EXPECT_DOUBLE_EQ(geo.Industria40Tool.X.Gradi, 2.5);
    EXPECT_FALSE(geo.Industria40Tool.Y.Usa);
    EXPECT_FALSE(geo.Industria40Trac.Attiva);
    ASSERT_TRUE(s.NewJob);
    const ContestoNewJob nj = s.NewJob->Contesto();
    EXPECT_TRUE(nj.Industria40Attivo);
    EXPECT_TRUE(nj.Industria40FaiContorno);

    // The exit asks the profile and waits for it within the exit's bound.
    EXPECT_TRUE(prova.Termina());
    EXPECT_EQ(profilo->richiesteArresto.load(), 1);
    EXPECT_FALSE(profilo->ThreadAttivo());
    EXPECT_GT(profilo->letture.load(), 2);
}

// Telemetry on the real start-up: the running Industry 4.0 profile switches
// it on (the boards' default), the worker sends the seven files to the FTPS
// peer, the map shows the result; the web-app password of VELKOR.INI moves
// into the credentials file and never comes back; the exit stops the worker.
TEST(TelemetriaProgramma, SevenFilesReachThePeerAndTheMapShowsTheResult)
{
    if (!testpeers::FtpPeer::available(true))
        GTEST_SKIP() << "pyftpdlib with TLS not installed";
    testpeers::FtpPeerOptions fo;
    fo.tls = true;
    fo.password = std::string(kPasswordServerFtpPredefinita); // the data server's account too
    testpeers::FtpPeer ftp(fo);
    std::filesystem::create_directories(ftp.root() / "users" / "AB12CD");
    std::filesystem::create_directories(ftp.root() / "Settaggi GuidaAuto");
    testpeers::HttpPeer scheda({{"/status.xml", pagina(3000, 0, 0)}});
    scheda.answerUnknown(true);
    std::shared_ptr<ProfiloInProva> profilo;
    test::OpzioniProva o;
    o.Passi = [&profilo](RegistroSistema& r, ServiziProgramma& s) {
        registraProfilo(r, s, profilo);
        // The picture the program would take from the drawing.
        s.Telemetria.Schermo = [] {
            SchermoTelemetria i;
            i.Larghezza = 32;
            i.Altezza = 24;
            i.Pixel.assign(32 * 24 * 4, 0x40);
            return i;
        };
    };
    const std::string ini = iniScheda(scheda) +
                            "[InfoSuServer]\r\nHost=127.0.0.1\r\nPorta=" + std::to_string(ftp.port()) +
                            "\r\nUtenteFtp=" + fo.user + "\r\nPasswordFtp=" + fo.password +
                            "\r\nRichiediTLS=1\r\nFileCA=" + ftp.caFile().string() +
                            "\r\nCodUtente=AB12CD\r\nUtente=Mario\r\nPassword=WebPw-51d0\r\nTimeOut=100\r\nChangePassword=1\r\n"
                            "[ServerFTP]\r\nHost=127.0.0.1\r\nPorta=" + std::to_string(ftp.port()) +
                            "\r\nUtente=" + fo.user + "\r\nRichiediTLS=1\r\nFileCA=" + ftp.caFile().string() + "\r\n";
    auto attrezzi = attrezzoConScheda();
    attrezzi.front()->GuidaAutomaticaDev.SendInfo = true;
    test::ServiziInProva prova("telemetria", 4, ini, std::move(attrezzi), o);
    ServiziProgramma& s = prova.S;
    const std::filesystem::path dir = prova.Cartella();
    auto leggi = [](const std::filesystem::path& f) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream b;
        b << in.rdbuf();
        return b.str();
    };
    // The passwords left VELKOR.INI at start.
    EXPECT_EQ(leggi(dir / "VELKOR.INI").find("WebPw-51d0"), std::string::npos);
    EXPECT_EQ(leggi(dir / "VELKOR.INI").find(fo.password), std::string::npos);
    EXPECT_NE(leggi(dir / "VELKOR.CRED").find("WebPw-51d0"), std::string::npos);

    ASSERT_TRUE(profilo->ThreadAttivo());
    EXPECT_TRUE(TelemetriaAbilitata(s)) << "the boards' default switches it on";
    {
        auto w = std::make_shared<TWork>();
        w->Nome = "Campo/../1";
        w->Modalita = 4;
        prova.App->Lavoro.Sostituisci(w);
    }
    const std::filesystem::path base = ftp.root() / "users" / "AB12CD";
    const std::vector<std::string> file = {"Blocco 1/image.jpg",      "Blocco 1/position.json",
                                           "Blocco 1/info.json",      "Blocco 2/funzioneC.json",
                                           "Blocco 2/funzioneD.json", "Blocco 3/extra.json"};
    ASSERT_TRUE(testpeers::attendi([&] {
        return std::all_of(file.begin(), file.end(), [&](const std::string& f) { return std::filesystem::exists(base / f); }) &&
               EsitoServerProgramma(s) == 1;
    })) << ftp.log();
    EXPECT_NE(leggi(base / "Blocco 1/info.json").find("\"password\" : \"WebPw-51d0\""), std::string::npos);
    EXPECT_NE(leggi(base / "Blocco 3/extra.json").find("\"inclin\" : [3]"), std::string::npos)
        << leggi(base / "Blocco 3/extra.json");
    EXPECT_GE(ftp.count("AUTH TLS"), 1);
    // The board's values reach the job's extras; the history goes under the
    // job's name made safe.
    ASSERT_TRUE(testpeers::attendi([&] {
        const auto l = prova.App->Lavoro.Leggi();
        return l && l->ExtraInclin == "3";
    }));
    EXPECT_TRUE(std::filesystem::is_directory(prova.Programma.DirTmp / "Log" / "Campo_.._1"));

    // The map's status picture follows the telemetry while it is on.
    {
        auto immagini = std::make_shared<TImmagini>();
        if (const auto prima = s.Immagini.load())
            *immagini = *prima;
        immagini->Bmp_PulsGraf.assign(15, {Image32(50, 50, 0xFF808080u), Image32(50, 50, 0xFF404040u)});
        test::DisegnoInProva disegno(prova, 1024, 768, immagini);
        prova.App->ViewPorta->FormVirtual = kPaginaMappa;
        ASSERT_TRUE(disegno.Frame());
        const std::size_t conStato = disegno.Canvas().callsOf("blendImage").size();
        AbilitaTelemetria(s, false);
        EXPECT_EQ(EsitoServerProgramma(s), 0);
        disegno.Canvas().clear();
        ASSERT_TRUE(disegno.Frame());
        EXPECT_EQ(disegno.Canvas().callsOf("blendImage").size() + 1, conStato);
    }

    // The autosteer's settings upload at exit goes under the telemetry's
    // user name.
    EXPECT_EQ(NomeUtenteTelemetria(s), "Mario");
    ASSERT_TRUE(CaricaPezzoInfSuServerProgramma(*prova.App, s)) << ftp.log();
    const std::string guida = leggi(ftp.root() / "Settaggi GuidaAuto" / "Mario.INI");
    EXPECT_NE(guida.find("[GuidaAuto]"), std::string::npos) << guida;
    EXPECT_NE(guida.find("SendInfo="), std::string::npos) << guida;
    EXPECT_EQ(guida.find("GuidaAuto_"), std::string::npos) << guida;
    EXPECT_FALSE(std::filesystem::exists(prova.Programma.DirDrv / "Mario.INI"));

    // The settings window: the password masked and whole (longer than the
    // six characters one may type), the name and the period edited, saved
    // at once.
    bool visto = false;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        auto* password = w->findChild<QLineEdit*>("EdPassword");
        ASSERT_NE(password, nullptr);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(password->text(), QStringLiteral("WebPw-51d0"));
        EXPECT_EQ(w->findChild<QLineEdit*>("EdUtente1")->text(), QStringLiteral("AB12C"));
        EXPECT_EQ(w->findChild<QLineEdit*>("EdUtente2")->text(), QStringLiteral("D"));
        auto* nome = w->findChild<QLineEdit*>("EdNome");
        nome->setText(QStringLiteral("Luca"));
        emit nome->textEdited(nome->text());
        w->findChild<QPushButton*>("ImgTimeOutMinUpBig")->click();
        w->findChild<QPushButton*>("ImgTimeOutMinDownSmall")->click();
        EXPECT_EQ(w->findChild<QLabel*>("LbValTimeOut")->text(), QStringLiteral("1090"));
        visto = true;
        w->findChild<QPushButton*>("Img_Save")->click();
    });
    {
        TInfoSuServer& t = *s.Telemetria.InfoSuServer;
        EXPECT_EQ(F_InfoSuServerFinestra(
                      TFinInfoSuServerFinestra(t.Impostazioni(), "id"),
                      [&](const ImpostazioniInfoSuServer& imp) { SalvaImpostazioniTelemetria(*prova.App, s, imp); }),
                  QDialog::Accepted);
    }
    EXPECT_TRUE(visto);
    EXPECT_EQ(s.Telemetria.InfoSuServer->Impostazioni().Utente, "Luca");
    EXPECT_EQ(s.Telemetria.InfoSuServer->Impostazioni().TimeOut, 1090);
    EXPECT_EQ(s.Telemetria.InfoSuServer->Impostazioni().Password, "WebPw-51d0");
    EXPECT_NE(leggi(dir / "VELKOR.INI").find("Utente=Luca"), std::string::npos);
    EXPECT_EQ(NomeUtenteTelemetria(s), "Luca");

    // The exit stops the worker within its bound and writes the settings:
    // no password in VELKOR.INI, none in the local history.
    EXPECT_TRUE(prova.Termina());
    const std::string testoIni = leggi(dir / "VELKOR.INI");
    EXPECT_EQ(testoIni.find("WebPw-51d0"), std::string::npos);
    EXPECT_NE(testoIni.find("CodUtente=AB12CD"), std::string::npos);
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(prova.Programma.DirTmp, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file())
        {
            EXPECT_EQ(leggi(it->path()).find("WebPw-51d0"), std::string::npos) << it->path();
        }
    struct stat st{};
    ASSERT_EQ(::stat((dir / "VELKOR.CRED").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The webcam view on the real start-up with the fake capture kit: the map
// shows the view's button, code 1111 through the command table and a touch
// on the picture (through the shell's webcam hook) bring the large view
// into a drawn frame; the settings row switched off stops the camera.
TEST(WebcamProgramma, ButtonTouchAndLargeViewThenTheRowStopsTheCamera)
{
    auto stato = std::make_shared<testpeers::StatoCamereFinte>();
    stato->Nomi = {"HD capture", "Integrated Webcam"};
    test::OpzioniProva o;
    o.Passi = [stato](RegistroSistema&, ServiziProgramma& s) {
        s.Webcam.Sorgente = std::make_shared<testpeers::SorgenteFinta>(stato);
    };
    test::ServiziInProva prova("webcam", 4, "[Webcam]\r\nAbilitato=1\r\n", attrezzoConScheda(), o);
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;
    ASSERT_TRUE(WebcamAbilitata(s));
    ASSERT_NE(prova.Hooks.Webcam, nullptr);
    TViewPorta& vp = *app.ViewPorta;
    vp.FormVirtual = kPaginaMappa;
    test::DisegnoInProva disegno(prova);
    auto bottone1111 = [&] {
        for (const TVKBtn& b : vp.BtnsGraf.Copia())
            if (b.Code == 1111)
                return b.Status != 0;
        return false;
    };
    ASSERT_TRUE(disegno.Frame());
    EXPECT_TRUE(bottone1111());

    // Code 1111: the small view at the next tick.
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 1111, CicloCalcoli{});
    EXPECT_EQ(prova.Hooks.Webcam->Fase(), -1);
    s.Webcam.Webcam->Passo(); // the timer's tick, here and now
    EXPECT_EQ(prova.Hooks.Webcam->Fase(), 1);
    EXPECT_EQ(stato->Attive.load(), 1);
    // A touch on the picture of camera 1 (as the window's touch handler
    // does through the hook): the large view.
    const TRect anteprima = prova.Hooks.Webcam->Anteprime().first;
    ASSERT_GT(anteprima.Width(), 0);
    prova.Hooks.Webcam->ImpostaCamera(0);
    prova.Hooks.Webcam->ImpostaFase(-2);
    s.Webcam.Webcam->Passo();
    EXPECT_EQ(prova.Hooks.Webcam->Fase(), 2);
    const auto pannelli = vp.Pannelli();
    const int mapW = pannelli->Pnl_Info.Area.Left, mapH = pannelli->Pnl_Buttons.Area.Top;
    // The drawn frame holds the camera's picture at the first size that
    // covers the map, centred.
    bool disegnata = false;
    ASSERT_TRUE(testpeers::attendi([&] {
        disegno.Canvas().clear();
        disegno.Frame();
        for (const RecordedCall& c : disegno.Canvas().callsOf("blendImage"))
            disegnata = disegnata || (c.args[2] >= mapW && c.args[3] >= mapH && c.args[0] == (mapW - c.args[2]) / 2);
        return disegnata;
    }));
    EXPECT_FALSE(bottone1111()) << "the view's button hides while it shows";

    // A touch elsewhere ends the view; asked for again with the camera
    // unplugged, the map says there is none.
    prova.Hooks.Webcam->ImpostaFase(0);
    s.Webcam.Webcam->Passo();
    EXPECT_EQ(stato->Attive.load(), 0);
    {
        std::lock_guard l(stato->m);
        stato->Nomi = {"HD capture"};
    }
    Trad_LoadWebcam(ListaTraduzioni()); // the program's start loads its texts
    (void)vp.PrendiFlash();
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 1111, CicloCalcoli{});
    s.Webcam.Webcam->Passo();
    EXPECT_EQ(prova.Hooks.Webcam->Fase(), 0);
    const std::optional<RichiestaFlash> avviso = vp.PrendiFlash();
    ASSERT_TRUE(avviso.has_value());
    EXPECT_EQ(avviso->Testo, "Webcam: no camera found");

    // The settings row switched off: no view, no camera running.
    AbilitaWebcam(s, false);
    EXPECT_EQ(stato->Attive.load(), 0);
    EXPECT_EQ(FaseWebcamProgramma(s), 0);
    EXPECT_TRUE(prova.Termina());
    std::ifstream in(prova.Cartella() / "VELKOR.INI");
    std::stringstream testo;
    testo << in.rdbuf();
    const std::size_t sezione = testo.str().find("[Webcam]");
    ASSERT_NE(sezione, std::string::npos);
    EXPECT_EQ(testo.str().find("Abilitato=", sezione), testo.str().find("Abilitato=0", sezione)) << testo.str();
}

// ---------------------------------------------------------------------------
// The implement box profile and automatic row following of the program.

TEST(BoxAttrezzo40Programma, EveryModelIsAnIndustry40DeviceOfTheToolsCatalogue)
{
    std::set<std::string> offerti;
    for (const RAttrezzaturaUsata& a : ToolAttrezzatureLoadList())
        for (const RDispositivoUsato& d : a.ListaDispositiviUsati)
            if (d.Nota == kCatIndustria40) {
                std::string n = d.Nome;
                for (char& c : n)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                offerti.insert(n);
            }
    const std::vector<std::string> box = NomiBoxTrattore();
    for (const ModelloCatalogo& m : CatalogoBox())
        EXPECT_TRUE(offerti.count(m.Nome) == 1 || std::find(box.begin(), box.end(), m.Nome) != box.end()) << m.Nome;
}

std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzoBox(const std::string& attrezzatura, const std::string& modello)
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = attrezzatura;
    t->LargMax = 6.0;
    t->DevAttrezzatura[1] = modello;
    TIndustria40Dev& d = t->Industria40Dev[0];
    d.ModComunicaz = 1;
    d.Indirizzo1 = "192.168.1.201";
    d.Attesa1 = 10;
    TIndustria40AutoDev& a = t->Industria40AutoDev;
    a.SecAttesa = 0.05;
    a.LimiteMinPos = 10;
    a.LimiteMaxPos = 50;
    a.PropPos = true;
    a.LimitePropMinPos = 20;
    a.LimitePropMaxPos = 200;
    a.LimiteTimerValPos = 50;
    v.push_back(std::move(t));
    return v;
}

// A step of the test, early in the start-up: the model's picture in the
// program's pictures folder.
test::OpzioniProva conImmagine(const std::string& nome, int larghezza, int altezza)
{
    test::OpzioniProva o;
    o.Lettera = 'A';
    o.Passi = [=](RegistroSistema& r, ServiziProgramma&) {
        PassoSistema p;
        p.Nome = "ImmagineInProva";
        p.Posto = PassoCreazione::Strumento;
        p.Crea = [=](TApp& a) {
            std::filesystem::create_directories(a.Programma.DirPictures);
            Image32 im(larghezza, altezza);
            ASSERT_TRUE(writePng(im, a.Programma.DirPictures / (nome + ".png")));
        };
        r.Registra(std::move(p));
    };
    return o;
}

TEST(BoxAttrezzo40Programma, AFittedModelRunsFromStartUpWithItsReadingsAndPicture)
{
    testpeers::HttpPeer scheda(testpeers::HttpPeer::Pages{
        {"/status.xml", "<response><pot1>1</pot1><pot2>12</pot2><pot5>50000</pot5><pot8>77</pot8></response>"}});
    test::ServiziInProva prova("box40", 4, iniScheda(scheda), attrezzoBox("Sky", "Seminatrice - Sky 2"),
                               conImmagine("SKY", 37, 23));
    ServiziProgramma& s = prova.S;
    const auto set = serviziDispositivi();
    ASSERT_TRUE(set && set->IndBoxAttrezzo40Gen && set->Industria40AutoGen);
    EXPECT_EQ(set->IndBoxAttrezzo40Gen, s.IndBoxAttrezzo40);
    ASSERT_TRUE(s.IndBoxAttrezzo40->ThreadAttivo());
    EXPECT_TRUE(s.IndBoxAttrezzo40->Flag(Modello::ModSky2));
    // The slot's status letter reads the family: running.
    EXPECT_TRUE(s.Famiglie.Attiva(FamigliaDispositivi::Industria40Attrezzo));
    EXPECT_TRUE(DispositiviAttiviProgramma(s).Industria40ToolAttivo);
    EXPECT_FALSE(DispositiviAttiviProgramma(s).Industria40AutoAutomatico);

    // What the board says is published.
    ASSERT_TRUE(testpeers::attendi([&] {
        const auto l = s.Industria40->Sensori();
        return l->Voltaggio.size() == 5 && l->Voltaggio[4].Valore == "77";
    }));
    const auto l = s.Industria40->Sensori();
    EXPECT_EQ(l->Voltaggio[1].Valore, "50000");
    EXPECT_TRUE(l->Voltaggio[1].OK);
    EXPECT_EQ(l->Prossimetro[1].Valore, "1");
    EXPECT_EQ(l->Inclinometro[1].Valore, "12");

    // The start picture is the model's.
    EXPECT_EQ(s.Industria40->Pictures(), "SKY");
    const auto immagini = s.Immagini.load();
    ASSERT_TRUE(immagini && immagini->Bmp_Presentazione);
    EXPECT_EQ(immagini->Bmp_Presentazione->width(), 37);
    EXPECT_EQ(immagini->Bmp_Presentazione->height(), 23);

    EXPECT_TRUE(prova.Termina());
    EXPECT_FALSE(set->IndBoxAttrezzo40Gen->ThreadAttivo());
}

TEST(BoxAttrezzo40Programma, RowFollowingEngagedByTheCommandTableDrivesTheBox)
{
    testpeers::HttpPeer scheda(testpeers::HttpPeer::Pages{
        {"/status.xml", "<response><btn1>up</btn1><btn2>up</btn2><btn3>Automatic</btn3></response>"}});
    scheda.answerUnknown(true);
    test::OpzioniProva o;
    o.Lettera = 'A';
    test::ServiziInProva prova("fila40", 4, iniScheda(scheda), attrezzoBox("Parmindo", "Sarchiatrice - Parmindo"),
                               o);
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;
    const auto set = serviziDispositivi();
    ASSERT_TRUE(set && set->IndBoxAttrezzo40Gen == s.IndBoxAttrezzo40 && s.IndBoxAttrezzo40->ThreadAttivo());
    ASSERT_TRUE(s.Industria40Auto->AutomaticoAttivo());
    EXPECT_TRUE(s.Famiglie.Attiva(FamigliaDispositivi::Industria40Attrezzo));
    // The lower panels give way to the automatic's.
    EXPECT_TRUE(DispositiviAttiviProgramma(s).Industria40AutoAutomatico);
    EXPECT_EQ(s.Industria40Auto->Automatico(), 0) << "no job in its working phase";

    // A job in its working phase with one pass going north; the work point
    // 0.3 m east of it, driving north.
    {
        auto w = std::make_shared<TWork>();
        w->Modalita = 4;
        w->Fase = FaseDiLavoro(4);
        TFile f;
        f.PT1.Est = 0;
        f.PT1.Nord = 0;
        f.PT2.Est = 0;
        f.PT2.Nord = 100;
        w->LFile.push_back(f);
        app.Lavoro.Sostituisci(w);
    }
    app.Strumento->Scrivi([](GnssRecords& r) {
        r.Strumento.StatoGPS.EstLav = 0.3;
        r.Strumento.StatoGPS.NordLav = 50;
        r.Strumento.StatoGPS.Direz = 0;
    });
    EXPECT_NEAR(DistanzaDallaFilaProgramma(app), 0.3, 1e-9);
    ASSERT_TRUE(testpeers::attendi([&] { return s.Industria40Auto->Automatico() == -1; }));

    auto comandi = [&scheda] {
        std::vector<std::string> out;
        for (const std::string& r : scheda.requests())
            if (r.rfind("/leds.cgi?all=", 0) == 0)
                out.push_back(r.substr(14, 16));
        return out;
    };
    EXPECT_TRUE(comandi().empty()) << "nothing is driven while it is off";
    // The automatic bar in the program's frame: the row following's three
    // buttons in the panel that replaces the implement's bar; a touch on
    // the middle one gives 6151 to the command table.
    {
        test::DisegnoInProva disegno(prova);
        app.ViewPorta->FormVirtual = kPaginaMappa;
        VKAbilitaBarraSottostante(*app.ViewPorta, prova.Hooks.DispositiviAttivi());
        ASSERT_TRUE(disegno.Frame());
        const TPannello& pannello = app.ViewPorta->Pannelli()->Pnl_DspAuto;
        ASSERT_TRUE(pannello.Visibile);
        EXPECT_FALSE(app.ViewPorta->Pannelli()->Pnl_IndTool.Visibile);
        TButtons& tasti = app.ViewPorta->BtnsGraf;
        TRect centro;
        for (const std::int32_t c : {6151, 6152, 6153}) {
            const int i = tasti.FindBtnIndexByCode(c);
            ASSERT_GE(i, 0) << c;
            const TVKBtn b = tasti.Copia()[static_cast<std::size_t>(i)];
            EXPECT_EQ(b.Status, kBtnNormale) << c;
            EXPECT_TRUE(pannello.Area.Contains((b.Area.Left + b.Area.Right) / 2, (b.Area.Top + b.Area.Bottom) / 2)) << c;
            if (c == 6151)
                centro = b.Area;
        }
        tasti.LastPressed.store(0);
        ASSERT_GE(tasti.ClickButtonByArea((centro.Left + centro.Right) / 2, (centro.Top + centro.Bottom) / 2, true), 0);
        ASSERT_EQ(tasti.LastPressed.load(), 6151);
    }
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 6151, CicloCalcoli{});
    EXPECT_EQ(s.Industria40Auto->Automatico(), 1);
    ASSERT_TRUE(testpeers::attendi([&] { return !comandi().empty(); }));
    EXPECT_EQ(comandi().front(), "110A050B000C000D");

    // A jog from the map panel reaches the box as the right channel.
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 6153, CicloCalcoli{});
    ASSERT_TRUE(testpeers::attendi([&] {
        const auto c = comandi();
        return std::find(c.begin(), c.end(), "000A000B200C050D") != c.end();
    }));

    // The exit stops the profile within its bound and leaves the outputs
    // neutral.
    EXPECT_TRUE(prova.Termina());
    EXPECT_FALSE(set->IndBoxAttrezzo40Gen->ThreadAttivo());
    EXPECT_EQ(comandi().back(), "000A000B000C000D");
}

// ---------------------------------------------------------------------------
// The implement profiles as the program makes them.

std::string leggiFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<ROgg> oggettiMappa(TApp& app, std::string_view tipo)
{
    std::vector<ROgg> v;
    app.ViewPorta->VKElGr.Leggi([&](const CElemVK::Liste& l) {
        for (const ROgg& o : l.LOgg)
            if (o.Tipo.rfind(tipo, 0) == 0)
                v.push_back(o);
    });
    return v;
}

// The planter in the tool's implement slot, its LAN board on the peer and
// the receiver on a pseudo-terminal: the switches leave plants on the map,
// the saved job holds them, and the exit stops the profile within its
// bound after it has written the plant file.
TEST(ProfiliIndustria40Programma, PlanterFromStartUpMarksPlantsAndWritesItsFileAtExit)
{
    testpeers::PtyPair gps;
    testpeers::ReceiverPeer ascolto(gps);
    auto interruttori = [](int a, int b, int c, int d) {
        return "<response><pot1>" + std::to_string(a) + "</pot1><pot2>" + std::to_string(b) + "</pot2><pot3>" +
               std::to_string(c) + "</pot3><pot4>" + std::to_string(d) + "</pot4><btn6>up</btn6></response>";
    };
    testpeers::HttpPeer scheda(testpeers::HttpPeer::Pages{{"/status.xml", interruttori(0, 0, 0, 0)}});
    scheda.answerUnknown(true);
    // The tractor's own box on a second LAN board.
    testpeers::HttpPeer trattore(testpeers::HttpPeer::Pages{
        {"/status.xml", "<response><pot1>4000</pot1><temp5>35</temp5></response>"}});
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi = attrezzoBox("Vartelmo", "Piantatrice - Vartelmo");
    attrezzi.front()->GPSPort_1 = "COM1";
    attrezzi.front()->DevMacchina[0] = "Box Trattore 4.0 (278)";
    TIndustria40Dev& boxTrattore = attrezzi.front()->Industria40Dev[1];
    boxTrattore.ModComunicaz = 1;
    boxTrattore.Indirizzo1 = "192.168.1.202";
    boxTrattore.Attesa1 = 10;
    test::OpzioniProva o;
    o.Lettera = 'A';
    test::ServiziInProva prova("piantatrice40", 4,
                               "[LanBoards]\r\n192.168.1.201=" + scheda.address() + "\r\n192.168.1.202=" +
                                   trattore.address() + "\r\nConnectTimeoutMs=200\r\nTotalTimeoutMs=400\r\n" +
                                   "[SerialPorts]\r\nCOM1=" + gps.slavePath() + "\r\n",
                               std::move(attrezzi), o);
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;
    const auto set = serviziDispositivi();
    ASSERT_TRUE(set && set->IndPiantatriceGen && set->IndRaccogliFruttaGen && set->IndRotopressaGen &&
                set->IndVendemmiatriceGen && set->IndFresaGen && set->IndSchedaPistoneGen &&
                set->IndBoxTrattore40Gen);
    TIndPiantatrice* p = PiantatriceProgramma();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->ThreadAttivo());
    EXPECT_FALSE(set->IndRaccogliFruttaGen->ThreadAttivo());
    EXPECT_TRUE(s.Famiglie.Attiva(FamigliaDispositivi::Industria40Attrezzo));
    EXPECT_TRUE(ContestoGeometriaProgramma(app, s).PiantatriceThreadAttivo);
    EXPECT_FALSE(DesiderioAggancioBox(*set)) << "a running planter never asks for the hook";
    // Its row following shares the box.
    EXPECT_TRUE(s.Industria40Auto->AutomaticoAttivo());
    // The tractor box runs beside it, publishing its board's sensors with tag 1.
    EXPECT_TRUE(Industria40TractorAttivo(*set));
    ASSERT_TRUE(testpeers::attendi([&] {
        const auto l = s.Industria40->Sensori();
        return l->Voltaggio.size() > 1 && l->Voltaggio[1].Valore == "4000";
    }));
    EXPECT_EQ(s.Industria40->Sensori()->Voltaggio[1].Tag, 1);

    // The receiver: a fix a tenth of a second, standing still.
    prova.Hooks.VKApriComunicazione(0);
    test::Ricevitore ricevitore(gps, 500000.0, 5000000.0);
    ASSERT_TRUE(testpeers::attendi([&] {
        ricevitore.fix(500000.0, 5000000.0, 0.0, 0.0);
        return app.Strumento->Snapshot().StatoGPS.NordLav > 4999990.0;
    }));
    // A new job in its working phase.
    statoShell().NomeLavoro.set("vigna");
    ASSERT_TRUE(prova.Hooks.VKCreaNuovoLavoro && prova.Hooks.VKCreaNuovoLavoro(false));
    std::string nome;
    {
        auto w = app.Lavoro.Scrivi();
        ASSERT_TRUE(w);
        w->Modalita = 4;
        w->Fase = FaseDiLavoro(4);
        nome = w->Nome;
    }
    ASSERT_FALSE(nome.empty());
    ASSERT_TRUE(testpeers::attendi([&] { return p->Pianta().Val == "0000"; }));

    // Switches 2 and 4 rise together: two plants at their places across
    // the bar, 1.33 m and 4 m right of the work point.
    scheda.setPage("/status.xml", interruttori(0, 300, 0, 300));
    ASSERT_TRUE(testpeers::attendi([&] { return oggettiMappa(app, "PIANTATRICE_WARNING_POINTS").size() == 2; }));
    const GnssSnapshot g = app.Strumento->Snapshot();
    const auto piante = oggettiMappa(app, "PIANTATRICE_WARNING_POINTS");
    EXPECT_NEAR(std::hypot(piante[0].X1 - g.StatoGPS.EstLav, piante[0].Y1 - g.StatoGPS.NordLav), 4.0 / 3, 0.02);
    EXPECT_NEAR(std::hypot(piante[1].X1 - g.StatoGPS.EstLav, piante[1].Y1 - g.StatoGPS.NordLav), 4.0, 0.02);
    // Switch 2 on the left, switch 4 on the right.
    EXPECT_NEAR(std::hypot(piante[1].X1 - piante[0].X1, piante[1].Y1 - piante[0].Y1), 4.0 + 4.0 / 3, 0.02);
    ASSERT_TRUE(testpeers::attendi([&] { return p->Pianta().Totale == 2; }));
    EXPECT_FALSE(oggettiMappa(app, "PIANTATRICE_WARNING_LINE_").empty());

    // The saved job carries the marks.
    SalvaLavoroCorrente(app, s, false);
    const std::filesystem::path job = app.Programma.DirLavori / (nome + ".VKW");
    ASSERT_TRUE(testpeers::attendi([&] { return leggiFile(job).find("PIANTATRICE_WARNING_POINTS") != std::string::npos; }));
    const std::string lavoro = leggiFile(job);
    const auto oggetti = lavoro.find("[OBJECTS2]");
    ASSERT_NE(oggetti, std::string::npos) << nome;
    EXPECT_NE(lavoro.find("PIANTATRICE_WARNING_POINTS", oggetti), std::string::npos) << lavoro.substr(oggetti, 400);

    // The exit: the plant file beside the job, the profile stopped in time.
    const std::filesystem::path file = app.Programma.DirLavori / (nome + "_PIANTATRICE.TXT");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(prova.Termina());
    EXPECT_FALSE(set->IndPiantatriceGen->ThreadAttivo());
    const std::string testo = leggiFile(file);
    EXPECT_EQ(testo.rfind(",POINTS\r\n"), testo.find(",POINTS\r\n", testo.find(",POINTS\r\n") + 1)) << testo;
    EXPECT_NE(testo.find(",LINE_"), std::string::npos) << testo;
}

// The fruit picker: code 6121 through the program's command table asks for
// the points-per-kilo editor, which the window timer's hooks open on the
// current tool's value and store.
TEST(ProfiliIndustria40Programma, FruitPickerCalibrationThroughTheCommandTable)
{
    testpeers::HttpPeer scheda(testpeers::HttpPeer::Pages{
        {"/status.xml", "<response><pot5>5600</pot5><pot6>1000</pot6></response>"}});
    test::OpzioniProva o;
    o.Lettera = 'D';
    test::ServiziInProva prova("raccoglifrutta40", 4, iniScheda(scheda),
                               attrezzoBox("Quenzo", "RaccogliFrutta - Quenzo"), o);
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;
    TIndRaccogliFrutta* f = RaccogliFruttaProgramma();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->ThreadAttivo());
    const auto set = serviziDispositivi();
    EXPECT_TRUE(AbilitaColorePassate(*set));
    ASSERT_TRUE(testpeers::attendi([&] { return f->Carrello().Fondello == 5600; }));
    ASSERT_TRUE(CelleRaccogliFruttaProgramma());
    // The information column shows the cart's cells, the map its weight.
    {
        test::DisegnoInProva disegno(prova);
        app.ViewPorta->FormVirtual = kPaginaMappa;
        ASSERT_TRUE(disegno.Frame());
        std::set<std::string> testi;
        for (const RecordedCall& c : disegno.Canvas().callsOf("text"))
            testi.insert(c.text);
        EXPECT_TRUE(testi.count("P/K 8.00") == 1 && testi.count("T 0") == 1) << testi.size();
        EXPECT_EQ(testi.count("0 Kg"), 1u);
    }

    ASSERT_TRUE(prova.Hooks.PrendiRichiestaPuntiSuKili && prova.Hooks.LeggiPuntiSuKili &&
                prova.Hooks.ScriviPuntiSuKili);
    EXPECT_FALSE(prova.Hooks.PrendiRichiestaPuntiSuKili());
    s.Tabella->Esegui(InsiemeBottoni::BtnsInfo, 6121, CicloCalcoli{});
    EXPECT_TRUE(prova.Hooks.PrendiRichiestaPuntiSuKili());
    EXPECT_FALSE(prova.Hooks.PrendiRichiestaPuntiSuKili()) << "one request, one editor";
    EXPECT_DOUBLE_EQ(prova.Hooks.LeggiPuntiSuKili(), 8.0);
    prova.Hooks.ScriviPuntiSuKili(9.25);
    EXPECT_DOUBLE_EQ(app.Attrezzo->Corrente()->IndRaccogliFruttaDev.PuntiSuKili, 9.25);
    EXPECT_DOUBLE_EQ(f->Celle().PuntiSuKili, 9.25);

    EXPECT_TRUE(prova.Termina());
    EXPECT_FALSE(set->IndRaccogliFruttaGen->ThreadAttivo());
    // Once stopped, a request opens nothing.
    f->RichiediFinestraPuntiSuKili();
    EXPECT_FALSE(f->PrendiRichiestaPuntiSuKili());
}

// The tiller on a serial board: a turning rotor asks for the hook (code
// 202) in the computation thread's hook step, a stopped one for the unhook.
TEST(ProfiliIndustria40Programma, TillerHitchReachesTheHookCode)
{
    testpeers::PtyPair pty;
    testpeers::LineaSchedeIndustria40 linea(pty);
    linea.Stato("01", {"Analog4=100", "Counter=0", "Temp5=30"});
    auto attrezzi = attrezzoBox("Fae", "Fresa - Fae 3");
    TIndustria40Dev& d = attrezzi.front()->Industria40Dev[0];
    d.ModComunicaz = 0;
    d.Porta1 = "COM4";
    d.Cmd1 = "01";
    d.BaudRate1 = 19200;
    attrezzi.front()->IndFresaDev.SecAttesa = 0.2;
    test::OpzioniProva o;
    o.Lettera = 'D';
    test::ServiziInProva prova("fresa40", 4,
                               "[SerialPorts]\r\nCOM4=" + pty.slavePath() + "\r\n[VIEW]\r\nPulsAggancio=0\r\n",
                               std::move(attrezzi), o);
    TApp& app = *prova.App;
    const auto set = serviziDispositivi();
    ASSERT_TRUE(set && set->IndFresaGen && set->IndFresaGen->ThreadAttivo());
    app.Settings.PulsAggancio = 0;
    {
        auto w = std::make_shared<TWork>();
        w->Modalita = 4;
        w->Fase = FaseDiLavoro(4);
        w->Agganciato = 0;
        app.Lavoro.Sostituisci(w);
    }
    std::atomic<std::int32_t>& premuto = app.ViewPorta->Buttons.LastPressed;
    // The computation thread's step after each guidance cycle.
    auto passo = [&app] { DopoPassoModalitaProgramma(app, CicloCalcoli{}); };
    passo();
    EXPECT_EQ(premuto.load(), 0) << "a still rotor and an unhooked job agree";
    // The board resets its counter at every read: a steady count is a
    // turning rotor.
    linea.Stato("01", {"Analog4=100", "Counter=7", "Temp5=30"});
    ASSERT_TRUE(testpeers::attendi([&] { return set->IndFresaGen->AggancioAttivo(); }));
    EXPECT_TRUE(DesiderioAggancioBox(*set));
    passo();
    EXPECT_EQ(premuto.load(), kCodicePulsanteAggancio);
    // The code hooked the job; the rotor keeps turning: nothing more.
    premuto = 0;
    app.Lavoro.Scrivi()->Agganciato = 1;
    for (int i = 0; i < 5; ++i) {
        passo();
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_EQ(premuto.load(), 0) << "a working tiller never unhooks itself";
    // The rotor stops: after its wait the job is let go.
    linea.Stato("01", {"Analog4=100", "Counter=0", "Temp5=30"});
    ASSERT_TRUE(testpeers::attendi([&] { return !set->IndFresaGen->AggancioAttivo(); }));
    passo();
    EXPECT_EQ(premuto.load(), kCodicePulsanteAggancio);
    EXPECT_TRUE(prova.Termina());
    EXPECT_FALSE(set->IndFresaGen->ThreadAttivo());
}

// ---------------------------------------------------------------------------
// The channel calibration window on the program's tool list, off-screen.

template <class T>
T* figlio(QWidget* w, const char* nome)
{
    T* c = w->findChild<T*>(QString::fromLatin1(nome));
    EXPECT_NE(c, nullptr) << nome;
    return c;
}

// Runs `azione` on the modal window once it shows; false when none showed.
bool suFinestra(const std::function<void(QWidget*)>& azione, const std::function<bool()>& apri)
{
    bool visto = false;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        visto = true;
        azione(w);
    });
    const bool salvato = apri();
    EXPECT_TRUE(visto);
    return salvato;
}

QString testo(QWidget* w, const char* nome)
{
    QLabel* l = figlio<QLabel>(w, nome);
    return l ? l->text() : QString();
}

TEST(CalibrazioneCanaliProgramma, TheWindowEditsTheCurrentToolOnSaveOnly)
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    v.push_back(std::make_unique<TDatiAttrezzo>());
    test::ServiziInProva prova("calibrazione40", 4, "", std::move(v));
    TAttrezzo& attrezzo = *prova.App->Attrezzo;
    const TDatiAttrezzo prima = *attrezzo.Corrente();

    // Row following: a change, then cancel.
    const bool salvato = suFinestra(
        [](QWidget* w) {
            EXPECT_EQ(w->size(), QSize(600, 600));
            EXPECT_EQ(testo(w, "CapLimite1Dbl"), QStringLiteral("Min Value"));
            EXPECT_EQ(testo(w, "LbLimite2Dbl"), QStringLiteral("30.0 cm"));
            EXPECT_EQ(testo(w, "CapLimite2Int"), QStringLiteral("Max Timer"));
            EXPECT_EQ(testo(w, "LbLimite2Int"), QStringLiteral("100"));
            EXPECT_EQ(testo(w, "CapLimite3Int"), QStringLiteral("Prop."));
            figlio<QPushButton>(w, "BtLimite1DblBigUp")->click();
            EXPECT_EQ(testo(w, "LbLimite1Dbl"), QStringLiteral("10.0 cm"));
            figlio<QPushButton>(w, "ImgAnnulla")->click();
        },
        [&] { return F_SettaggiDspCalibrazione(attrezzo, kCalibrazioneIndustria40Auto); });
    EXPECT_FALSE(salvato);
    EXPECT_EQ(attrezzo.Corrente()->Industria40AutoDev, prima.Industria40AutoDev);

    // The proportional mapping, a step, and Save.
    EXPECT_TRUE(suFinestra(
        [](QWidget* w) {
            figlio<QPushButton>(w, "BtAbilitaProp")->click();
            EXPECT_EQ(testo(w, "CapLimite1Int"), QStringLiteral("Min Prop."));
            EXPECT_EQ(testo(w, "LbLimite2Int"), QStringLiteral("600"));
            EXPECT_EQ(testo(w, "CapLimite3Int"), QStringLiteral("Timer"));
            figlio<QPushButton>(w, "BtLimite2IntSmallDown")->click();
            figlio<QPushButton>(w, "BtLimite1DblSmallUp")->click();
            figlio<QPushButton>(w, "ImgSalva")->click();
        },
        [&] { return F_SettaggiDspCalibrazione(attrezzo, kCalibrazioneIndustria40Auto); }));
    TIndustria40AutoDev atteso = prima.Industria40AutoDev;
    atteso.PropPos = true;
    atteso.LimitePropMaxPos = 599;
    atteso.LimiteMinPos = 0.1;
    EXPECT_EQ(attrezzo.Corrente()->Industria40AutoDev, atteso);
    EXPECT_EQ(attrezzo.Corrente()->DspCaterpillarDev, prima.DspCaterpillarDev);

    // The crawler board's record; the top-right picture cancels too.
    EXPECT_FALSE(suFinestra(
        [](QWidget* w) {
            EXPECT_EQ(testo(w, "LbLimite2Int"), QStringLiteral("1000"));
            EXPECT_EQ(testo(w, "LbLimite3Int"), QStringLiteral("1023"));
            figlio<QPushButton>(w, "BtLimite2IntBigUp")->click();
            figlio<QPushButton>(w, "ImgChiudi")->click();
        },
        [&] { return F_SettaggiDspCalibrazione(attrezzo, kCalibrazioneCaterpillar); }));
    EXPECT_EQ(attrezzo.Corrente()->DspCaterpillarDev, prima.DspCaterpillarDev);
    // Any other type opens nothing.
    EXPECT_FALSE(F_SettaggiDspCalibrazione(attrezzo, 5));
}

// ---------------------------------------------------------------------------
// The boards' settings window and the sensor range windows.

TEST(FinIndustria40Programma, TheImplementSlotOpensTheWindowAndAnAddressChangeRestartsTheGroup)
{
    testpeers::HttpPeer scheda({{"/status.xml", pagina(0, 0, 0)}});
    scheda.answerUnknown(true);
    std::shared_ptr<ProfiloInProva> profilo;
    test::OpzioniProva o;
    o.Lettera = 'A';
    o.Passi = [&profilo](RegistroSistema& r, ServiziProgramma& s) {
        registraProfilo(r, s, profilo);
    };
    test::ServiziInProva prova("fin_industria40", 4, iniScheda(scheda), attrezzoConScheda(), o);
    ServiziProgramma& s = prova.S;
    TAttrezzo& attrezzo = *prova.App->Attrezzo;
    ASSERT_TRUE(profilo->ThreadAttivo());
    int arresti = -1;

    // The tool window's implement slot opens the window on side 0 (the
    // tractor slot on side 1 would open it the same way).
    bool visto = false;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        visto = true;
        EXPECT_EQ(w->objectName(), QStringLiteral("TFinIndustria40"));
        EXPECT_EQ(testo(w, "LbPageTitle"), QStringLiteral("Mietitrebbia - Massey 1"));
        // One board and the sensor page (the tilt's bubble, the sections'
        // voltages).
        EXPECT_EQ(testo(w, "LbPageNum"), QStringLiteral("1 / 2"));
        EXPECT_FALSE(figlio<QPushButton>(w, "ImgSetIndustriaBolla")->isHidden());
        EXPECT_FALSE(figlio<QPushButton>(w, "ImgSetIndustriaVoltaggio")->isHidden());
        EXPECT_TRUE(figlio<QPushButton>(w, "ImgSetIndustriaPressostato")->isHidden());
        // The board is Ethernet only: no COM/ETH choice, no port, no
        // command; its address list.
        EXPECT_TRUE(figlio<QPushButton>(w, "ImgCalcIndustriaPorta1")->isHidden());
        EXPECT_TRUE(figlio<QComboBox>(w, "CbIndustriaPorta1")->isHidden());
        EXPECT_TRUE(figlio<QLineEdit>(w, "EdIndustriaCmd1")->isHidden());
        QComboBox* indirizzo = figlio<QComboBox>(w, "CbIndustriaIndirizzo1");
        ASSERT_TRUE(indirizzo);
        EXPECT_FALSE(indirizzo->isHidden());
        ASSERT_EQ(indirizzo->count(), 5);
        EXPECT_EQ(indirizzo->currentText(), QStringLiteral("192.168.1.201"));
        // (Opening may already have restarted the group once: the stored
        // serial port is not on this machine.)
        arresti = profilo->richiesteArresto.load();
        indirizzo->setCurrentIndex(2);
        emit indirizzo->activated(2);
        figlio<QPushButton>(w, "ImgOK")->click();
    });
    EXPECT_TRUE(s.Famiglie.ApriFinestra(FinestraDispositivo::Industria40Attrezzo, nullptr));
    EXPECT_TRUE(visto);
    // The change is in the current tool, and the group was stopped and
    // started again around it, once.
    EXPECT_EQ(attrezzo.Corrente()->Industria40Dev[0].Indirizzo1, "192.168.1.203");
    EXPECT_EQ(profilo->richiesteArresto.load(), arresti + 1);
    EXPECT_TRUE(profilo->ThreadAttivo());

    // The tractor slot opens the window on the tractor box's side: no
    // sensor of its own here, so only its board page.
    visto = false;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        visto = true;
        EXPECT_EQ(w->objectName(), QStringLiteral("TFinIndustria40"));
        EXPECT_EQ(testo(w, "LbPageNum"), QStringLiteral("1 / 1"));
        figlio<QPushButton>(w, "ImgOK")->click();
    });
    EXPECT_TRUE(s.Famiglie.ApriFinestra(FinestraDispositivo::Industria40Trattore, nullptr));
    EXPECT_TRUE(visto);
    EXPECT_EQ(attrezzo.Corrente()->Industria40Dev[0].Indirizzo1, "192.168.1.203");
    EXPECT_TRUE(prova.Termina());
}

TEST(FinestreSensori40, SaveWritesTheSideAndCancelLeavesIt)
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    v.push_back(std::make_unique<TDatiAttrezzo>());
    v[0]->Industria40Dev[1].ModComunicaz = 1;
    v[0]->Industria40Dev[1].MinPressostato = {0, 100};
    v[0]->Industria40Dev[1].MaxPressostato = {1000, 120};
    test::ServiziInProva prova("sensori40", 4, "", std::move(v));
    TAttrezzo& attrezzo = *prova.App->Attrezzo;
    const TDatiAttrezzo prima = *attrezzo.Corrente();

    // Raw pressure switches only: the raw limits, no bar part; a step up
    // of the minimum stops under the maximum; Cancel drops it.
    EXPECT_FALSE(suFinestra(
        [](QWidget* w) {
            EXPECT_EQ(w->objectName(), QStringLiteral("TFinSettaggiIndPressostato"));
            EXPECT_LT(w->height(), 480) << "cut above the bar part";
            EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("ImgConvBarClick")), nullptr);
            EXPECT_TRUE(figlio<QWidget>(w, "FrmLimiteMinBar")->isHidden());
            for (int i = 0; i < 3; ++i)
                figlio<QPushButton>(w, "ImgLimiteMinPressSmallUp")->click();
            EXPECT_EQ(testo(w, "LbLimiteMinPress"), QStringLiteral("110"));
            figlio<QPushButton>(w, "ImgAnnulla")->click();
        },
        [&] { return F_SettaggiIndPressostato(attrezzo, 1, false); }));
    EXPECT_EQ(*attrezzo.Corrente(), prima);

    // Each window, one step and Save: the side's record takes it.
    struct Caso {
        const char* finestra;
        const char* freccia;
        const char* valore;
        std::function<bool(TAttrezzo&)> apri;
        std::function<bool(const TIndustria40Dev&)> scritto;
    };
    const Caso casi[] = {
        {"TFinSettaggiIndPressostato", "ImgLimiteMinPressSmallUp", "110",
         [](TAttrezzo& a) { return F_SettaggiIndPressostato(a, 1, true); },
         [](const TIndustria40Dev& d) { return d.MinPressostato[1] == 110 && d.MinPressostato[0] == 0; }},
        {"TFinSettaggiIndContatore", "ImgSecondiContatoreMediumDown", "50",
         [](TAttrezzo& a) { return F_SettaggiIndContatore(a, 1); },
         [](const TIndustria40Dev& d) { return d.SecondiContatore == 50; }},
        {"TFinSettaggiIndInclinDouble", "ImgLimiteMaxInclBigUp", "90.0\u00B0",
         [](TAttrezzo& a) { return F_SettaggiIndInclinDouble(a, 1); },
         [](const TIndustria40Dev& d) { return d.MaxInclinDouble == 90.0; }},
        {"TFinSettaggiIndInclinometro", "ImgLimiteMinInclSmallUp", "10010",
         [](TAttrezzo& a) { return F_SettaggiIndInclinometro(a, 1); },
         [](const TIndustria40Dev& d) { return d.MinInclinometro[1] == 10010; }},
        {"TFinSettaggiIndProssimetro", "ImgLimiteMaxProssMediumDown", "49900",
         [](TAttrezzo& a) { return F_SettaggiIndProssimetro(a, 1); },
         [](const TIndustria40Dev& d) { return d.MaxProssimetro[1] == 49900; }},
        {"TFinSettaggiIndVoltaggio", "ImgVoltAttivaMediumUp", "12",
         [](TAttrezzo& a) { return F_SettaggiIndVoltaggio(a, 1); },
         [](const TIndustria40Dev& d) { return d.VoltAttiva == 12; }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.finestra);
        EXPECT_TRUE(suFinestra(
            [&](QWidget* w) {
                EXPECT_EQ(w->objectName(), QString::fromLatin1(c.finestra));
                QPushButton* freccia = figlio<QPushButton>(w, c.freccia);
                ASSERT_TRUE(freccia);
                freccia->click();
                const QString nome = QString::fromLatin1(c.freccia).mid(3);
                const QString stem = nome.left(nome.indexOf(QRegularExpression(QStringLiteral("(Small|Medium|Big)"))));
                EXPECT_EQ(figlio<QLabel>(w, ("Lb" + stem.toStdString()).c_str())->text(), QString::fromUtf8(c.valore));
                figlio<QPushButton>(w, "ImgSalva")->click();
            },
            [&] { return c.apri(attrezzo); }));
        EXPECT_TRUE(c.scritto(attrezzo.Corrente()->Industria40Dev[1]));
        EXPECT_EQ(attrezzo.Corrente()->Industria40Dev[0], prima.Industria40Dev[0]);
    }
}

} // namespace
} // namespace velkor

#include "app/programma.h"

#include <QApplication>
#include <QImage>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/aggiornamento_wiring.h"
#include "app/fin_principale.h"
#include "app/servizi_programma.h"
#include "app/tempo_lavorazione_wiring.h"
#include "app/testi_programma.h"
#include "core/aggiornamento_avvio.h"
#include "core/attrezzo.h"
#include "core/avvio.h"
#include "core/bottoni.h"
#include "core/impostazioni.h"
#include "core/inizializza.h"
#include "core/program_state.h"
#include "core/qt/aspetto_qt.h"
#include "core/qt/fin_simulazione_status.h"
#include "core/qt/qt_sound_sink.h"
#include "core/segnale_cambio.h"
#include "core/qt/servizi_qt.h"
#include "core/stato_shell.h"
#include "core/stringhe.h"
#include "core/suoni.h"
#include "core/titolo_tastiera.h"
#include "core/traduzioni.h"
#include "core/funzioni_grafiche.h"
#include "display/draw_thread.h"
#include "guidance/modo_curv_ab.h"
#include "guidance/thread_calcoli.h"
#include "display/frame_presenter.h"
#include "display/image_files.h"
#include "display/immagini.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---------------------------------------------------------------------------
// SIGTERM and SIGINT (the session ends, the power button, Ctrl+C): the
// program closes in order at the next watchdog tick and saves the job. A
// lock-free atomic is all a signal handler may touch.

std::atomic<std::atomic<int>*> g_appStatus{nullptr};

extern "C" void richiestaChiusuraDaSegnale(int)
{
    std::atomic<int>* st = g_appStatus.load();
    if (st == nullptr)
        return;
    int v = st->load();
    while (v < 2 && !st->compare_exchange_weak(v, 2)) {
    }
}

void installaSegnali(std::atomic<int>& appStatus)
{
    g_appStatus.store(&appStatus);
    struct sigaction sa {};
    sa.sa_handler = richiestaChiusuraDaSegnale;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

// ---------------------------------------------------------------------------
// Display

// With no display at all the window system runs off-screen: the terminal
// works the same (it can be closed with Ctrl+C or SIGTERM), only nothing is
// seen.
void scegliPiattaforma(const char* titolo)
{
    auto impostata = [](const char* nome) {
        const char* v = std::getenv(nome);
        return v != nullptr && *v != '\0';
    };
    if (impostata("QT_QPA_PLATFORM") || impostata("DISPLAY") || impostata("WAYLAND_DISPLAY"))
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::fprintf(stderr,
                 "%s: no display found (DISPLAY and WAYLAND_DISPLAY are not set), so the terminal runs "
                 "off-screen and shows no window.\n"
                 "  To see it, start it from a desktop session, or on a virtual display: "
                 "xvfb-run -a -s \"-screen 0 1024x768x24\" <program>.\n"
                 "  Ctrl+C (or SIGTERM) closes it in order.\n",
                 titolo);
}

// ---------------------------------------------------------------------------
// Sounds

class SuoniMuti final : public SoundSink {
public:
    void play(int, const fs::path&) override {}
};

// The folder that holds `sotto` (Sound, Images, Pictures): the program folder,
// or else the folder of the executable, where the build puts the data the
// program ships.
fs::path cartellaRisorse(const fs::path& directory, const fs::path& eseguibili, std::string_view sotto)
{
    if (platform::findFileIgnoringCase(directory, sotto))
        return directory;
    return eseguibili;
}

fs::path sottocartella(const fs::path& base, std::string_view sotto)
{
    if (auto p = platform::findFileIgnoringCase(base, sotto))
        return *p;
    return base / std::string(sotto);
}

// ---------------------------------------------------------------------------
// The drawing thread as the watchdog sees it.

class ThreadGraficoSorvegliato final : public ThreadSorvegliato {
public:
    explicit ThreadGraficoSorvegliato(std::function<TDrawDeps()> deps) : tg_(std::move(deps)) {}

    platform::Tick UltimoBattito() const override
    {
        const auto d = tg_.ThrGraf();
        return d ? d->ThrLastTick.load() : 0;
    }
    void Inizia() override { tg_.ThreadGraficoInizia(); }
    // The stop request goes with the wait (ThreadGraficoFerma); the loop
    // also leaves by itself once AppStatus is 3.
    void SegnalaArresto() override {}
    bool AttendiArresto(std::chrono::milliseconds limite) override
    {
        const auto fine = std::chrono::steady_clock::now() + limite;
        tg_.ThreadGraficoFerma();
        while (tg_.InSospeso() > 0) {
            if (std::chrono::steady_clock::now() >= fine)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

private:
    ThreadGrafico tg_;
};

std::chrono::milliseconds finoA(std::chrono::steady_clock::time_point scadenza)
{
    const auto resto = scadenza - std::chrono::steady_clock::now();
    return resto.count() > 0 ? std::chrono::duration_cast<std::chrono::milliseconds>(resto) : 0ms;
}

// What the program block creates for the registered steps.
struct Componenti {
    std::unique_ptr<TCalcoli> calcoli;
    std::shared_ptr<const TImmagini> immagini;
    std::unique_ptr<ThreadGraficoSorvegliato> grafico;
    std::unique_ptr<ControlloAggiornamentoAvvio> aggiornamento;
};

void registraPassi(RegistroSistema& r, Componenti& c, ServiziProgramma& servizi, TApp& app,
                   FramePresenter& presenter, FrameHost& host, const fs::path& risorseImmagini,
                   const fs::path& risorsePictures)
{
    // The start-up update hand-shake, on its own worker.
    PassoSistema agg;
    agg.Nome = "ControlloAggiornamento";
    agg.Posto = PassoCreazione::ThrCalcoli;
    agg.Crea = [&c, &servizi](TApp& a) {
        c.aggiornamento = std::make_unique<ControlloAggiornamentoAvvio>(
            a.Programma, statoShell().Switch.DebugModeIgnoreAgg, HooksAggiornamentoProgramma(a, servizi));
    };
    agg.Ordine = OrdineAvvio::ControlloAggiornamento;
    agg.Avvia = [&c](TApp&) { c.aggiornamento->Avvia(); };
    agg.SegnalaArresto = [&c](TApp&) {
        if (c.aggiornamento)
            c.aggiornamento->SegnalaArresto();
    };
    agg.AttendiArresto = [&c](TApp&, std::chrono::steady_clock::time_point s) {
        return !c.aggiornamento || c.aggiornamento->AttendiArresto(s);
    };
    agg.Libera = [&c](TApp&) { c.aggiornamento.reset(); };
    r.Registra(std::move(agg));

    // The computation thread.
    PassoSistema calc;
    calc.Nome = "ThrCalcoli";
    calc.Posto = PassoCreazione::ThrCalcoli;
    calc.Crea = [&c, &servizi](TApp& a) {
        HooksCalcoli h;
        h.ClearGrafBtn = [&a] {
            if (a.ViewPorta && a.GraphButton)
                ClearGrafBtn(*a.ViewPorta, *a.GraphButton);
        };
        h.DopoPassoModalita = [&a](const CicloCalcoli& ciclo) { DopoPassoModalitaProgramma(a, ciclo); };
        h.InterceptTocco = [&servizi](int pagina, int m) { InterceptToccoProgramma(servizi, pagina, m); };
        h.DistanzaAutosterzo = [&servizi] { return DistanzaAutosterzoProgramma(servizi); };
        h.TempoLavorazione = [&a, &servizi] { PassoTempoLavorazione(a, servizi); };
        h.Allineamento = [&a, &servizi](platform::Tick adesso) { AllineamentoProgramma(a, servizi, adesso); };
        h.VKTogliBarraOffset = [&a] {
            if (a.ViewPorta)
                VKTogliBarraOffset(*a.ViewPorta);
        };
        CollegaCalcoli(h, a, servizi);
        c.calcoli = std::make_unique<TCalcoli>(TCalcoli::Dipendenze{platform::systemClock(), a.Programma, *a.ViewPorta,
                                                                    a.Lavoro, *a.Strumento, &servizi.Inoltro,
                                                                    &servizi.Modi, h});
        a.ThrCalcoli = c.calcoli.get();
    };
    calc.Ordine = OrdineAvvio::Calcoli;
    calc.Avvia = [&c](TApp&) { c.calcoli->Inizia(); };
    calc.SegnalaArresto = [&c](TApp&) {
        if (c.calcoli)
            c.calcoli->SegnalaArresto();
    };
    calc.AttendiArresto = [&c](TApp&, std::chrono::steady_clock::time_point s) {
        return !c.calcoli || c.calcoli->AttendiArresto(finoA(s));
    };
    calc.Libera = [&c](TApp& a) {
        a.ThrCalcoli = nullptr;
        c.calcoli.reset();
    };
    r.Registra(std::move(calc));

    // The drawing thread.
    PassoSistema graf;
    graf.Nome = "ThrGraf";
    graf.Posto = PassoCreazione::ThrGraf;
    graf.Crea = [&c, &servizi, &app, &presenter, &host](TApp& a) {
        c.grafico = std::make_unique<ThreadGraficoSorvegliato>([&c, &servizi, &app, &presenter, &host] {
            TDrawDeps d;
            d.ViewPorta = app.ViewPorta.get();
            d.GraphButton = app.GraphButton.get();
            d.Lock = &app.Lavoro.Lock();
            d.AppStatus = &app.Programma.AppStatus;
            d.Host = &host;
            d.Presenter = &presenter;
            // A frame only when something it shows changed.
            d.Cambio = &segnaleDisegno();
            d.Immagini = c.immagini;
            d.Lingua = [] { return impostazioni().Lingua.load(); };
            d.TitoloFinP = [] { return programState().TitoloFinP.get(); };
            d.TestoAvviso = [] { return statoShell().TestoAvviso.get(); };
            CollegaDisegno(d, app, servizi);
            return d;
        });
        a.ThrGraf = c.grafico.get();
    };
    graf.Ordine = OrdineAvvio::Grafico;
    graf.Avvia = [&c](TApp&) { c.grafico->Inizia(); };
    graf.SegnalaArresto = [&c](TApp&) {
        if (c.grafico)
            c.grafico->SegnalaArresto();
    };
    graf.AttendiArresto = [&c](TApp&, std::chrono::steady_clock::time_point s) {
        return !c.grafico || c.grafico->AttendiArresto(finoA(s));
    };
    graf.Libera = [&c](TApp& a) {
        a.ThrGraf = nullptr;
        c.grafico.reset();
    };
    r.Registra(std::move(graf));

    // The button pictures and the start picture, made once every object
    // exists (the start picture may come from the current tool) and before
    // the drawing thread starts, which takes them with it.
    PassoSistema img;
    img.Nome = "CreaTutteBmp";
    img.Posto = PassoCreazione::GraphButton;
    img.Crea = [&c, &servizi, risorseImmagini, risorsePictures](TApp& a) {
        TCandidatiPresentazione cand;
        cand.Lettera = a.Programma.VKLettera != 0 ? a.Programma.VKLettera : 'A';
        if (a.Attrezzo)
            if (const auto t = a.Attrezzo->Corrente()) {
                cand.Macchina = t->Macchina;
                cand.Attrezzatura = t->Attrezzatura;
            }
        auto presentazione = ScegliPresentazione(a.Programma.DirPictures, cand);
        if (!presentazione)
            presentazione = ScegliPresentazione(risorsePictures, cand);
        c.immagini = CreaTutteBmp(risorseImmagini, presentazione);
        // The Industry 4.0 implement's picture replaces it once its profile
        // runs (app/industria40_wiring.h).
        servizi.Immagini.store(c.immagini);
    };
    r.Registra(std::move(img));

    // The libraries that create managers or start threads register their
    // steps here as they come (GNSS channels, computation thread, device
    // managers, NTRIP, jobs, tools ...).
}

// ---------------------------------------------------------------------------
// Test output

struct UscitaTest {
    fs::path cartella;
    std::string lettera;
    std::uint64_t soglia = 0;
    bool inizioScritto = false;

    bool attiva() const { return !cartella.empty(); }
    fs::path file(std::string_view suffisso) const { return cartella / ("Velkor_" + lettera + std::string(suffisso)); }
};

void scriviInizio(UscitaTest& u, TApp& app, const Image32& frame)
{
    const ProgramState& p = app.Programma;
    const Impostazioni& s = app.Settings;
    std::string t;
    auto riga = [&t](std::string_view k, const std::string& v) {
        t += k;
        t += '=';
        t += v;
        t += '\n';
    };
    riga("AppStatus", std::to_string(p.AppStatus.load()));
    riga("FormVirtual", std::to_string(app.ViewPorta ? app.ViewPorta->FormVirtual.load() : -1));
    riga("VKSoftware", p.VKSoftware);
    riga("VKLettera", std::string(1, p.VKLettera));
    riga("VKModalita", std::to_string(p.VKModalita));
    riga("VKSubModalita", std::to_string(p.VKSubModalita));
    riga("TitoloFinP", p.TitoloFinP.get());
    riga("Lingua", std::to_string(s.Lingua.load()));
    riga("SalvaLavoroOgniSec", std::to_string(s.SalvaLavoroOgniSec.load()));
    riga("MaxSpeed", std::to_string(s.MaxSpeed.load()));
    riga("AutoHook", std::to_string(s.AutoHook.load() ? 1 : 0));
    riga("Attrezzi", std::to_string(app.Attrezzo ? app.Attrezzo->Count() : -1));
    riga("Directory", p.Directory.string());
    riga("Frame", std::to_string(frame.width()) + "x" + std::to_string(frame.height()));
    fs::create_directories(u.cartella);
    writePng(frame, u.file("_start.png"));
    platform::writeFileAtomic(u.file("_start.txt"), t);
    u.inizioScritto = true;
}

void scriviChiusura(const UscitaTest& u, const TApp& app, int codice)
{
    std::string t;
    for (const std::string& v : app.Diario()) {
        t += v;
        t += '\n';
    }
    t += "AppStatus=" + std::to_string(app.Programma.AppStatus.load()) + "\n";
    t += "CodiceUscita=" + std::to_string(codice) + "\n";
    fs::create_directories(u.cartella);
    platform::writeFileAtomic(u.file("_close.txt"), t);
}

// The test's command file (VELKOR_TEST_COMMANDS): lines appended by the
// test are read as they come, each either "<set> <code>" with the set
// Buttons, BtnsGraf or BtnsInfo (the code lands where a touch on that set
// puts it), "PNG <name>" (the last frame shown, as <name>.png in the test
// output folder), "TOUCH <x> <y>" (a touch at that pixel of the picture, as
// the window passes it on) or "BUTTONS <name>" (the registered buttons, as
// <name>.txt in the test output folder). Unknown lines are ignored.
struct ComandiTest {
    fs::path file;
    std::uintmax_t letti = 0;
    std::string resto;

    bool attivo() const { return !file.empty(); }
};

// The registered buttons: the page, then one line per button of each set
// ("<set> <code> <left> <top> <right> <bottom> <state>"), the question bar's
// answers as the set GraphButton.
std::string elencoBottoni(TApp& app)
{
    std::string t = "FormVirtual=" + std::to_string(app.ViewPorta ? app.ViewPorta->FormVirtual.load() : -1) + "\n";
    auto elenca = [&t](std::string_view nome, const std::vector<TVKBtn>& v) {
        for (const TVKBtn& b : v) {
            char buf[160];
            std::snprintf(buf, sizeof buf, " %d %d %d %d %d %d\n", b.Code, b.Area.Left, b.Area.Top, b.Area.Right,
                          b.Area.Bottom, static_cast<int>(b.Status));
            t += std::string(nome) + buf;
        }
    };
    if (app.ViewPorta) {
        elenca("Buttons", app.ViewPorta->Buttons.Copia());
        elenca("BtnsGraf", app.ViewPorta->BtnsGraf.Copia());
        elenca("BtnsInfo", app.ViewPorta->BtnsInfo.Copia());
    }
    if (app.GraphButton) {
        const TBarraDomanda b = app.GraphButton->Copia();
        if (b.Visible)
            elenca("GraphButton", b.Btns);
    }
    return t;
}

void leggiComandiTest(ComandiTest& c, TApp& app, const UscitaTest& u, FramePresenter& presenter, MainShell& shell)
{
    const auto testo = platform::readFileBytes(c.file);
    if (!testo || testo->size() <= c.letti)
        return;
    c.resto += testo->substr(static_cast<std::size_t>(c.letti));
    c.letti = testo->size();
    std::size_t fine;
    while ((fine = c.resto.find('\n')) != std::string::npos) {
        const std::string riga = TRIMALL(c.resto.substr(0, fine));
        c.resto.erase(0, fine + 1);
        const std::string cosa = Token(riga, 1, " ");
        const std::string valore = Token(riga, 2, " ");
        if (cosa == "PNG") {
            if (u.attiva() && !valore.empty() && valore.find('/') == std::string::npos) {
                fs::create_directories(u.cartella);
                writePng(presenter.Copia(), u.cartella / (valore + ".png"));
            }
            continue;
        }
        if (cosa == "BUTTONS") {
            if (u.attiva() && !valore.empty() && valore.find('/') == std::string::npos) {
                fs::create_directories(u.cartella);
                platform::writeFileAtomic(u.cartella / (valore + ".txt"), elencoBottoni(app));
            }
            continue;
        }
        if (cosa == "TOUCH") {
            const std::string y = Token(riga, 3, " ");
            if (Isinteger(valore) && Isinteger(y)) {
                shell.DisegnoMouseDown(LVal(valore), LVal(y));
                shell.DisegnoMouseUp();
            }
            continue;
        }
        if (!app.ViewPorta || !Isinteger(valore))
            continue;
        const auto codice = static_cast<std::int32_t>(LVal(valore));
        if (cosa == "Buttons")
            app.ViewPorta->Buttons.LastPressed.store(codice);
        else if (cosa == "BtnsGraf")
            app.ViewPorta->BtnsGraf.LastPressed.store(codice);
        else if (cosa == "BtnsInfo")
            app.ViewPorta->BtnsInfo.LastPressed.store(codice);
    }
}

// One line of the guidance trace the test output keeps while a job is open:
// what the light bar shows and where the work point is.
void scriviTraccia(const UscitaTest& u, TApp& app)
{
    if (!u.attiva() || !app.Strumento)
        return;
    std::string riga;
    {
        auto l = app.Lavoro.Leggi();
        if (!l)
            return;
        const GnssSnapshot g = app.Strumento->Snapshot();
        char buf[256];
        std::snprintf(buf, sizeof buf, "DistBarLed=%.4f Fase=%d SubFase=%d FilaCorr=%d Agganciato=%d E=%.3f N=%.3f Punti=%zu Passate=%zu Moto=%d Dir=%.2f\n",
                      app.Programma.DistBarLed.load(), l->Fase, l->SubFase, l->FilaCorr, l->Agganciato,
                      g.StatoGPS.EstLav, g.StatoGPS.NordLav, l->LPunti.size(), l->LFile.size(),
                      static_cast<int>(g.StatoGPS.GetMoveStatus()), g.StatoGPS.Direz);
        riga = buf;
    }
    // The question bar as the operator reads it (code, title, captions).
    if (app.GraphButton) {
        const TBarraDomanda b = app.GraphButton->Copia();
        if (b.Visible) {
            riga.pop_back();
            riga += " Barra=" + b.Code + "|" + b.Title;
            for (const TVKBtn& t : b.Btns)
                riga += "|" + t.Text;
            riga += "\n";
        }
    }
    std::FILE* f = std::fopen(u.file("_trace.txt").c_str(), "a");
    if (f == nullptr)
        return;
    std::fputs(riga.c_str(), f);
    std::fclose(f);
}

} // namespace

int ProgrammaVelkor(int argc, char** argv, const char* titoloEdizione)
{
    const std::vector<std::string> argomenti(argv + std::min(argc, 1), argv + argc);

    // 1. Another copy of any edition runs: end at once, showing no window;
    // one line on the error output says why to whoever started this copy.
    int id = 0;
    if (FindProcess(kNomeProcessoEdizioni, id)) {
        std::fprintf(stderr, "%s: the terminal is already running; this copy ends.\n", titoloEdizione);
        return 0;
    }

    ProgramState& p = programState();
    installaSegnali(p.AppStatus);
    scegliPiattaforma(titoloEdizione);

    QApplication qa(argc, argv);
    // 2. The decimal separator: the process's own numbers only, never the
    // machine's settings (files are written without the locale anyway).
    std::setlocale(LC_NUMERIC, "C");
    // 3.
    QApplication::setApplicationName(QString::fromUtf8(titoloEdizione));
    InstallaServiziQt();

    const fs::path eseguibile = PercorsoEseguibile(argc > 0 ? argv[0] : "");
    const char* sovrascrittura = std::getenv("VELKOR_DIRECTORY");
    p.Directory = CartellaProgramma(sovrascrittura != nullptr ? sovrascrittura : "", eseguibile);
    std::error_code ec;
    fs::create_directories(p.Directory, ec);
    const fs::path cartellaEseguibile = eseguibile.parent_path();

    statoShell().IdTerminale.set(IdentificativoTerminale());

    // Sounds: Qt Multimedia when the machine has an audio output.
    std::shared_ptr<SoundSink> suoni;
    const fs::path risorseSuoni = cartellaRisorse(p.Directory, cartellaEseguibile, "Sound");
    if (!QMediaDevices::audioOutputs().isEmpty())
        suoni = QtSoundSink::create(risorseSuoni);
    else
        suoni = std::make_shared<SuoniMuti>();
    installaSuoni(risorseSuoni, suoni);

    Impostazioni& settings = impostazioni();


    UscitaTest uscita;
    if (const char* out = std::getenv("VELKOR_TEST_OUTPUT"); out != nullptr && *out != '\0') {
        uscita.cartella = out;
        uscita.lettera = Token(titoloEdizione, 2, " ");
    }

    FramePresenter presenter;
    TApp app(p, settings);
    // The settings' own follow-ups: the board status window, the least point
    // spacing for the receiver in use.
    SettingsHooks sh;
    sh.VKSimulScheda = [] { MostraFinestraSimulazione(); };
    sh.VKCalcolaPrecPtDistMin = [&app] { CalcolaPrecPtDistMinProgramma(app); };
    settings.setHooks(sh);
    RegistroSistema& registro = registroSistema();
    TFinPrincipale* finestra = nullptr;
    // Outlives the window and the registry's steps, which use it.
    ServiziProgramma servizi;

    ShellHooks hooks;
    hooks.RegistraTesti = RegistraTestiProgramma;
    CollegaShell(hooks, app, servizi);
    hooks.VelkorInizializza = [&app, &registro] { VelkorInizializza(app, registro); };
    hooks.PaginaIniziale = [&uscita, &presenter] { uscita.soglia = presenter.UltimoPubblicato(); };
    hooks.MostraTastiera = [&settings] { MostraTastieraProgramma(settings); };
    hooks.VelkorTermina = [&app, &registro, &finestra] {
        AspettoTermina a;
        if (!statoShell().Switch.NoTransp)
            a.ImpostaOpacita = [&finestra](int alfa) {
                if (finestra)
                    finestra->ImpostaOpacita(alfa);
            };
        a.CursoreAttesa = [&finestra](bool on) {
            if (finestra)
                finestra->CursoreAttesa(on);
        };
        return VelkorTermina(app, registro, a, platform::systemClock());
    };

    TFinPrincipale w(app, presenter, std::move(hooks), titoloEdizione, argomenti);
    finestra = &w;
    const fs::path risorsePictures =
        sottocartella(cartellaRisorse(p.Directory, cartellaEseguibile, "Pictures"), "Pictures");
    w.ImpostaImmagineApertura(QImage(testoQt(
        (risorsePictures / ("VELKOR_" + Token(titoloEdizione, 2, " ") + ".png")).string())));

    // Made after the window and freed before it: the drawing thread draws
    // for the window.
    Componenti componenti;
    registraPassi(registro, componenti, servizi, app, presenter, w,
                  sottocartella(cartellaRisorse(p.Directory, cartellaEseguibile, "Images"), "Images"),
                  risorsePictures);
    RegistraServiziProgramma(registro, servizi);
    // The telemetry's screen picture: the frame shown last.
    servizi.Telemetria.Schermo = [&presenter] {
        const Image32 i = presenter.Copia();
        SchermoTelemetria s;
        if (!i.isNull()) {
            s.Larghezza = i.width();
            s.Altezza = i.height();
            s.Pixel.assign(i.bits(), i.bits() + static_cast<std::size_t>(i.stride()) * static_cast<std::size_t>(i.height()));
        }
        return s;
    };

    w.Shell().FormCreate();
    if (!LeggiSwitch(argomenti).NoTransp)
        w.ImpostaOpacita(0);
    w.show();
    int codice = 0;
    if (!w.Shell().FormShow()) {
        std::fprintf(stderr, "%s: no edition letter given; the program ends.\n", titoloEdizione);
        codice = 1;
    } else {
        QTimer controlloUscita;
        ComandiTest comandiTest;
        if (const char* f = std::getenv("VELKOR_TEST_COMMANDS"); f != nullptr && *f != '\0')
            comandiTest.file = f;
        QTimer tempoTest;
        if (uscita.attiva() || comandiTest.attivo()) {
            tempoTest.setInterval(50);
            QObject::connect(&tempoTest, &QTimer::timeout, [&] {
                if (p.AppStatus.load() != 1)
                    return;
                if (comandiTest.attivo())
                    leggiComandiTest(comandiTest, app, uscita, presenter, w.Shell());
                scriviTraccia(uscita, app);
            });
            tempoTest.start();
        }
        if (uscita.attiva()) {
            controlloUscita.setInterval(100);
            QObject::connect(&controlloUscita, &QTimer::timeout, [&] {
                if (uscita.inizioScritto || !app.ViewPorta ||
                    app.ViewPorta->FormVirtual.load() != kPaginaPresentazione)
                    return;
                if (presenter.UltimoPubblicato() > uscita.soglia)
                    scriviInizio(uscita, app, presenter.Copia());
            });
            controlloUscita.start();
        }
        qa.exec();
        // The window system ended the program without the orderly close.
        if (p.AppStatus.load() != 3)
            w.Shell().CloseApp();
        codice = statoShell().CodiceUscita.load();
    }
    if (uscita.attiva())
        scriviChiusura(uscita, app, codice);

    // Every thread is stopped before the objects they use go.
    if (componenti.calcoli)
        componenti.calcoli->AttendiArresto(std::chrono::milliseconds(2000));
    if (componenti.grafico)
        componenti.grafico->AttendiArresto(std::chrono::milliseconds(2000));
    if (componenti.aggiornamento) {
        componenti.aggiornamento->SegnalaArresto();
        componenti.aggiornamento->AttendiArresto(std::chrono::steady_clock::now() + 2s);
    }
    registro.Svuota();
    settings.setHooks(SettingsHooks{});
    installaSuoni(risorseSuoni, nullptr);
    suoni.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RimuoviServiziQt();
    return codice;
}

} // namespace velkor

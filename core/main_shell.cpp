/*
 * Runs the main window: start-up, touches, keys, periodic timers and an ordered close. AppStatus
 * ties these together: FormShow moves it from 0 to 1, a close request sets 2, and CloseApp, which
 * the watchdog timer calls, sets 3, after which touches and keys are ignored. Answers on the
 * question bar are not carried out here but stored as command codes in LastPressed. Requests for
 * windows arrive as flags that TmrFinestraTimer takes and clears, so the windows open on the
 * timer's thread and not on the asking one. Hooks are optional and tested before they are called.
 */
#include "core/main_shell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/bottoni.h"
#include "core/coda_finestre.h"
#include "core/impostazioni.h"
#include "core/inizializza.h"
#include "core/ini_file.h"
#include "core/log_errori.h"
#include "core/program_state.h"
#include "core/segnale_cambio.h"
#include "core/stato_shell.h"
#include "core/stringhe.h"
#include "core/suoni.h"
#include "core/text_format.h"
#include "core/titolo_tastiera.h"
#include "core/traduzioni.h"
#include "core/valori_derivati.h"
#include "platform/file_system.h"

namespace velkor {

// True in the phase in which the job is being worked, whose number depends on the mode: 3 in mode
// 3, 1 in mode 4 and 2 in the others. TmrSalvaTimer saves only then, so a new mode with another
// numbering needs its own case here.
bool FaseLavorazioneLavoro(const TWork& work)
{
    switch (work.Modalita) {
    case 3:
        return work.Fase == 3;
    case 4:
        return work.Fase == 1;
    default:
        return work.Fase == 2;
    }
}

std::string NomeLavoroAutomatico(std::time_t ora)
{
    std::tm t{};
    localtime_r(&ora, &t);
    char buf[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124, 2, 7 at 9:05 gives "2024_03_07_09_05".
    // Two calls within a minute give the same name, which lets VKGestioneInizioAutomatico find a
    // job it has already started.
    std::snprintf(buf, sizeof buf, "%04d_%02d_%02d_%02d_%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min);
    return buf;
}

MainShell::MainShell(TApp& app, FinestraShell& finestra, platform::Clock& clock, ShellHooks hooks,
                     std::string titoloEdizione, std::vector<std::string> argomenti)
    : app_(app),
      finestra_(finestra),
      clock_(clock),
      hooks_(std::move(hooks)),
      titoloEdizione_(std::move(titoloEdizione)),
      argomenti_(std::move(argomenti))
{
}

void MainShell::suona(int codice) const
{
    if (hooks_.Suona)
        hooks_.Suona(codice);
    else
        VKSuona(codice);
}

// ---------------------------------------------------------------------------
// Start-up

void MainShell::FormCreate()
{
    // While the status is 0, TmrSblocchiTimer stops after its update steps, so no thread is
    // checked before FormShow has finished.
    app_.Programma.AppStatus.store(0);
}

std::filesystem::path FileTraduzioni(const ProgramState& p)
{
    // The translation file takes the stem of the settings file: "VELKOR.INI" gives "VELKOR.LAN".
    // If no file of that name exists in any case, the plain path is returned, so the result need
    // not exist.
    const std::string nome = std::filesystem::path(p.NomeIni).stem().string() + ".LAN";
    if (auto found = platform::findFileIgnoringCase(p.Directory, nome))
        return *found;
    return p.Directory / nome;
}

namespace {

} // namespace

// Brings the program up in a fixed order in which steps use what earlier ones stored: the settings
// path before the edition, the edition before the sub-mode, the translations before the question
// about stored jobs. When VKAppType gives no result it returns false early, with AppStatus still 0
// and no timer started. Unless NoTransp is set, the window has opacity 0 from step 5 until step
// 17.
bool MainShell::FormShow()
{
    ProgramState& p = app_.Programma;
    Impostazioni& s = app_.Settings;
    StatoShell& stato = statoShell();

    // 3. Folder, versions, edition letter and working mode.
    p.VKVersion = std::string(kVKVersion);
    p.VKBuild = std::string(kVKBuild);
    p.VKAnnoAttuale = std::string(kVKAnnoAttuale);
    s.setFile(p.fileImpostazioni());
    const auto tipo = VKAppType(titoloEdizione_, p.fileImpostazioni(),
                                [this](const std::string& c, const std::string& pr, const std::string& pp) {
                                    return finestra_.ChiediLettera(c, pr, pp);
                                });
    if (!tipo)
        return false;
    p.VKSoftware = tipo->VKSoftware;
    p.VKLettera = tipo->VKLettera;
    p.VKModalita = tipo->VKModalita;

    // 4. Language and sub-mode.
    IniFile ini;
    // A settings file that cannot be loaded is replaced by empty content, and the start goes on.
    if (!ini.load(p.fileImpostazioni()))
        ini.loadBytes({});
    // Called twice on the same loaded content: here with true, before the sub-mode reads Pro, and
    // in step 10 with false.
    LeggiChiaviAvvio(ini, s, true, p.VKModalita);
    p.VKSubModalita = SubModalita(p.VKModalita, s.Pro.load());

    // 6. The switches (read before the opacity of step 5, which they decide).
    stato.Switch = LeggiSwitch(argomenti_);
    const SwitchAvvio& sw = stato.Switch;
    // 5.
    if (!sw.NoTransp)
        finestra_.ImpostaOpacita(0);
    p.VideoMode.store(sw.VideoMode);
    p.VKViewInfoMode.store(sw.VKViewInfoMode);
    p.VKExtendedMode.store(sw.VKExtendedMode);

    // 7. Splash and placement.
    if (!sw.VideoMode)
        finestra_.MostraSplash();
    finestra_.Posiziona(sw.VideoMode);

    // 8. Timers (while AppStatus is 0 the watchdog only does the update
    // hand-shake).
    finestra_.ImpostaTimer(TimerShell::Sblocchi, true, 1000);
    finestra_.ImpostaTimer(TimerShell::Finestra, true, 100);
    // One second is only the first interval; the first tick of TmrSalvaTimer sets the configured
    // one.
    finestra_.ImpostaTimer(TimerShell::Salva, true, 1000);

    // 9. Translations.
    Traduzioni& t = ListaTraduzioni();
    // The hook replaces the whole registration of texts and is not run in addition to it.
    if (hooks_.RegistraTesti) {
        hooks_.RegistraTesti(t);
    } else {
        RegistrazioniTesti r;
        r.Trad_LoadCADMain = Trad_LoadCADMain;
        r.Trad_LoadVKFunzioni = Trad_LoadVKFunzioni;
        Trad_InizializzaVoci(t, r);
    }
    // Comes after the registration and before the first text is looked up, so the warning and the
    // pause text can already be in the chosen language.
    t.CaricaFileTraduzioni(FileTraduzioni(p), s.Lingua.load());
    stato.TestoAvviso.set(t.Trad_Fai(kCodiceAvviso));
    p.StrPause.set(TestoOppure("StrPause", "Pause"));

    // 10. Archiver, folders and look.
    LeggiChiaviAvvio(ini, s, false, p.VKModalita);
    leggiCartelle(ini, p);
    CreaCartelle(p);

    // 11.-13.
    if (hooks_.VKImpostaColorePassata)
        hooks_.VKImpostaColorePassata(s.StrColor.load());
    if (hooks_.VelkorInizializza)
        hooks_.VelkorInizializza();
    if (hooks_.CreaTutteBmp)
        hooks_.CreaTutteBmp();

    // 14. Title and caption.
    p.TitoloFinP.set(FormattaTitoloFinP(p.VKSoftware, p.VKLettera, p.VKVersion, p.VKBuild));
    MostraTitoloProg();

    // 15., 16.
    if (hooks_.VKApriComunicazione)
        hooks_.VKApriComunicazione(0);
    if (hooks_.VKCalcolaPrecPtDistMin)
        hooks_.VKCalcolaPrecPtDistMin();

    // 17.
    if (!sw.NoTransp)
        finestra_.ImpostaOpacita(255);
    const auto [w, h] = finestra_.DimensioniClient();
    FormResize(w, h);

    // 18. Too many stored jobs.
    const int lavori = ContaLavori(p.DirLavori);
    if (lavori > kMassimoLavoriSenzaAvviso)
        avvisoTroppiLavori(lavori);

    // 19. Running, on the start page. A close asked during the start (a
    // SIGTERM while the splash shows) is kept: the next watchdog tick closes.
    if (app_.ViewPorta)
        app_.ViewPorta->FormVirtual.store(kPaginaPresentazione);
    if (hooks_.PaginaIniziale)
        hooks_.PaginaIniziale();
    int avvio = 0;
    // The exchange succeeds only from 0; a plain store of 1 would overwrite a 2 set by
    // RichiestaChiusura.
    p.AppStatus.compare_exchange_strong(avvio, 1);
    MostraTitoloProg();
    return true;
}

void MainShell::avvisoTroppiLavori(int n)
{
    if (!app_.GraphButton)
        return;
    suona(200);
    TVkMainButtons& bar = *app_.GraphButton;
    bar.Clear();
    // The code "NULL_COMMAND" is one that DisegnoMouseDown answers on every page, so the notice
    // can be dismissed wherever the operator is. With n = 900 the default text reads "Found 900
    // jobs: Delete old jobs".
    bar.SetDomanda("NULL_COMMAND", formatText(TestoOppure("StrFound%sJobs:DeleteOldJobs", "Found %s jobs: Delete old jobs"),
                                              {std::to_string(n)}));
    bar.Add(TestoOppure("StrOK", "OK"), -1, 100, -1, kBtnNormale, 0x00FFFF, 0x000000);
}

void MainShell::MostraTitoloProg()
{
    std::optional<DatiTitoloLavoro> job;
    // The fields are copied under the shared hold, which ends with this if, so the window is
    // called without the job lock.
    if (auto r = app_.Lavoro.Leggi())
        job = DatiTitoloLavoro{r->TipoLav, r->Campitor.Macchina, r->Campitor.Attrezzatura, r->TipoMat};
    const ProgramState& p = app_.Programma;
    finestra_.ImpostaTitolo(
        ComponiTitolo(p.TitoloFinP.get(), p.VKExtendedMode.load(), statoShell().IdTerminale.get(), job));
}

// ---------------------------------------------------------------------------
// Touch

void MainShell::abilitaBarraSottostante()
{
    if (!app_.ViewPorta)
        return;
    const TDispositiviAttivi dev = hooks_.DispositiviAttivi ? hooks_.DispositiviAttivi() : TDispositiviAttivi{};
    VKAbilitaBarraSottostante(*app_.ViewPorta, dev);
}

namespace {

// Tells whether a bar question may be answered on the map page in the given mode. For Mappa the
// rule lists the modes that answer it, for MappaTranne the modes that do not. An unknown question,
// or one that belongs elsewhere, gives false, and toccoMappa then leaves the bar alone.
bool domandaDellaModalita(const std::string& domanda, int modalita)
{
    const auto regola = RegolaRispostaBarra(domanda);
    if (!regola)
        return false;
    const bool elencata =
        std::find(regola->modalita.begin(), regola->modalita.end(), modalita) != regola->modalita.end();
    switch (regola->dove) {
    case RegolaRisposta::Dove::Mappa:
        return elencata;
    case RegolaRisposta::Dove::MappaTranne:
        return !elencata;
    default:
        return false;
    }
}

// A copy of the three job fields a touch needs, so that the job lock is released before the bar
// and the view are used.
struct StatoLavoro {
    int Modalita = 0;
    int Fase = 0;
    int SubFase = 0;
};

} // namespace

// Handles a touch on the map page in steps a to f. It returns true only when step c has turned the
// touch into a command, and DisegnoMouseDown then stops before the page buttons and ButtonHold.
// ViewPorta and GraphButton must not be null; the caller checks both.
bool MainShell::toccoMappa(int x, int y)
{
    TViewPorta& vp = *app_.ViewPorta;
    TVkMainButtons& bar = *app_.GraphButton;
    ProgramState& p = app_.Programma;

    // a.
    vp.BtnsGraf.ClickButtonByArea(x, y, true);
    // b. A touch on a page button takes the question away.
    if (bar.Visible()) {
        for (const TVKBtn& b : vp.Buttons.Copia())
            if (b.Area.Contains(x, y)) {
                // Only the first button under the touch counts: the search ends there even if its
                // status refuses touches.
                if (StatoAccettaTocco(b.Status))
                    vp.ClearGraphButton.store(true);
                break;
            }
    }

    // c. The questions of the job's mode.
    std::optional<StatoLavoro> lavoro;
    if (auto r = app_.Lavoro.Leggi())
        lavoro = StatoLavoro{r->Modalita, r->Fase, r->SubFase};
    if (lavoro) {
        if (bar.Visible()) {
            const std::string domanda = bar.Code();
            if (domandaDellaModalita(domanda, lavoro->Modalita)) {
                const int indice = bar.Intercept(x, y);
                // When the rule has no code for this index, the touch is not used up and goes on
                // to the steps below.
                if (const auto codice = CodiceRispostaBarra(domanda, indice)) {
                    vp.Buttons.LastPressed.store(*codice);
                    return true;
                }
            }
        }
        // In this state a touch that answered no question is taken as a point. The flag is stored
        // after the coordinates, and command 36 last, so a thread that sees either of them finds
        // the position of this touch already in place.
        if (lavoro->Modalita == 3 && lavoro->Fase == 2 && (lavoro->SubFase == 1 || lavoro->SubFase == 2)) {
            if (app_.StatoGen) {
                app_.StatoGen->LastMouseX.store(x);
                app_.StatoGen->LastMouseY.store(y);
                app_.StatoGen->LastMouseFlag.store(lavoro->SubFase);
            }
            vp.Buttons.LastPressed.store(36);
            return true;
        }
    }

    // `disegno` refers into this snapshot, so `pannelli` has to stay in scope for as long as it is
    // used.
    const auto pannelli = vp.Pannelli();
    const TRect& disegno = pannelli->Pnl_Disegno.Area;

    // d. The pile-row test point.
    if (!lavoro && (p.VKModalita == 6 || p.VKModalita == 8)) {
        const int cx = disegno.Left + disegno.Width() / 2;
        const int cy = disegno.Top + disegno.Height() / 2;
        // The sensitive square reaches a quarter of the smaller side from the centre. With an area
        // of 800 by 600 at the origin, mezzo is 150, and x from 251 to 549 with y from 151 to 449
        // counts.
        const int mezzo = std::min(disegno.Width(), disegno.Height()) / 4;
        if (std::abs(x - cx) < mezzo && std::abs(y - cy) < mezzo) {
            // Both coordinates are converted through one copy of the view, so a zoom or shift in
            // between cannot mix two views.
            const TVista v = vp.Vista();
            const PuntoProvaPali t{v.PXReale(x), v.PYReale(y), true};
            p.Prova_ABPPali.set(t);
            p.TestX_ABPPali.store(t.X);
            p.TestY_ABPPali.store(t.Y);
        }
    }

    // e. The webcam view.
    if (WebcamShell* cam = hooks_.Webcam) {
        // In phase 1 a touch on one of the two previews chooses camera 0 or 1 and sets phase -2.
        // In phase 2 a touch on the drawing area sets phase 0, unless a code is waiting in
        // BtnsGraf, as it may be when step a has just hit a graphic button.
        const int fase = cam->Fase();
        if (fase == 1) {
            const auto [a, b] = cam->Anteprime();
            if (a.Contains(x, y)) {
                cam->ImpostaCamera(0);
                cam->ImpostaFase(-2);
            } else if (b.Contains(x, y)) {
                cam->ImpostaCamera(1);
                cam->ImpostaFase(-2);
            }
        } else if (fase == 2 && disegno.Contains(x, y) && vp.BtnsGraf.LastPressed.load() == 0) {
            cam->ImpostaFase(0);
        }
    }

    // f. The simulated steering wheel straightens.
    if (SimulatoreVolante* v = hooks_.Volante; v && v->InSimulazione()) {
        const int r = v->Raggio();
        // The hit area is a square around the wheel's centre, not a circle, and its edges are left
        // out.
        if (std::abs(x - v->PosX()) < r && std::abs(y - v->PosY()) < r)
            v->Raddrizza();
    }
    return false;
}

// Offers a touch in turn to the GPS page, the questions valid on every page, the map, the button
// rows and the handler of the page. An early return also skips ButtonHold at the end, so a touch
// used up by a question does not start a held press.
void MainShell::DisegnoMouseDown(int x, int y)
{
    // A touch shows in the next frame, whatever it reaches.
    segnaleDisegno().Notifica();
    ProgramState& p = app_.Programma;
    // Touches are ignored until the update process is settled; TmrSblocchiTimer sets this flag
    // when the update is refused.
    if (!p.Aggiorn_FineProcesso.load())
        return;
    // Closing: the objects the touch would reach are going.
    if (p.AppStatus.load() == 3 || !app_.ViewPorta || !app_.GraphButton)
        return;
    TViewPorta& vp = *app_.ViewPorta;
    TVkMainButtons& bar = *app_.GraphButton;
    const int pagina = vp.FormVirtual.load();

    // 1.
    if (pagina == kPaginaGPS) {
        suona(101);
        const auto pannelli = vp.Pannelli();
        if (!pannelli->Pnl_Buttons.Area.Contains(x, y) && !pannelli->Pnl_Info.Area.Contains(x, y)) {
            auto& prio = statoShell().GPS_Info_PrioritySat;
            prio.store(prio.load() == 0 ? 1 : 0);
        }
    }

    // 2. The questions answered on every page.
    if (bar.Visible()) {
        const std::string domanda = bar.Code();
        if (domanda == "NULL_COMMAND" || domanda == "CLOSEAPPLICATION_ASK" || domanda == "CLOSEWORK_ASK") {
            const int indice = bar.Intercept(x, y);
            if (const auto codice = CodiceRispostaBarra(domanda, indice))
                vp.Buttons.LastPressed.store(*codice);
            // Returns whether or not an answer was hit: while one of these questions is up, the
            // map, the buttons and the page handlers do not get the touch.
            return;
        }
    }

    // 3.
    if (pagina == kPaginaMappa && toccoMappa(x, y))
        return;

    // 4.
    vp.ButtonTimeStart.store(clock_.now());
    vp.ButtonTimeElab.store(0);
    vp.Buttons.ClickButtonByArea(x, y, true);
    vp.BtnsInfo.ClickButtonByArea(x, y, true);

    // `pagina` keeps the value read at the start, so the touch that leaves the start page is not
    // handled again as a touch on the map.
    switch (pagina) {
    case kPaginaPresentazione:  // 5.
        vp.FormVirtual.store(kPaginaMappa);
        abilitaBarraSottostante();
        VKGestioneInizioAutomatico();
        break;
    case kPaginaNuovoLavoro:  // 6.
        if (hooks_.InterceptNewJob)
            hooks_.InterceptNewJob(x, y);
        break;
    case kPaginaJobManager:  // 7.
        if (bar.Visible()) {
            const std::string domanda = bar.Code();
            if (domanda == "DELETEFILE_CONFIRM" || domanda == "REOPEN_CONFIRM") {
                const int indice = bar.Intercept(x, y);
                if (const auto codice = CodiceRispostaBarra(domanda, indice))
                    vp.Buttons.LastPressed.store(*codice);
            }
            // A visible bar shields the job list, even when its question is not one of the two
            // handled here.
            return;
        }
        if (hooks_.InterceptJobMan)
            hooks_.InterceptJobMan(x, y);
        break;
    case kPaginaDxfManager:  // 8.
        if (hooks_.InterceptDxfMan)
            hooks_.InterceptDxfMan(x, y);
        break;
    case kPaginaSettaggi:  // 9.
        if (hooks_.InterceptSettaggi)
            hooks_.InterceptSettaggi(x, y);
        break;
    default:
        break;
    }

    // 10.
    vp.ButtonHold.store(true);
}

void MainShell::DisegnoMouseUp()
{
    segnaleDisegno().Notifica();
    if (app_.ViewPorta && app_.Programma.AppStatus.load() != 3)
        app_.ViewPorta->ButtonHold.store(false);
}

// ---------------------------------------------------------------------------
// Keys, wheel, resize, the name box

void MainShell::FormKeyDown(Tasto tasto)
{
    ProgramState& p = app_.Programma;
    if (p.AppStatus.load() == 3)
        return;
    switch (tasto) {
    case Tasto::F1:
        suona(101);
        p.VKViewInfoMode.store(!p.VKViewInfoMode.load());
        MostraTitoloProg();
        break;
    case Tasto::F2:
        if (!statoShell().Switch.DebugTranslate)
            return;
        suona(101);
        if (const auto file = finestra_.FileTraduzioni())
            ListaTraduzioni().SalvaFileTraduzioni(*file);
        break;
    case Tasto::F12: {
        suona(101);
        const bool esteso = !p.VKExtendedMode.load();
        p.VKExtendedMode.store(esteso);
        if (app_.ViewPorta)
            app_.ViewPorta->FlashMsg(esteso ? "Mode Extended" : "Mode Normal", 0, 3);
        MostraTitoloProg();
        break;
    }
    }
}

void MainShell::FormMouseWheel(int x, int y, int delta)
{
    if (app_.Programma.AppStatus.load() == 3 || !app_.ViewPorta)
        return;
    if (SimulatoreVolante* v = hooks_.Volante; v && v->InSimulazione()) {
        const int r = v->Raggio();
        const int cx = v->PosX();
        const int cy = v->PosY();
        // Over the simulated wheel the mouse wheel steers, and the return keeps the same event
        // from zooming the map as well.
        if (x >= cx - r && x < cx + r && y >= cy - r && y < cy + r) {
            constexpr double kGrado = std::numbers::pi / 180.0;
            // Each event turns by one degree whatever the size of delta, and the clamp keeps the
            // angle within 90 degrees either way.
            double a = v->Angolo() + (delta > 0 ? kGrado : -kGrado);
            a = std::clamp(a, -std::numbers::pi / 2, std::numbers::pi / 2);
            v->ImpostaAngolo(a);
            return;
        }
    }
    TViewPorta& vp = *app_.ViewPorta;
    if (!vp.Pannelli()->Pnl_Disegno.Area.Contains(x, y))
        return;
    if (delta > 0)
        Graf_ZoomPiu(vp);
    else if (delta < 0)
        Graf_ZoomMeno(vp);
}

void MainShell::FormResize(int w, int h)
{
    if (!app_.ViewPorta)
        return;
    ProgramState& p = app_.Programma;
    // exchange sets the flag and reads its old value in one step, so a call that arrives while
    // another is still inside returns at once.
    if (p.MainFormResizing.exchange(true))
        return;
    // The layout is published as one snapshot, so the drawing thread never
    // meets half-updated panels and need not be stopped around it; a frame
    // drawn at the old size is dropped by the window.
    if (!statoShell().FlagUscita.load())
        app_.ViewPorta->ImpostaDimensioniClient(w, h);
    p.MainFormResizing.store(false);
}

void MainShell::NomeLavoroCambiato(const std::string& testo)
{
    statoShell().NomeLavoro.set(testo);
}

void MainShell::NomeLavoroToccato()
{
    if (hooks_.MostraTastiera)
        hooks_.MostraTastiera();
}

// ---------------------------------------------------------------------------
// Close

bool MainShell::FormCloseQuery()
{
    // The window may close only in status 3, once CloseApp has begun. Before that the request is
    // refused and stored as 2; the watchdog timer then runs CloseApp, and its last timer closes
    // the window again, this time successfully.
    if (app_.Programma.AppStatus.load() == 3)
        return true;
    app_.Programma.AppStatus.store(2);
    return false;
}

void MainShell::FormClose()
{
    statoShell().FlagUscita.store(true);
}

void MainShell::RichiestaChiusura()
{
    std::atomic<int>& st = app_.Programma.AppStatus;
    int attuale = st.load();
    // Raises only 0 or 1 to 2. A failed exchange reloads `attuale`, so the loop ends if another
    // thread has meanwhile stored 2 or 3, and a close under way is not set back.
    while (attuale < 2 && !st.compare_exchange_weak(attuale, 2)) {
    }
}

// Closes in an order that protects the job: the timers and the window queue stop, the two workers
// are told and awaited, the job is saved, and only then do the GNSS readers, communication and the
// rest end. It blocks its caller during the waits and the two-second sleep. The window is still
// open on return; the Chiudi timer closes it a second later.
void MainShell::CloseApp()
{
    ProgramState& p = app_.Programma;
    StatoShell& stato = statoShell();
    // 1., 2.
    suona(101);
    finestra_.ImpostaTimer(TimerShell::Sblocchi, false, 1000);
    finestra_.ImpostaTimer(TimerShell::Finestra, false, 100);
    finestra_.ImpostaTimer(TimerShell::Salva, false, 1000);
    codaFinestre().Chiudi();
    // 3. The computation and drawing loops end at their next check; both
    // are also told directly and then waited for (with one bound), so the
    // job is never saved while a command is still changing it.
    p.AppStatus.store(3);
    for (ThreadSorvegliato* t : {app_.ThrCalcoli, app_.ThrGraf})
        if (t)
            t->SegnalaArresto();
    // 4.
    finestra_.CursoreAttesa(true);
    const platform::Tick inizio = clock_.now();
    for (ThreadSorvegliato* t : {app_.ThrCalcoli, app_.ThrGraf}) {
        if (!t)
            continue;
        const auto passati = std::chrono::milliseconds(platform::ticksBetween(inizio, clock_.now()));
        // Both threads share one limit. If it were 5000 ms and the first thread took 3000, the
        // second would get 2000; when nothing is left it gets a wait of 0.
        const auto resto = passati < attesaThread_ ? attesaThread_ - passati : std::chrono::milliseconds(0);
        if (!t->AttendiArresto(resto)) {
            // The close goes on even so; the exit code tells whoever started the program.
            stato.CodiceUscita.store(kUscitaThreadBloccato);
            VKSalvaLOGErrori("CloseApp: a worker thread did not end in time");
        }
    }
    // 5. The open job.
    const bool lavoroAperto = static_cast<bool>(app_.Lavoro.Leggi());
    // The shared hold used to look for a job ended with the line above, so this function does not
    // hold the job lock while the save runs.
    if (lavoroAperto && hooks_.VKSalvaLavoroCorrente)
        hooks_.VKSalvaLavoroCorrente();
    // 6.
    if (hooks_.ApriChiudiSezioni)
        hooks_.ApriChiudiSezioni(false);
    // 7. The GNSS readers stop.
    if (app_.ZRCommConf)
        for (TZRCanalCom* c : {&app_.ZRCommConf->GPS1, &app_.ZRCommConf->GPS2, &app_.ZRCommConf->GPS3})
            c->ThrAttiva.store(false);
    // 8.
    clock_.sleepFor(2000);
    // 9., 10.
    if (hooks_.VKChiudiComunicazione)
        hooks_.VKChiudiComunicazione(0);
    if (hooks_.ChiudiBluetooth)
        hooks_.ChiudiBluetooth();
    // 11.
    if (hooks_.VelkorTermina && !hooks_.VelkorTermina())
        stato.CodiceUscita.store(kUscitaThreadBloccato);
    // 12. The cursor stays the hourglass until the window closes.
    finestra_.ImpostaTimer(TimerShell::Chiudi, true, 1000);
}

// ---------------------------------------------------------------------------
// Timers

void MainShell::TmrFinestraTimer()
{
    ProgramState& p = app_.Programma;
    if (p.AppStatus.load() == 3)
        return;
    const SwitchAvvio& sw = statoShell().Switch;

    // 1.
    if (p.FinestraCampitor.exchange(false)) {
        // The flag was cleared before the window opens, so a request made while it is open is kept
        // for a later tick.
        if (hooks_.F_SetCampitor)
            hooks_.F_SetCampitor();
        abilitaBarraSottostante();
    }
    // 2.
    if (p.FinestraGuidaAuto.exchange(false) && hooks_.F_SetGuidaAuto)
        hooks_.F_SetGuidaAuto();
    // 3. The autosteer warning.
    int richiesta = 1;
    // 1 asks for the warning, 0 means not accepted and -1 accepted. The request is turned into 0
    // before the window shows, so a refusal needs no store: the 0 found below leads to
    // AvvertenzeRifiutate.
    if (p.FinestraAvvertenze.compare_exchange_strong(richiesta, 0)) {
        if (sw.DebugModeIgnoreAccept || finestra_.MostraAvvertenze())
            p.FinestraAvvertenze.store(-1);
        if (p.FinestraAvvertenze.load() == 0 && hooks_.AvvertenzeRifiutate)
            hooks_.AvvertenzeRifiutate();
    }
    // 4.
    if (p.FinestraGestDosaggio.exchange(false) && hooks_.F_SetGestDosaggio)
        hooks_.F_SetGestDosaggio();
    if (p.FinestraGestUgelli.exchange(false) && hooks_.F_SetGestUgelli)
        hooks_.F_SetGestUgelli();
    // 5. Point B by direction and distance.
    if (p.FinestraSceltaAngolo.exchange(false)) {
        const bool fatto = hooks_.F_LavListPuntoB && hooks_.F_LavListPuntoB();
        // Without a point B the tick ends here, and the steps below wait for the next one.
        if (!fatto)
            return;
        int modalita = 0;
        if (auto r = app_.Lavoro.Leggi())
            modalita = r->Modalita;
        // The command depends on the mode: 62 for modes 6 and 8, 72 for mode 7, and 12 for the
        // others, also when no job is open and modalita is still 0.
        const std::int32_t codice = (modalita == 6 || modalita == 8) ? 62 : modalita == 7 ? 72 : 12;
        if (app_.ViewPorta)
            app_.ViewPorta->Buttons.LastPressed.store(codice);
    }
    // 6. The fruit picker's points per kilo.
    if (hooks_.PrendiRichiestaPuntiSuKili && hooks_.PrendiRichiestaPuntiSuKili()) {
        ParametriValore v;
        // Without a reading hook the dialog starts from 0. Whatever it returns is written back,
        // changed or not.
        v.Valore = hooks_.LeggiPuntiSuKili ? hooks_.LeggiPuntiSuKili() : 0.0;
        v.Min = 0.01;
        v.Max = 100;
        v.Small = 0.01;
        v.Medium = 0.1;
        v.Big = 1;
        v.Decimali = 2;
        v.Trasp = true;
        const double nuovo = finestra_.AggiornaValoreDouble(v);
        if (hooks_.ScriviPuntiSuKili)
            hooks_.ScriviPuntiSuKili(nuovo);
    }
    // 7. Windows other threads asked for through the queue.
    codaFinestre().Esegui();
    // The job-name box shows with the new-job page.
    if (app_.ViewPorta) {
        const bool nuovoLavoro = app_.ViewPorta->FormVirtual.load() == kPaginaNuovoLavoro;
        // The window is called only when the state changes, not on each tick of 100 ms.
        if (nuovoLavoro != nomeLavoroVisibile_) {
            nomeLavoroVisibile_ = nuovoLavoro;
            finestra_.MostraNomeLavoro(nuovoLavoro);
        }
    }
}

// Restarts a worker whose last heartbeat is more than 10000 ms old: it is told to stop, awaited
// for up to attesaThread_, started again, and the restart is counted. If it does not stop, the
// program is asked to close, and riavvioRiuscito_ becomes false, which keeps later calls for
// either worker from trying again.
void MainShell::riavvia(ThreadSorvegliato* t, std::atomic<int>& contatore, const char* nome)
{
    if (!t || !riavvioRiuscito_)
        return;
    if (platform::ticksBetween(t->UltimoBattito(), clock_.now()) <= 10000)
        return;
    // Stopped while this function waits. Both ways out below have to start it again, or the
    // watchdog would stay off.
    finestra_.ImpostaTimer(TimerShell::Sblocchi, false, 1000);
    t->SegnalaArresto();
    if (!t->AttendiArresto(attesaThread_)) {
        // A thread that does not end cannot be replaced safely: the program
        // saves the job and closes in order, with a non-zero exit code, so a
        // supervisor can start it again.
        StatoShell& stato = statoShell();
        stato.ThreadNonFermati.fetch_add(1);
        stato.CodiceUscita.store(kUscitaThreadBloccato);
        VKSalvaLOGErrori(std::string("Watchdog: the ") + nome + " thread did not end in time; closing");
        RichiestaChiusura();
        riavvioRiuscito_ = false;
        // The close depends on this timer: its next tick finds status 2 and calls CloseApp.
        finestra_.ImpostaTimer(TimerShell::Sblocchi, true, 1000);
        return;
    }
    clock_.sleepFor(100);
    t->Inizia();
    finestra_.ImpostaTimer(TimerShell::Sblocchi, true, 1000);
    contatore.fetch_add(1);
}

// Settles the update question, carries out a requested close, leaves the start page, and only then
// looks after the worker threads and the GNSS channels. Each matter can end the tick, so the order
// sets the priority: a close is not held up by a thread check.
void MainShell::TmrSblocchiTimer()
{
    // A modal window opened inside the tick runs its own event loop, in which
    // this timer fires again.
    if (inSblocchi_)
        return;
    inSblocchi_ = true;
    // The destructor clears the flag on each way out, early returns and exceptions included; if it
    // stayed set, later ticks would do nothing.
    struct Uscita {
        bool& f;
        ~Uscita() { f = false; }
    } uscita{inSblocchi_};

    ProgramState& p = app_.Programma;
    // 1. The update question.
    if (p.Aggiorn_FaiRichiesta.exchange(false)) {
        bool accettato = false;
        try {
            accettato = hooks_.F_ChiediAggiornamento && hooks_.F_ChiediAggiornamento();
        } catch (...) {
            // An exception counts as a refusal, so Aggiorn_FineProcesso is still set below and
            // touches do not stay blocked.
            accettato = false;
        }
        if (accettato)
            p.Aggiorn_FaiDownload.store(true);
        else
            p.Aggiorn_FineProcesso.store(true);
        return;
    }
    // 2. The updater takes over.
    if (p.Aggiorn_ChiudiApp.exchange(false))
        CloseApp();
    // 3.
    switch (p.AppStatus.load()) {
    // After the updater's close just above, the status is already 3 and the tick ends here, so
    // CloseApp does not run twice.
    case 0:
    case 3:
        return;
    case 2:
        CloseApp();
        return;
    default:
        break;
    }
    if (!app_.ViewPorta)
        return;
    TViewPorta& vp = *app_.ViewPorta;
    // 4. The start page leaves by itself.
    if (tag_ > 9 && vp.FormVirtual.load() == kPaginaPresentazione) {
        vp.FormVirtual.store(kPaginaMappa);
        abilitaBarraSottostante();
        VKGestioneInizioAutomatico();
    }
    // 5.
    if (statoShell().Switch.DebugModeSaltaSblocchi)
        return;
    // 6.
    if (tag_ <= 19) {
        // Until tag_ reaches 20 the workers are not checked, so a slow start is not taken for a
        // hang.
        ++tag_;
        return;
    }
    // 7. Watchdog.
    if (app_.StatoGen) {
        riavvia(app_.ThrCalcoli, app_.StatoGen->SbloccoThrCalcoli, "computation");
        riavvia(app_.ThrGraf, app_.StatoGen->SbloccoThrGraf, "drawing");
    }
    // riavvia may just have asked for a close; the channels are then left alone.
    if (p.AppStatus.load() != 1)
        return;
    // 8. GNSS channel repair.
    if (hooks_.ControlloCanali)
        hooks_.ControlloCanali(clock_.now(), vp.FormVirtual.load() == kPaginaMappa);
}

void MainShell::TmrSalvaTimer()
{
    const std::int64_t secondi = app_.Settings.SalvaLavoroOgniSec.load();
    // The sign is dropped and the result limited to the largest signed 32-bit number: -30 gives
    // 30000 ms, and 3000000 s would give 3000000000, cut to 2147483647. The 64-bit product does
    // not overflow before the limit applies.
    const std::int64_t ms = std::min<std::int64_t>((secondi < 0 ? -secondi : secondi) * 1000, 0x7FFFFFFF);
    // The setting is read again on each tick, so a change counts from the next interval. Zero
    // stops the timer, but this tick still goes on to its save.
    if (ms == 0)
        finestra_.ImpostaTimer(TimerShell::Salva, false, 0);
    else
        finestra_.ImpostaTimer(TimerShell::Salva, true, static_cast<std::uint32_t>(ms));
    if (app_.Programma.AppStatus.load() == 3)
        return;
    bool salva = false;
    // Only a job with Agganciato set and in its working phase is saved. The hold ends with this
    // if, before the save hooks are called.
    if (auto r = app_.Lavoro.Leggi())
        salva = r->Agganciato != 0 && FaseLavorazioneLavoro(*r);
    if (!salva)
        return;
    if (hooks_.VKSalvaLavoroCorrente)
        hooks_.VKSalvaLavoroCorrente();
    if (hooks_.VKCopiaLavoroSuBuffer)
        hooks_.VKCopiaLavoroSuBuffer();
}

void MainShell::TmrChiudiTimer()
{
    finestra_.CursoreAttesa(false);
    // Turned off before the window closes, so this runs once. After CloseApp the status is 3, and
    // FormCloseQuery lets the close through.
    finestra_.ImpostaTimer(TimerShell::Chiudi, false, 1000);
    finestra_.Chiudi();
}

// ---------------------------------------------------------------------------
// Automatic job start

void MainShell::VKGestioneInizioAutomatico()
{
    ProgramState& p = app_.Programma;
    Impostazioni& s = app_.Settings;
    // Modes 6 to 8 clear AutoStart in the settings themselves, not just for this call.
    if (p.VKModalita >= 6 && p.VKModalita <= 8)
        s.AutoStart.store(false);
    if (!s.AutoStart.load())
        return;
    const std::time_t ora = hooks_.OraLocale ? hooks_.OraLocale() : std::time(nullptr);
    const std::string nome = NomeLavoroAutomatico(ora);
    // A demo job left as the last one goes on replaying: a new job of the
    // day would end it at every start.
    const bool demo = hooks_.UltimoLavoroDemo && hooks_.UltimoLavoroDemo();
    // A job already made in this minute is continued, not created again. For a demo the && skips
    // the search, so the last used job keeps its place.
    const bool esiste = !demo && platform::findFileIgnoringCase(p.DirLavori, nome + ".VKW");
    if (demo || esiste) {
        if (esiste)
            s.VKImpostaUltimoLavoroUsato(nome);
        if (hooks_.VKWorkContinua)
            hooks_.VKWorkContinua(2);
        VKCalcolaPrecDistAggancio(s);
        VKCalcolaPrecAngStacco(s);
        if (hooks_.VKCalcolaPrecPtDistMin)
            hooks_.VKCalcolaPrecPtDistMin();
    } else {
        // The hook is not given the name, so it has to be in the shared state before the call.
        statoShell().NomeLavoro.set(nome);
        if (hooks_.VKCreaNuovoLavoro)
            hooks_.VKCreaNuovoLavoro(false);
    }
}

} // namespace velkor

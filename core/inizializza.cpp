/*
 * Builds the program's long-lived objects, starts the registered threads, and at exit saves, stops
 * and frees. Start and exit each take their own copy of the registered steps and walk the places
 * by number, upwards to create and downwards to free, calling the built-in work and the step
 * functions at each place. The steps reach each other's objects through TApp, whose diary notes
 * the work as it is done. The program state and the registry must be filled before the start. A
 * separate function at the end loads the default texts.
 */
#include "core/inizializza.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/attrezzo.h"
#include "core/avvio.h"
#include "core/impostazioni.h"
#include "core/program_state.h"
#include "core/stato_shell.h"
#include "core/traduzioni.h"

namespace velkor {

// ---------------------------------------------------------------------------
// Registry

void RegistroSistema::Registra(PassoSistema passo)
{
    std::lock_guard lock(m_);
    passi_.push_back(std::move(passo));
}

std::vector<PassoSistema> RegistroSistema::Passi() const
{
    // Returns a copy so that the lock is released before any step function runs. A step may then
    // call the registry itself without blocking on this non-recursive mutex, and a step registered
    // during a walk is not seen by that walk.
    std::lock_guard lock(m_);
    return passi_;
}

void RegistroSistema::Svuota()
{
    std::lock_guard lock(m_);
    passi_.clear();
}

RegistroSistema& registroSistema()
{
    // Built on the first call, so code that registers from a static initialiser in another unit
    // finds it ready.
    static RegistroSistema registro;
    return registro;
}

// ---------------------------------------------------------------------------
// TApp

TApp::TApp(ProgramState& programma, Impostazioni& impostazioni) : Programma(programma), Settings(impostazioni) {}

// Defined here because the header only declares TAttrezzo, and unique_ptr needs the full type to
// delete it. Members go in reverse order of declaration, so GraphButton, which is built on the
// view port, goes before ViewPorta.
TApp::~TApp() = default;

void TApp::Annota(std::string voce)
{
    std::lock_guard lock(diarioMutex_);
    diario_.push_back(std::move(voce));
}

std::vector<std::string> TApp::Diario() const
{
    std::lock_guard lock(diarioMutex_);
    return diario_;
}

namespace {

constexpr int kPrimoPosto = static_cast<int>(PassoCreazione::Strumento);
// Both walks stop at these two bounds, so a place added to the enum after GraphButton is not
// visited until this one moves.
constexpr int kUltimoPosto = static_cast<int>(PassoCreazione::GraphButton);

// The creations the core makes itself, at their place.
void creaInterno(TApp& app, PassoCreazione posto)
{
    ProgramState& p = app.Programma;
    switch (posto) {
    case PassoCreazione::Strumento:
        app.Strumento = std::make_unique<GnssState>();
        app.Annota("crea Strumento");
        break;
    case PassoCreazione::Attrezzo:
        app.Attrezzo = std::make_unique<TAttrezzo>();
        app.Annota("crea Attrezzo");
        break;
    case PassoCreazione::ZRCommConf:
        app.ZRCommConf = std::make_unique<TZRCommConf>();
        app.Annota("crea ZRCommConf");
        break;
    case PassoCreazione::MovingOld:
        // Place 1 has run by now, so the GNSS state exists; the write goes through Scrivi like
        // other changes to its records.
        if (app.Strumento)
            app.Strumento->Scrivi([](GnssRecords& r) { r.Strumento.StatoGPS.MovingOld = 0; });
        break;
    case PassoCreazione::ViewPorta:
        app.ViewPorta = std::make_unique<TViewPorta>(p.fileImpostazioni());
        app.Annota("crea ViewPorta");
        break;
    case PassoCreazione::StatoGen:
        app.StatoGen = std::make_unique<TGeneralStatus>();
        app.Annota("crea StatoGen");
        break;
    case PassoCreazione::DebugSL: {
        const SwitchAvvio& sw = statoShell().Switch;
        ErrorLog::Options o;
        o.Directory = p.Directory;
        o.DebugMode = sw.DebugMode;
        o.NoDebugLogSaveDirect = sw.NoDebugLogSaveDirect;
        // An unset letter (0) is passed to the log as a blank.
        o.VKLettera = p.VKLettera != 0 ? p.VKLettera : ' ';
        app.Log = std::make_shared<ErrorLog>(o);
        installaLogErrori(app.Log);
        app.Annota("crea DebugSL");
        break;
    }
    case PassoCreazione::Impostazioni: {
        ContestoCaricamento c;
        c.VKModalita = p.VKModalita;
        // The count is read at place 17, after the steps at places 5 and 6 have had their chance
        // to fill the tool list. Moving this place ahead of them would load the settings with a
        // count of 0.
        c.numeroAttrezzi = app.Attrezzo ? app.Attrezzo->Count() : 0;
        // A file chosen by the caller beforehand is kept; the program's own settings file is only
        // the fallback.
        if (app.Settings.file().empty())
            app.Settings.setFile(p.fileImpostazioni());
        VKCaricaImpostazioni(app.Settings, p, c);
        app.Annota("carica Impostazioni");
        break;
    }
    case PassoCreazione::ZoomLarg:
        if (app.ViewPorta) {
            // Needs the view port of place 9 and the settings loaded at place 17. The value is
            // read once so that both widths start equal.
            const double w = app.Settings.ZoomDimNorm.load();
            app.ViewPorta->Zoom_Tractor_Larg.store(w);
            app.ViewPorta->Zoom_Job_Larg.store(w);
        }
        break;
    case PassoCreazione::FormatUM:
        // The language comes from the settings, so this place must stay after their loading.
        p.FormatUM.Sup_ReadSett(p.fileImpostazioni(), app.Settings.Lingua.load());
        app.Annota("carica FormatUM");
        break;
    case PassoCreazione::GraphButton:
        if (app.ViewPorta) {
            app.GraphButton = std::make_unique<TVkMainButtons>(*app.ViewPorta);
            app.Annota("crea GraphButton");
        }
        break;
    // The other places have no built-in object; only registered steps act there.
    default:
        break;
    }
}

void liberaInterno(TApp& app, PassoCreazione posto)
{
    switch (posto) {
    case PassoCreazione::Strumento:
        app.Strumento.reset();
        app.Annota("libera Strumento");
        break;
    case PassoCreazione::Attrezzo:
        app.Attrezzo.reset();
        app.Annota("libera Attrezzo");
        break;
    case PassoCreazione::ZRCommConf:
        app.ZRCommConf.reset();
        app.Annota("libera ZRCommConf");
        break;
    default:
        // The view port, the run counters, the question bar, the log and the
        // job stay until the program object goes: the window may still
        // repaint and the log may still be written until the process ends.
        break;
    }
}

template <class F>
void ognuno(std::vector<PassoSistema>& passi, F&& f)
{
    for (PassoSistema& s : passi)
        f(s);
}

} // namespace

void VelkorInizializza(TApp& app, const RegistroSistema& registro)
{
    // This copy must outlive the whole function and must not grow: the start list below keeps
    // pointers into it.
    std::vector<PassoSistema> passi = registro.Passi();
    for (int n = kPrimoPosto; n <= kUltimoPosto; ++n) {
        const auto posto = static_cast<PassoCreazione>(n);
        creaInterno(app, posto);
        // The built-in object of the place already exists when Crea runs. Steps sharing a place
        // run in the order they were registered.
        for (PassoSistema& s : passi)
            if (s.Posto == posto && s.Crea) {
                s.Crea(app);
                // Noted after the call, so a creation that throws leaves no entry and the diary
                // ends at the last one that finished.
                app.Annota("crea " + s.Nome);
            }
    }

    // A step with an Avvia function but Ordine left at Nessuno is not started here.
    std::vector<const PassoSistema*> avvii;
    for (const PassoSistema& s : passi)
        if (s.Ordine != OrdineAvvio::Nessuno && s.Avvia)
            avvii.push_back(&s);
    // Steps registered as 100, 10, 20 start as 10, 20, 100. The sort is stable, so steps with
    // equal Ordine keep their order of registration.
    std::stable_sort(avvii.begin(), avvii.end(), [](const PassoSistema* a, const PassoSistema* b) {
        return static_cast<int>(a->Ordine) < static_cast<int>(b->Ordine);
    });
    for (const PassoSistema* s : avvii) {
        s->Avvia(app);
        app.Annota("avvia " + s->Nome);
    }
}

bool VelkorTermina(TApp& app, const RegistroSistema& registro, const AspettoTermina& aspetto,
                   platform::Clock& clock, std::chrono::milliseconds limite)
{
    std::vector<PassoSistema> passi = registro.Passi();
    auto opacita = [&](int a) {
        if (aspetto.ImpostaOpacita)
            aspetto.ImpostaOpacita(a);
    };
    auto cursore = [&](bool on) {
        if (aspetto.CursoreAttesa)
            aspetto.CursoreAttesa(on);
    };

    // 1. The tool list (a registered step) and the settings.
    ognuno(passi, [&](PassoSistema& s) {
        if (s.Salva) {
            s.Salva(app);
            app.Annota("salva " + s.Nome);
        }
    });
    // Runs after the Salva functions, so whatever they change in Settings is still saved.
    VKSalvaImpostazioni(app.Settings);
    app.Annota("salva Impostazioni");

    // 2. What must happen while the device threads still run.
    ognuno(passi, [&](PassoSistema& s) {
        // These calls come before the deadline is set, so the time they take is not covered by
        // `limite`.
        if (s.PrimaDellArresto) {
            s.PrimaDellArresto(app);
            app.Annota("prima dell'arresto " + s.Nome);
        }
    });

    // 4.
    opacita(190);
    cursore(true);

    // 5. Every thread is told first, then all are waited for together, so
    // the exit takes one bound and not one per thread.
    ognuno(passi, [&](PassoSistema& s) {
        if (s.SegnalaArresto) {
            s.SegnalaArresto(app);
            app.Annota("segnala " + s.Nome);
        }
    });
    // One moment shared by all waits: with 2000 ms, a first wait of 1500 ms leaves 500 ms for the
    // rest. It is read from steady_clock, not from `clock`, which here only serves the pause
    // below.
    const auto scadenza = std::chrono::steady_clock::now() + limite;
    bool tuttiFermi = true;
    std::string nonFermi;
    ognuno(passi, [&](PassoSistema& s) {
        // A step without AttendiArresto counts as ended, so one that starts a thread must supply
        // it, or its objects may be freed under a running thread.
        if (s.AttendiArresto) {
            // Called before the results are combined, so each thread is waited for even after an
            // earlier one has failed.
            const bool fermo = s.AttendiArresto(app, scadenza);
            app.Annota((fermo ? "fermo " : "non fermo ") + s.Nome);
            tuttiFermi = tuttiFermi && fermo;
            if (!fermo)
                nonFermi += (nonFermi.empty() ? "" : ", ") + s.Nome;
        }
    });

    // 6.
    opacita(160);
    clock.sleepFor(1000);
    opacita(130);

    // 7. Reverse order of creation, only once nothing can use the objects.
    if (tuttiFermi) {
        // Mirrors the creation. If place 5 made Attrezzo, then steps A and B, the order here is B,
        // A, Attrezzo, so a step can still use the built-in object while it frees its own.
        for (int n = kUltimoPosto; n >= kPrimoPosto; --n) {
            const auto posto = static_cast<PassoCreazione>(n);
            for (auto it = passi.rbegin(); it != passi.rend(); ++it)
                if (it->Posto == posto && it->Libera) {
                    it->Libera(app);
                    app.Annota("libera " + it->Nome);
                }
            liberaInterno(app, posto);
        }
    } else {
        app.Annota("nulla liberato: un thread non si è fermato");
        VKSalvaLOGErrori("VelkorTermina: " + nonFermi + " did not end in time; nothing freed");
    }

    // 8.
    cursore(false);
    opacita(100);

    // 9.
    if (statoShell().Switch.NoDebugLogSaveDirect && app.Log)
        app.Log->VKSalvaFileLOGGlobale(app.Programma.TitoloFinP.get());
    // On false a thread may still be using the objects, so the caller must not destroy `app`,
    // whose destructor would free them.
    return tuttiFermi;
}

// ---------------------------------------------------------------------------
// Texts

void Trad_LoadVKFunzioni(Traduzioni& t)
{
    // The array size must match the entries: one too many does not compile, and one too few adds a
    // voice with an empty code.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 28> kTesti{{
        {"StrPasses", "passes"},
        {"StrPlants", "plants"},
        {"StrBounds", "bounds"},
        {"StrNone", "none"},
        {"StrStraight", "Straight"},
        {"StrCurved", "Curved"},
        {"StrOutline", "Outline"},
        {"StrPlanting", "Planting"},
        {"StrBoundaries", "Boundaries"},
        {"StrMovingToSurround", "moving to surround"},
        {"StrSurrounding", "surrounding"},
        {"StrDefiningAB", "defining AB"},
        {"StrConfirmAB", "confirm AB"},
        {"StrTrackingPasses", "tracking passes"},
        {"StrFinished", "Finished"},
        {"StrUnknownPhase", "unknown phase"},
        {"StrMovingAPt", "move to point A"},
        {"StrGoToBPt", "go to point B"},
        {"StrMsgAutoAgg", "Software update in progress, please wait..."},
        {"StrCloseApplication?", "Close application?"},
        {"StrCloseWork?", "Close Work?"},
        {"StrUploadWorkToServer?", "Upload Work to server?"},
        {"StrValid", "Valid"},
        {"StrNotValid", "Not valid"},
        {"StrUnknown", "Unknown"},
        {"StrNo", "No"},
        {"MachineOut", "Machine out"},
        {"RangeField", "Range field"},
    }};
    for (const auto& [codice, testo] : kTesti)
        t.Trad_AddVoice(codice, testo);
    t.Trad_AddVoice(kCodiceAvviso,
                    "VELKOR guidance terminal - keep your eyes on the field: the guidance helps the driver, "
                    "it does not replace him. Check implement settings before you start a job.");
}

} // namespace velkor

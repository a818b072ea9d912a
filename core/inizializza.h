// System initialisation and termination: the long-lived objects of the
// terminal, created in one fixed order (VelkorInizializza) and stopped and
// freed in one place (VelkorTermina).
//
// TApp owns what the core itself knows (GNSS state, tool list, channels,
// view port, run counters, error log, question bar, the current job). The
// managers and threads of the other libraries plug in through a registry of
// steps (RegistroSistema): each step names its place in the creation order
// and may create objects, start a thread, save at exit, signal its thread
// to stop, wait for it with a bound and free its objects. A library that is
// not built yet simply registers nothing, and its place stays empty.
//
// Order at start: the creations 1..39 in the order below (each built-in one
// followed by the steps registered at its place); then the threads, the
// computation and drawing threads first and the device threads after them
// in their order. Threads start only after every object exists, so no
// thread ever meets an object that is not created yet.
//
// Order at exit (VelkorTermina): the tool list and the settings are saved;
// the steps that must run before any thread stops (the autosteer settings
// upload) run; every registered thread is signalled, then all are waited
// for with one common bound; then the objects are freed in reverse order of
// creation. When a thread did not end within the bound, nothing is freed:
// the process ends right after and takes the objects with it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/bottoni.h"
#include "core/canali.h"
#include "core/gnss_state.h"
#include "core/lavoro_corrente.h"
#include "core/log_errori.h"
#include "core/thread_sorvegliato.h"
#include "core/view_porta.h"
#include "platform/clock.h"

namespace velkor {

class Impostazioni;
class TAttrezzo;
class Traduzioni;
struct ProgramState;

// The places of the creation order.
enum class PassoCreazione : int {
    Strumento = 1,          // GNSS state
    GestDir = 2,            // direction histories GestDir1, GestDir2
    GestDist = 3,           // distance-meter protocol
    GestIncl = 4,           // inclinometer protocols
    Attrezzo = 5,           // tool list, empty
    ListeAttrezzi = 6,      // catalogues, DRAVINE.INF, pictures, nozzles
    ZRCommConf = 7,         // the three GNSS channels
    MovingOld = 8,          // Strumento.StatoGPS.MovingOld := 0
    ViewPorta = 9,
    ThrCalcoli = 10,        // computation thread (started after every creation)
    ThrGraf = 11,           // drawing thread (started after every creation)
    FlashTxt = 12,
    FlashIcon = 13,
    StatoGen = 14,
    DebugSL = 15,           // error log
    Riposizionamento = 16,
    Impostazioni = 17,      // VKCaricaImpostazioni
    ZoomLarg = 18,          // zoom widths := ZoomDimNorm
    BluetoothBLE = 19,
    EscavatoreMcn = 20,
    TempoLavorazione = 21,
    LavoriDemo = 22,
    LavoriSuServer = 23,
    InfoSuServer = 24,
    WebCam = 25,
    MountPoint = 26,
    InclinometroGen = 27,
    GestioneSezioniGen = 28,
    GuidaAutomaticaGen = 29,
    PiantaPaliGen = 30,
    DispositiviSeriali = 31,
    Industria40 = 32,
    AbilitazioneEscavatore = 33,
    TimerServer = 34,
    ThreadMountPoint = 35,  // NTRIP thread when enabled (started after every creation)
    AllineamentiGNSS = 36,  // AlignNov, HeadingU, InclinNov (inside the GNSS state)
    AntenneSecondarie = 37, // DoppioGPS, TriploGPS (inside the GNSS state)
    FormatUM = 38,
    GraphButton = 39,
};

// The order in which threads start once everything exists.
enum class OrdineAvvio : int {
    Nessuno = 0,
    Calcoli = 10,
    Grafico = 20,
    ControlloAggiornamento = 30,  // the start-up update hand-shake worker
    MountPoint = 40,
    LavoriSuServer = 50,          // the job upload worker (long transfers: not watched)
    InfoSuServer = 55,            // the telemetry worker (uploads bounded by its account's time-outs)
    Webcam = 56,                  // the webcam view's one-second timer
    DispositiviSeriali = 100,
    Industria40 = 110,
    GuidaAutomatica = 120,
    PiantaPali = 130,
    PiantaPaliDevice = 140,
    Inclinometro = 150,
    GestioneSezioni = 160,
};

struct TApp;

// One registered step. Every function may stay empty.
struct PassoSistema {
    std::string Nome;
    PassoCreazione Posto = PassoCreazione::Strumento;
    // Creates (and loads) the step's objects, at its place.
    std::function<void(TApp&)> Crea;
    // Starts its thread, after every creation, by Ordine.
    OrdineAvvio Ordine = OrdineAvvio::Nessuno;
    std::function<void(TApp&)> Avvia;
    // At exit, first: saves what the step keeps (the tool list).
    std::function<void(TApp&)> Salva;
    // At exit, before any thread stops (the autosteer settings upload; it
    // must bound its own network time).
    std::function<void(TApp&)> PrimaDellArresto;
    // Asks its thread to end, without waiting.
    std::function<void(TApp&)> SegnalaArresto;
    // Waits for its thread until the deadline; true when it has ended.
    std::function<bool(TApp&, std::chrono::steady_clock::time_point)> AttendiArresto;
    // Frees its objects (reverse order of creation).
    std::function<void(TApp&)> Libera;
};

class RegistroSistema {
public:
    void Registra(PassoSistema passo);
    std::vector<PassoSistema> Passi() const;
    void Svuota();

private:
    mutable std::mutex m_;
    std::vector<PassoSistema> passi_;
};

// The registry the program fills at start.
RegistroSistema& registroSistema();

struct TApp {
    TApp(ProgramState& programma, Impostazioni& impostazioni);
    ~TApp();
    TApp(const TApp&) = delete;
    TApp& operator=(const TApp&) = delete;

    ProgramState& Programma;
    Impostazioni& Settings;

    // The current job (Work); the holder exists from the start, the job is
    // made by the job routines.
    LavoroCorrente Lavoro;

    std::unique_ptr<GnssState> Strumento;        // 1, with 36 and 37
    std::unique_ptr<TAttrezzo> Attrezzo;         // 5
    std::unique_ptr<TZRCommConf> ZRCommConf;     // 7
    std::unique_ptr<TViewPorta> ViewPorta;       // 9
    std::unique_ptr<TGeneralStatus> StatoGen;    // 14
    std::shared_ptr<ErrorLog> Log;               // 15
    std::unique_ptr<TVkMainButtons> GraphButton; // 39

    // The watched threads, set by the steps that create them (places 10 and
    // 11); null while a library is not built.
    ThreadSorvegliato* ThrCalcoli = nullptr;
    ThreadSorvegliato* ThrGraf = nullptr;

    // What was done, in order ("crea Strumento", "avvia Grafico" ...): the
    // start-up and shut-down record.
    void Annota(std::string voce);
    std::vector<std::string> Diario() const;

private:
    mutable std::mutex diarioMutex_;
    std::vector<std::string> diario_;
};

// VelkorInizializza: every creation in order, then every thread start. The
// edition's working mode (Programma.VKModalita) and the program folder must
// be set.
void VelkorInizializza(TApp& app, const RegistroSistema& registro);

// The window's part in the shut-down: opacity steps and the hourglass. Each
// may stay empty (/NOTRANSP leaves the opacity alone).
struct AspettoTermina {
    std::function<void(int)> ImpostaOpacita;
    std::function<void(bool)> CursoreAttesa;
};

// VelkorTermina; `limite` bounds the wait for every registered thread
// together. True when every thread ended and everything was freed.
bool VelkorTermina(TApp& app, const RegistroSistema& registro, const AspettoTermina& aspetto,
                   platform::Clock& clock, std::chrono::milliseconds limite = std::chrono::milliseconds(2000));

// The texts of the program-wide unit ("VKFunzioni"), with the notice the
// start page scrolls.
void Trad_LoadVKFunzioni(Traduzioni& table);

} // namespace velkor

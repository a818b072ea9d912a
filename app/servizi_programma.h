// What the program wires together at start beyond the core's own objects:
// the tool list with its pick lists, the datum of the settings, the GNSS
// channels (the second and third receivers when their antennas are in use)
// feeding the GNSS parser with the repositioning, the NMEA log and the
// machine geometry, the job saver, job creation and resume for the shell
// (automatic start, saves at the timer and at the close), the guidance
// modes with the command table and its forwarders
// (servizi_comandi_programma.h), the device layer (dispositivi_wiring.h),
// the colours of the view and the pass colours, and the live sections of
// the open job's tool.
//
// Everything is made by steps of the start-up registry, at their places of
// the creation order, and freed by the same steps in reverse order; nothing
// here starts before the objects it uses exist.
#pragma once

#include <atomic>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/inizializza.h"
#include "core/main_shell.h"
#include "display/draw_thread.h"
#include "display/scena_mappa.h"
#include "display/strisce_copertura.h"
#include "display/trattore.h"
#include "guidance/aggancio.h"
#include "guidance/attrezzo_in_guida.h"
#include "guidance/comandi.h"
#include "guidance/modo_ab.h"
#include "guidance/modo_curv_ab.h"
#include "guidance/servizi_comandi.h"
#include "guidance/thread_calcoli.h"
#include "app/famiglie_dispositivi.h"
#include "app/finestre_attrezzo_wiring.h"
#include "app/dxf_man_wiring.h"
#include "app/ftp_wiring.h"
#include "app/info_su_server_wiring.h"
#include "app/webcam_wiring.h"
#include "app/guida_automatica_wiring.h"
#include "app/inclinometri_wiring.h"
#include "app/job_man_wiring.h"
#include "app/new_job_wiring.h"
#include "app/ntrip_wiring.h"
#include "app/servizi_comandi_programma.h"
#include "app/settaggi_wiring.h"
#include "app/pianta_pali_wiring.h"
#include "jobs/crea_lavoro.h"
#include "jobs/lavori_demo.h"
#include "jobs/dxf_server.h"
#include "jobs/salva_lavoro.h"
#include "jobs/tempo_lavorazione.h"
#include "positioning/ble_bridge.h"
#include "positioning/correzioni_ntrip.h"
#include "positioning/datum.h"
#include "positioning/geometria_macchina.h"
#include "positioning/log_nmea.h"
#include "positioning/nmea_parser.h"
#include "positioning/riposizionamento.h"
#include "positioning/vk_io.h"
#include "tools/gestione_sezioni.h"

namespace velkor {

class TIndustria40;
class TPiantaPali;
class TPiantaPaliDeviceGen;
class TEscavatoreMcn;
class TIndustria40Auto;
class TIndBoxAttrezzo40;

// The command table handed to the computation thread when it is made; the
// table itself is made later, once the question bar exists (the thread
// starts only after every creation).
class InoltroComandi final : public EsecutoreComandi {
public:
    void Imposta(EsecutoreComandi* e) { e_.store(e); }
    void Esegui(InsiemeBottoni insieme, std::int32_t codice, const CicloCalcoli& ciclo) override
    {
        if (EsecutoreComandi* e = e_.load())
            e->Esegui(insieme, codice, ciclo);
    }

private:
    std::atomic<EsecutoreComandi*> e_{nullptr};
};

// The job routines as the command table reaches them: code 122, the job
// manager's commands (forwarded while the job manager exists) and the DXF
// manager's (while it exists).
class LavoriDaComandi final : public ServiziLavori {
public:
    explicit LavoriDaComandi(std::function<bool(bool)> crea) : crea_(std::move(crea)) {}
    bool VKCreaNuovoLavoro(bool controllaNome) override { return crea_ && crea_(controllaNome); }

    void ImpostaGestione(ServiziLavori* g) { gestione_.store(g); }
    // The demo replay's speed (the demo information cell).
    void ImpostaDemo(TLavoriDemo* d) { demo_.store(d); }
    int VelocitaDemo() const override
    {
        const TLavoriDemo* d = demo_.load();
        return d ? d->Velocita.load() : 1;
    }
    void ImpostaVelocitaDemo(int v) override
    {
        if (TLavoriDemo* d = demo_.load())
            d->Velocita.store(v);
    }
    void VKControlloConnessioneAssente() override { inoltra(&ServiziLavori::VKControlloConnessioneAssente); }
    void JMDelete_Ask() override { inoltra(&ServiziLavori::JMDelete_Ask); }
    void JMBackup_Vkw() override { inoltra(&ServiziLavori::JMBackup_Vkw); }
    void JMReopen_Ask() override { inoltra(&ServiziLavori::JMReopen_Ask); }
    void JMDelete_Yes() override { inoltra(&ServiziLavori::JMDelete_Yes); }
    void JMDelete_No() override { inoltra(&ServiziLavori::JMDelete_No); }
    void JMReopen_Yes() override { inoltra(&ServiziLavori::JMReopen_Yes); }
    void JMReopen_No() override { inoltra(&ServiziLavori::JMReopen_No); }
    void JMServer_Vkw() override { inoltra(&ServiziLavori::JMServer_Vkw); }
    void JMDelete_Older() override { inoltra(&ServiziLavori::JMDelete_Older); }

    void ImpostaDxfMan(ServiziLavori* g) { dxfMan_.store(g); }
    void JMServer_Dxf() override
    {
        if (ServiziLavori* g = dxfMan_.load())
            g->JMServer_Dxf();
    }
    std::optional<std::filesystem::path> FinestraCartellaDxf() override
    {
        ServiziLavori* g = dxfMan_.load();
        return g ? g->FinestraCartellaDxf() : std::nullopt;
    }
    void AggiornaListaDxf(const std::optional<std::filesystem::path>& cartella) override
    {
        if (ServiziLavori* g = dxfMan_.load())
            g->AggiornaListaDxf(cartella);
    }

private:
    void inoltra(void (ServiziLavori::*m)())
    {
        if (ServiziLavori* g = gestione_.load())
            (g->*m)();
    }

    std::function<bool(bool)> crea_;
    std::atomic<ServiziLavori*> gestione_{nullptr};
    std::atomic<ServiziLavori*> dxfMan_{nullptr};
    std::atomic<TLavoriDemo*> demo_{nullptr};
};

// What the program takes from the tool in use for the work of each fix.
struct AttrezzoInUso {
    // The main receiver sits on the implement: shared with every guidance
    // mode and the command table, rewritten at each tool commit.
    ValoreAttrezzo PosizioneAttrezzo;
    // The receiver model, copied once per line outside the GNSS lock, for the
    // fix's movement that runs under it.
    std::atomic<bool> ModelloDoppiaAntenna{false};
    std::atomic<bool> ModelloRTK{false};
};

struct ServiziProgramma {
    // The program's forwarders of the command interfaces (made once, before
    // every user, and passed to all of them).
    AltriModiProgramma AltriModi;
    PagineProgramma Pagine;
    DispositiviComandiProgramma DispositiviComandi;
    SezioniProgramma Sezioni;
    // The device set being built by the families' steps and published once
    // after the last of them (app/dispositivi_wiring.h).
    CostruttoreDispositivi Dispositivi;
    // The families' running checks and settings windows
    // (app/famiglie_dispositivi.h).
    FamiglieDispositivi Famiglie;
    // The device panels over the map, by slot, filled by the families'
    // steps; the drawing takes them at its wiring (CollegaDisegno).
    SovrapposizioniMappa Sovrapposizioni;
    // The section and rate controller link behind Sezioni (app/sezioni_wiring.h).
    std::unique_ptr<TGestioneSezioniGen> GestioneSezioni;

    AttrezzoInUso Attrezzo;

    std::unique_ptr<TClassDatum> Datum;
    // The local repositioning the parser applies: off until its place of the
    // creation order reads it from the settings (before any reader starts).
    TRiposizionamento Riposizionamento;
    // The NMEA log of the main receiver ([GENERAL] AbilitaFileLogNMEA).
    std::unique_ptr<LogNmea> LogNMEA;
    std::unique_ptr<GeometriaMacchina> Geometria;
    std::unique_ptr<NmeaParser> Parser;
    std::unique_ptr<CorrezioniNtrip> Ntrip;
    // The NTRIP client (made later, at its own place) and the parser's way to
    // it; declared before the channels, so their readers go first.
    ServiziNtrip ClientNtrip;
    std::unique_ptr<GnssChannels> Canali;
    // The Bluetooth LE bridge (app/ble_wiring.h) and the channels' way to it.
    std::unique_ptr<TBluetoothBLE> BluetoothBLE;
    std::function<bool(const std::string& porta, int canale)> ConnessioneBLE;
    // The inclinometer protocols and the implement inclinometer
    // (app/inclinometri_wiring.h).
    ServiziInclinometri Inclinometri;
    // The autosteer (app/guida_automatica_wiring.h).
    ServiziGuidaAutomatica GuidaAutomatica;
    // The Industry 4.0 board layer, also in the device set
    // (app/industria40_wiring.h).
    std::shared_ptr<TIndustria40> Industria40;
    // The pile driver's controller, also in the device set
    // (app/pianta_pali_wiring.h).
    std::shared_ptr<TPiantaPali> PiantaPali;
    // The pile driver's indicator boards (app/pianta_pali_device_wiring.h).
    std::shared_ptr<TPiantaPaliDeviceGen> PiantaPaliDevice;
    // The excavator (app/escavatore_wiring.h).
    std::shared_ptr<TEscavatoreMcn> EscavatoreMcn;
    // Automatic row following and the implement box profile, also in the
    // device set (app/industria40_wiring.h).
    std::shared_ptr<TIndustria40Auto> Industria40Auto;
    std::shared_ptr<TIndBoxAttrezzo40> IndBoxAttrezzo40;
    // The pictures the drawing thread shows, published again when the start
    // picture is chosen anew once the devices run.
    Published<TImmagini> Immagini;
    std::unique_ptr<SalvatoreLavoro> Salvatore;
    // The tool windows and the antenna alignment (app/finestre_attrezzo_wiring.h).
    ServiziFinestreAttrezzo FinestreAttrezzo;
    // The data server: account, upload service (app/ftp_wiring.h).
    ServiziServer Server;
    std::unique_ptr<ServiziLavoro> Lavori;
    // The demo replay (app/demo_wiring.h): its state lives as long as the
    // program; the thread is made at its place.
    TLavoriDemo Demo;
    std::unique_ptr<ThreadLavoriDemo> ThreadDemo;
    // The new-job page (app/new_job_wiring.h).
    std::unique_ptr<GestioneNewJob> NewJob;
    // The working-time counters (app/tempo_lavorazione_wiring.h).
    std::unique_ptr<TTempoLavorazione> TempoLavorazione;
    // Telemetry to the web-app server (app/info_su_server_wiring.h).
    ServiziTelemetria Telemetria;
    // The webcam view (app/webcam_wiring.h).
    ServiziWebcam Webcam;

    // Guidance: the modes by job mode, the command table, the hook engine.
    RegistroModalita Modi;
    InoltroComandi Inoltro;
    std::unique_ptr<MotoreAggancio> Motore;
    std::unique_ptr<MotoreAggancioAB> AggancioAB;
    std::shared_ptr<ModoAB> AB;
    std::shared_ptr<ModoCurvAB> CurvAB;
    std::unique_ptr<LavoriDaComandi> LavoriComandi;
    // The drawings' server exchanges (traced pieces), off the cycle
    // (app/modo_autocad_wiring.h).
    std::unique_ptr<LavoratoreDisegni> Disegni;
    // The GNSS information page (app/pulsanti_wiring.h), reached through Pagine.
    std::unique_ptr<ServiziPagine> PaginaGPS;
    // The DXF manager page and its commands (app/dxf_man_wiring.h), reached
    // through Pagine and LavoriComandi.
    std::unique_ptr<GestioneDxfMan> DxfMan;
    // The settings page (app/settaggi_wiring.h), reached through Pagine.
    std::unique_ptr<GestioneSettaggi> Settaggi;
    std::unique_ptr<Comandi> Tabella;

    // What the job routines also need once the other parts exist (the mode
    // entry routines, the window caption); set by the program.
    std::function<void(TWork&, const ChiamataModalita&)> EntraModalita;
    std::function<void()> MostraTitoloProg;
};

// The save parameters of this moment (folders, encoding, the GNSS state for
// the zone and base, the view for its objects, the datum for the KML).
ParametriSalvataggio ParametriSalvataggioDa(const TApp& app, const ServiziProgramma& s);

// Registers the steps: tool list (load at its place, save at exit), GNSS
// channels with parser and geometry, datum reference from the settings, the
// job saver (waited for at exit) and the job routines.
void RegistraServiziProgramma(RegistroSistema& r, ServiziProgramma& s);

// The machine's geometry from the tool, the settings and the devices'
// inclinometers, as the fix's movement sees it.
ContestoGeometria ContestoGeometriaProgramma(const TApp& app, const ServiziProgramma& s);

// The frame's position and headings from the GNSS state, and the map page's
// layers (scene, coverage, machine, light bar) into the drawing deps. Each
// call makes layer objects of its own (scene, coverage cache and tiles,
// machine drawing), held by the deps' slots: every drawing thread owns its
// own, and a thread the watchdog replaced keeps its own until it ends.
TPosizioneFrame PosizioneFrameDa(const GnssState& gnss);
void CollegaDisegno(TDrawDeps& d, TApp& app, ServiziProgramma& s);

// The shell's hooks for the channels, the jobs, the pass colours, the
// least point spacing, the sections and the running devices.
void CollegaShell(ShellHooks& hooks, TApp& app, ServiziProgramma& s);

// The colour set of the settings (day or night, [LOOK] CombiColor) applied
// and handed to the view the drawing thread paints with.
void ApplicaColoriProgramma(TApp& app);

// [LOOK] PassColor into the pass colours of the program state.
void ImpostaColorePassataProgramma(ProgramState& p, int schema);

// What follows the mode step in each computation cycle: the implement
// box's hook wish, the hook change of the working phase (StatoAggancio,
// LastAggancio) and the turn curve when the machine leaves a pass.
void DopoPassoModalitaProgramma(TApp& app, const CicloCalcoli& ciclo);

// The least point spacing for the receiver in use.
void CalcolaPrecPtDistMinProgramma(TApp& app);

// The error-log line of one repair of a GNSS channel (closed and opened
// again): the channel and how long it had been silent.
std::string TestoRiparazioneCanale(int canale, platform::Tick ultimoDato, platform::Tick ora);

// A tool commit: the current configuration into the open job (its strips
// rebuilt) and what guidance takes from the tool read again, both under the
// job's exclusive hold, so no fix sees the job of one tool with the
// geometry of the other. False without an open job (the geometry is read
// again all the same).
bool AttrezzoNelLavoroProgramma(TApp& app, ServiziProgramma& s);

// The computation thread's hooks this part of the program owns: the pause
// trace on the map.
void CollegaCalcoli(HooksCalcoli& h, TApp& app, ServiziProgramma& s);

// The local time of the names the program proposes (the automatic start's
// and the new-job page's): the terminal's clock.
std::time_t OraLocaleProgramma();

// Saves the open job now (queued on the saver); nothing without the saver.
void SalvaLavoroCorrente(TApp& app, ServiziProgramma& s, bool copiaSuBuffer);

// The current heading of the work point (VKTrovaDirCorrente) for the fix `g`.
double DirezioneCorrenteProgramma(const TApp& app, const GnssSnapshot& g);

} // namespace velkor

// The section and rate controller link (GestioneSezioniGen): keeps one
// outside section or sprayer box in step with the program. It sends the
// open or closed state of every boom section (and, on sprayer boxes, of the
// general valve and the two directions of the proportional valve), reads
// back what the box reports, computes the ideal and real rate from the
// flow-meter pulses, passes the speed to the boxes that want it, and runs
// the flow-meter calibration. The kind of box is recognised from the
// implement's device slots (protocollo_sezioni.h has its messages).
//
// It is also the program's ServiziSezioni: every other part reads and
// changes section states only through these operations.
//
// Threads: one worker (jthread) does every exchange with the box; the
// section operations are called from the computation thread, the drawing
// thread and the close routine. Every shared field is an atomic of its own;
// no operation needs several fields to change together. AttivaThread and
// DisattThread run on the window thread or the start-up sequence. Stopping
// joins the worker with a bound; a restart never runs a second worker while
// the first has not ended.
//
// On stop, and once after a failed cycle (a write that did not reach the
// box, or a failure inside the cycle), the box is sent the all-closed
// state: every section, the general valve and the proportional valve
// closed. A serial box that has answered and then leaves kCicliMuti cycles
// in a row without an answer (a cable pulled behind its adapter) fails in
// the same way, and gets nothing but that all-closed state and the requests
// for its status until it answers again; a box that never answered is
// never taken as silent (some kinds never answer). The failure is told to
// the operator once (the box by its address or port); a serial box whose
// port went away (unplugged) has its port
// opened again when it is back, and the first state it then gets is the
// whole wanted one, never what was wanted before the gap.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "core/servizi_sezioni.h"
#include "tools/device_names.h"
#include "tools/dosaggio_sezioni.h"
#include "tools/protocollo_sezioni.h"

namespace velkor {

class GnssState;
class LavoroCorrente;
class TAttrezzo;
class TDatiAttrezzo;
class TPorteUsate;
class TSchedeLan;
class TTabellaUgelli;

// One section, or one valve of the dosing record.
struct RecordSezione {
    std::atomic<bool> PrgAperta{false};     // wanted by the operator, guidance or the box's switch
    std::atomic<bool> BoxAperta{false};     // last sent to the box, or reported by it
    std::atomic<bool> StatusCng{false};     // changed by the program since the last status read
    std::atomic<bool> ChiusaForzata{false}; // forced closed (guidance, or the box's switch)
};

struct RecordDosaggio {
    std::atomic<std::int32_t> Impulsi{0};
    std::atomic<std::int32_t> CntImp{0};
    std::atomic<double> PortataIdeale{0.0};
    std::atomic<double> PortataReale{0.0};
    std::atomic<double> VolumeReale{0.0};
    std::atomic<double> PressioneIdeale{0.0};
    std::atomic<double> PressioneReale{0.0};
    std::atomic<double> LivelloIdeale{0.0};
    std::atomic<double> LivelloReale{0.0};
    RecordSezione SezioneGen;  // general valve
    RecordSezione SezionePro1; // proportional valve, increase
    RecordSezione SezionePro2; // proportional valve, decrease
};

// What the link works with. Null pointers take the program's own.
struct DipendenzeGestioneSezioni {
    TAttrezzo* Attrezzo = nullptr;        // required: the current tool's settings and slots
    TPorteUsate* Porte = nullptr;         // null: PorteUsate()
    TSchedeLan* Lan = nullptr;            // null: SchedeLan()
    const TTabellaUgelli* Ugelli = nullptr; // null: ListaUgelli()
    LavoroCorrente* Lavoro = nullptr;     // null: no job is ever open
    GnssState* Gnss = nullptr;            // null: speed 0
    // The general-valve key of the map (ViewPorta.BtnsGraf.LastPressed): a
    // general valve switched on the box presses it (code 2601).
    std::atomic<std::int32_t>* TastoGenerale = nullptr;
    // The edition and mode the device lists depend on.
    std::function<ContestoEdizione()> Edizione;
    // Industry 4.0 boards: the length of their section list (element 0 is
    // not a section), -1 while no board runs; and the state of one section.
    std::function<int()> SchedeLunghezza;
    std::function<bool(int)> SchedeSezioneOK;
    // The nozzle controller window is shown on its test page.
    std::function<bool()> PaginaTestUgelli;
    // The calibration window: its text while counting, and the end of a
    // calibration (the windows refresh).
    std::function<void(const std::string&)> TestoTaratura;
    std::function<void()> TerminaTaratura;
    // A LAN box stopped answering: the operator's message, once per failure
    // (it is logged too). Empty: logged only.
    std::function<void(const std::string&)> Errore;
};

class TGestioneSezioniGen final : public ServiziSezioni {
public:
    static constexpr int kNumeroUtente = 1; // the section controller's place in the port queue
    // How long a stop waits for the worker (its last message included).
    static constexpr std::chrono::milliseconds kAttesaArresto{10000};
    // Cycles in a row without an answer from a serial box that answered
    // before, after which it is taken as gone.
    static constexpr int kCicliMuti = 3;

    explicit TGestioneSezioniGen(DipendenzeGestioneSezioni d);
    ~TGestioneSezioniGen() override;
    TGestioneSezioniGen(const TGestioneSezioniGen&) = delete;
    TGestioneSezioniGen& operator=(const TGestioneSezioniGen&) = delete;

    // Recognises the kind from the current implement and, when one is
    // there, opens its port (serial kinds) and starts the worker. Nothing
    // when the link runs already, or while a stopped worker has not ended.
    void AttivaThread();
    // Stops the link: the worker sends the all-closed state, releases its
    // port and is joined, waiting at most kAttesaArresto. True when it ended.
    bool DisattThread();
    // The same in two halves, for the program's shut-down. The box always
    // gets its all-closed state: the wait lasts until `limite` or, when
    // later, until the box's own bound (TempoChiusura from the stop); when
    // that bound passes too the error log says so.
    void SegnalaArresto();
    bool AttendiArresto(std::chrono::steady_clock::time_point limite);
    // The bound of the all-closed state of this implement's box: the time
    // its messages take on the wire when every valve closes (serial: 10 ms
    // after every byte plus the byte's own time; LAN: one request time-out
    // each), the longest message or a read in progress at the stop, and
    // one second's margin. A reply read reads on no further once the stop is
    // asked, however long a box's bytes keep it from being whole.
    static constexpr double kPausaByteMs = 10.0;   // after every byte written to a serial box
    static constexpr double kLetturaMs = 210.0;    // a serial reply read from the stop on
    static constexpr std::chrono::milliseconds kChiusuraMassima{60000};
    static std::chrono::milliseconds TempoChiusura(const TDatiAttrezzo& t, const TipiSezioni& tipi, int sezioni,
                                                   int tipiPerNodo, std::chrono::milliseconds richiestaLan);

    TipiSezioni Tipi() const;
    bool ModDosaggio() const { return Tipi().ModDosaggio(); }
    bool ModSpeed() const { return Tipi().ModSpeed(); }
    bool ModEthernet() const { return Tipi().ModEthernet(); }
    bool ModSerial() const { return Tipi().ModSerial(); }
    bool ModPointsMarker() const { return Tipi().Ha(TipoSezioni::PointsMarker); }

    // Records: sections 1..100 (nullptr beyond), the dosing record.
    const RecordSezione* Sezione(int n) const;
    const RecordDosaggio& Dosaggio() const { return dosaggio_; }
    TaraturaFlussometro Calibrazione() const;
    // The calibration state asked by the windows (1 count, 2 finish,
    // 3 abandon, 4 restart); read by the worker at its next section step.
    void ImpostaTaratura(int stato) { forzTaratura_.store(stato); }
    int ForzTaratura() const { return forzTaratura_.load(); }
    // The test of the nozzle controller window is shown on a nozzle box.
    bool DosTestUgelli() const;
    int DosTipoNodo() const;
    // Sections of the current implement (nozzles in nozzle mode), as the
    // exchange sees them: within 0..100.
    int SezioniTotali() const;

    // ServiziSezioni.
    bool ThreadAttivo() const override { return attivo_.load(); }
    bool SezioniDaScheda() const override;
    bool SezioneAperta(int n) const override;
    bool SezioneChiusaForzata(int n) const override;
    void ApriChiudiSezione(int n, int stato) override;
    void ApriChiudiSezioni(bool apri) override;
    void ForzaChiusuraSezione(int n, bool forza) override;
    void ForzaChiusuraSezioni(bool forza) override;
    bool DosTestGeneral() const override;
    bool DosTestProporz() const override;
    void InvertiSezioneGenerale() override;
    void ApriSezioneProporzionale(int quale) override;
    bool ModUgelli() const override { return Tipi().ModUgelli(); }
    std::int32_t SezioneColore(int n) const override;
    ValoriBarraSezioni ValoriBarra() const override;

    // One exchange of each kind, as the worker runs them (tests drive them
    // without the thread).
    void GetDosage();
    void SetSpeed();
    void SetStatus();
    void GetStatus();
    void CalibraFlussometro();

private:
    void esegui(std::stop_token st);
    void turno(std::stop_token st, std::int64_t& timerGen, std::int64_t& timerSez);
    void statoChiuso();
    // A LAN box that gives nothing in a cycle: reported once per failure.
    void segnalaSilenzio(bool fallito);
    void setStatus(bool chiusura);
    bool attendiFine(std::chrono::steady_clock::time_point limite);
    void iniziaCiclo();

    std::shared_ptr<const TDatiAttrezzo> attrezzo() const;
    int sezioniTotali(const TDatiAttrezzo& t) const;
    bool sezioneVoluta(int i, const TDatiAttrezzo& t, int tipiPerNodo) const;
    bool lavoroAperto(std::int32_t* agganciato, double* areaFatta) const;
    double velocita() const;
    std::string riceviValori();
    std::string riceviDosaggio(TipoSezioni k);
    std::string leggiRisposta(const std::string& richiesta);
    void invia(TipoSezioni tipo, const ComandoSezioni& c);
    TPorteUsate& porte() const;
    TSchedeLan& lan() const;

    DipendenzeGestioneSezioni d_;
    std::array<RecordSezione, kSezioniController + 1> sezioni_; // element 0 unused
    RecordDosaggio dosaggio_;
    std::atomic<bool> attivo_{false};
    std::atomic<std::uint32_t> tipi_{0}; // one bit per kind
    std::atomic<int> forzTaratura_{0};

    // Worker-only state.
    FinestraFlusso flusso_;
    AndamentoVelocita andamento_;
    TaraturaFlussometro taratura_;
    bool scritturaFallita_ = false; // in the current cycle
    bool riuscito_ = false;         // the box was reached in the current cycle
    double pressioneLetta_ = 0.0;   // last reported by a box that reports it
    double livelloLetto_ = 0.0;
    bool chiusoDopoGuasto_ = false; // the all-closed state went out after a failure
    bool rinvioIntero_ = false;     // the next state goes out whole (a failure came before)
    bool letturaVuota_ = false;     // a status read got no answer in the current cycle
    // A serial box's silence: reads of this cycle that got no answer from a
    // kind of read the box has answered before (status, dosing), reads that
    // got one, and the cycles in a row that ended silent.
    bool lettureMute_ = false;
    bool rispostaLetta_ = false;
    bool haRispostoStato_ = false;
    bool haRispostoDosaggio_ = false;
    int cicliMuti_ = 0;
    bool muto() const { return cicliMuti_ >= kCicliMuti; }
    bool senzaRisposta_ = false;    // a LAN box's silence was reported (once per failure)
    bool chiusuraFinale_ = false;   // the worker is sending its last, all-closed state
    bool saltati_ = false;          // messages of a step were left out at the stop
    std::stop_token stop_;          // the worker's
    std::atomic<std::int32_t> sommaTaratura_{0};
    std::atomic<std::int32_t> totaleTaratura_{0};

    // Start and stop.
    std::mutex controllo_;
    std::string porta_; // the serial port opened by the running link
    std::jthread worker_;
    std::mutex fineMutex_;
    std::condition_variable fineCv_;
    bool finito_ = true;
    // The stop asked (under controllo_) and the box's own bound from then.
    std::chrono::steady_clock::time_point arresto_{};
    std::chrono::milliseconds limiteChiusura_{0};
    std::mutex sonnoMutex_;
    std::condition_variable_any sonno_;
};

} // namespace velkor

// The autosteer (GuidaAutomaticaGen): a worker thread that reads the
// steering-angle sensor and the optional inclinometer, chooses the target
// line among the job's passes, pieces of curved passes and drawn headland
// curves, computes a signed motor command from the cross-track distance,
// the heading and the wheel angle, and sends it to the motor driver
// (guida_automatica_protocollo.h).
//
// The engagement state Automatico is 0 (not available: the job is not in
// its working phase), -1 (available, disengaged) or 1 (engaged); code 6111
// flips -1 and 1. Every change seen by the thread sends the driver's
// initialisation set (engaged) or the stop frame (anything else).
//
// The motor is never left driving: while engaged, a position older than
// LimitePosizione, a fix that is not RTK fixed, a sensor that has not given
// a reading for LimiteSensore, a motor port that is gone or a write that
// fails disengages the autosteer and sends the stop frame; the stop frame
// also goes out when the thread stops (deactivation, program exit) after
// anything that moved the motor. A stop frame that cannot go out (the
// driver unplugged) is sent again every cycle until it does; a port whose
// device went away is opened again when the device is back.
//
// Threads: the worker writes the published state (Stato(), under a lock);
// the computation thread flips Automatico and reads the distance; the
// window thread writes the requests (TestComando, TestContinuo, ForzTaratura,
// Inizializzazione, Finalizzazione) and the settings record through the
// tool list. AttivaThread and DisattThread run on the window thread or the
// start-up sequence; a stop joins the worker and only then releases the
// ports.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "core/dev_guida_automatica.h"
#include "platform/clock.h"

namespace velkor {

class TAttrezzo;
class TWork;
class GnssState;
class LavoroCorrente;
struct ProgramState;
class TPorteUsate;
class TGestioneInclinazione;

// Turn users of the three ports.
inline constexpr int kTurnoMotore = 21;
inline constexpr int kTurnoSensoreAngolo = 22;
inline constexpr int kTurnoInclinometroGuida = 23;

// Calibration target distance, metres.
inline constexpr double kDistanzaTaratura = 100.0;

// ---- Pure parts of the controller -------------------------------------

// The target: indexes into the job's pass list, the pass's projected
// points, the curve list and the curve's points; -1 for none.
struct Bersaglio {
    std::int32_t NumFila = -1;
    std::int32_t NumPezzoFila = -1;
    std::int32_t NumCurva = -1;
    std::int32_t NumPezzoCurva = -1;
    bool operator==(const Bersaglio&) const = default;
};

// The job is in mode 3 at phase 0 with its contour being recorded.
bool FaseContorno(const TWork* w);

// CalcoloVicinanza: the target for the vehicle centre (px, py) and the
// tractor heading h (mathematical radians).
Bersaglio CalcoloVicinanza(const TWork* w, double px, double py, double h);

// The target segment A-B of the chosen target; false without one.
bool SegmentoBersaglio(const TWork& w, const Bersaglio& b, double& ax, double& ay, double& bx, double& by);

// What one control step reads.
struct IngressiComando {
    bool Lavoro = false;    // a job is open
    std::int32_t Automatico = 0;
    double H = 0.0;         // tractor heading, mathematical radians
    double TX = 0.0;        // vehicle centre
    double TY = 0.0;
    double AngRuota = 0.0;  // wheel angle, radians
    double Speed = 0.0;     // km/h
    double DistAsseSterzo = 0.0;
    double AX = 0.0, AY = 0.0, BX = 0.0, BY = 0.0; // target segment ((0,0)-(0,0) without one)
};

// What one control step leaves (fields of the controller).
struct StatoComando {
    std::string SendComando;
    std::int32_t LastComando = 0;
    double DistTracPerp = 0.0;
    bool TracDestra = false;
    bool MusoDestra = false;
    bool ControSterzata = false;
    double DistFilaMin = 0.0;
    double DistFilaMax = 0.0;
    double DistFilaDir = 0.0;
};

// CalcolaComando: the control law. The speed gate is 0.25 km/h (the speed
// of the GNSS state is in km/h); the approach angle VicinanzaDir is taken
// in gon.
void CalcolaComando(const IngressiComando& in, const TGuidaAutomaticaDev& dev, StatoComando& s);

// Wheel angle from a sensor reading and back (calibration of the sensor
// type in use), and an angle folded into [-pi, pi].
double VolanteToAngolo(std::int32_t r, const TGuidaAutomaticaDev& dev);
std::int32_t AngoloToVolante(double a, const TGuidaAutomaticaDev& dev);
double SistemaAngolo(double a);
std::int32_t VolanteDritto(const TGuidaAutomaticaDev& dev);

// The command as shown on the map: the time since the last command, the
// magnitude and the arrow; empty for a command 0.
std::string MessaggioComando(std::string_view SendComando, std::uint32_t Differenza, const TGuidaAutomaticaDev& dev);

// The driving calibration's samples.
struct RecordGuidaCalibrazione {
    std::int32_t Cont = 0;
    std::int64_t Somma = 0;
    std::int32_t Media = 0;
    double LastEst = 0.0;
    double LastNord = 0.0;
    double Distanza = 0.0;
};

// One step of CalibraVolante. ForzTaratura 1 running, 2 finish asked, 3
// cancel. Returns the shift of the straight reading to apply when the
// calibration ends with a result, and sets `finita` when it ends (applied
// or discarded); `ForzTaratura` falls back to 1 when a finish comes before
// 10 m.
std::optional<std::int32_t> CalibraVolante(int& ForzTaratura, RecordGuidaCalibrazione& c, double est, double nord,
                                           std::int32_t lettura, std::int32_t dritto, bool& finita);

// ---- The controller ---------------------------------------------------

// What the thread publishes, read whole.
struct StatoGuida {
    bool ThreadAttivo = false;
    bool ModSimulator = false;
    std::int32_t Automatico = 0;
    std::int32_t PosVolante = 0;
    double AngRuota = 0.0;
    StatoComando Comando;
    Bersaglio Target;
    std::uint32_t Differenza = 0;
    std::string MsgInizio, MsgFine, MsgTest, MsgGuida;
    double InclDblDX = 0.0, InclDblDY = 0.0;
    bool InclDblOKDX = false, InclDblOKDY = false;
    double GradiDX = 0.0, GradiDY = 0.0;
    bool InclinOKDX = false, InclinOKDY = false;
    bool InclinazioneBolla = false; // the inclinometer port is open
    bool UsaBollaDX = false, UsaBollaDY = false; // the axes feed the tilt
    RecordGuidaCalibrazione Calibrazione;
    std::uint64_t Cicli = 0;
};

// Why the autosteer disengaged by itself (shown with a sound).
enum class CausaDisinserimento { Posizione, Sensore, Porta, Motore, TestInMoto };

class TGuidaAutomaticaGen {
public:
    struct Dipendenze {
        TPorteUsate* Porte = nullptr;
        TAttrezzo* Attrezzo = nullptr;
        GnssState* Gnss = nullptr;
        LavoroCorrente* Lavoro = nullptr;
        ProgramState* Programma = nullptr;        // the warning request FinestraAvvertenze
        TGestioneInclinazione* GestIncl = nullptr; // the VG50 inclinometer protocol; null: none
        platform::Clock* Orologio = nullptr;
        // The current tool configuration carries the autosteer (its slots
        // name it; the device names sit above this library).
        std::function<bool()> Presente;
        // The current receiver is an RTK model.
        std::function<bool()> RicevitoreRTK;
        // The main receiver sits on the implement.
        std::function<bool()> PosizioneAttrezzo;
        std::function<double()> DistAsseSterzo;
        // The framed message of the map (empty text: hide it).
        std::function<void(const std::string&)> Messaggio;
        // A disengagement for safety or a refused motor test.
        std::function<void(CausaDisinserimento)> Avviso;
        std::chrono::milliseconds LimitePosizione{1000};
        std::chrono::milliseconds LimiteSensore{1000};
        // Least time between two cycles (no cycle spins).
        std::chrono::milliseconds PausaMinima{10};
    };

    explicit TGuidaAutomaticaGen(Dipendenze d);
    ~TGuidaAutomaticaGen();
    TGuidaAutomaticaGen(const TGuidaAutomaticaGen&) = delete;
    TGuidaAutomaticaGen& operator=(const TGuidaAutomaticaGen&) = delete;

    void AttivaThread();
    void DisattThread();
    void SegnalaArresto();
    bool AttendiArresto(std::chrono::steady_clock::time_point scadenza);

    bool ThreadAttivo() const { return attivo_.load(); }
    std::int32_t Automatico() const { return automatico_.load(); }
    // Code 6111: -1 becomes 1 and 1 becomes -1 (0 stays); the new value.
    std::int32_t Commuta();
    // The light bar's distance while engaged: DistTracPerp, negative when
    // the vehicle centre is right of the line.
    std::optional<double> DistanzaBarra() const;

    StatoGuida Stato() const;
    bool InclinazioneBolla() const;

    // Requests of the settings window.
    void ImpostaTestComando(std::string c);
    std::string TestComando() const;
    std::atomic<bool> TestContinuo{false};
    std::atomic<bool> Inizializzazione{false};
    std::atomic<bool> Finalizzazione{false};
    std::atomic<int> ForzTaratura{0};
    // The simulated wheel (simulator mode): the reading itself.
    void ImpostaPosVolante(std::int32_t v) { posVolante_.store(v); }
    std::int32_t PosVolante() const { return posVolante_.load(); }

private:
    void esegui(std::stop_token stop);
    void passoSensore(const TGuidaAutomaticaDev& dev, std::stop_token stop);
    void passoInclinometro(const TGuidaAutomaticaDev& dev, std::stop_token stop, StatoGuida& st);
    void passoMotore(const TGuidaAutomaticaDev& dev, std::stop_token stop, StatoGuida& st);
    bool invia(const std::string& porta, const std::vector<std::vector<std::uint8_t>>& frames);
    bool inviaStop(const std::string& porta);
    void disinserisci(CausaDisinserimento causa);
    bool posizioneValida() const;
    void simulaVolante(const std::string& comando, const TGuidaAutomaticaDev& dev, double angRuota);
    void aggiornaFileSim(const TGuidaAutomaticaDev& dev, double angRuota);
    void chiudi();

    Dipendenze d_;
    std::mutex controllo_;
    std::atomic<bool> attivo_{false};
    std::atomic<std::int32_t> automatico_{0};
    std::atomic<std::int32_t> posVolante_{0};

    // Thread-only.
    std::int32_t lastAuto_ = 0;
    platform::Tick timer_ = 0;
    platform::Tick timerIncl_ = 0;
    platform::Tick ultimaLettura_ = 0;
    bool primaLettura_ = false;
    bool motoreInMoto_ = false;
    bool stopMancato_ = false; // the last stop frame did not go out

    mutable std::mutex m_;
    StatoGuida stato_;
    std::string testComando_;
    std::string porta_, portaSensAng_, portaInclin_; // opened while running
    bool modSimulator_ = false;
    bool finito_ = true;
    std::condition_variable_any cv_;
    std::jthread thread_;
};

} // namespace velkor

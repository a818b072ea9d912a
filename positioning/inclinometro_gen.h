// The implement inclinometer (InclinometroGen): recognises which of the
// five inclinometers the current implement carries, opens its port in the
// port pool and runs ThreadInclinometro, which every 200 ms reads the
// primary inclinometer (and, for a VG50 with a second GNSS antenna, the
// secondary one) and turns the readings into the implement's cross (X) and
// along (Y) tilt in degrees.
//
// The thread keeps the configuration of the current implement for one cycle
// and takes its port turn (user 11) only for the cycle; between cycles it
// sleeps. Its readings are published whole under a lock (Letture), so the
// geometry, the information cells and the calibration pages always see an
// angle together with its ok flag.
//
// AttivaThread and DisattThread run on the window thread or the start-up
// sequence. A stop joins the thread (at most one cycle: the turn wait ends
// at the stop, a read at 80 ms) and only then closes the port.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "core/dev_inclinometro.h"
#include "positioning/gestione_inclinazione.h"
#include "positioning/geometria_macchina.h"
#include "positioning/letture_calibrazione.h"

namespace velkor {

class TAttrezzo;
class TPorteUsate;

// Which inclinometer the implement's device slots name (ModVG50 ...).
struct ModelliInclinometro {
    bool VG50 = false;
    bool RS485 = false;
    bool B2020 = false; // "2020 B USB"
    bool A2020 = false; // "2020 A USB"
    bool A2019 = false; // "2019 A USB"

    bool Alternativo() const { return !VG50; }
    bool Analogico() const { return A2020 || A2019; }
    bool Usb() const { return B2020 || A2020 || A2019; }
    bool Qualcuno() const { return VG50 || RS485 || B2020 || A2020 || A2019; }
    bool operator==(const ModelliInclinometro&) const = default;
};

// What the thread publishes, read whole.
struct LettureInclinometro {
    // A secondary is possible (DoppioInclinometro) at this cycle.
    bool Doppio = false;
    // Raw readings of the integer text devices.
    std::int32_t InclinazioneDX = 0;
    std::int32_t InclinazioneDY = 0;
    // Readings in degrees of the primary and the secondary.
    double InclDblDX = 0.0;
    double InclDblDY = 0.0;
    bool InclDblOKDX = false;
    bool InclDblOKDY = false;
    double InclDbl2DX = 0.0;
    double InclDbl2DY = 0.0;
    bool InclDbl2OKDX = false;
    bool InclDbl2OKDY = false;
    // Tilt relative to the bubble.
    double GradiDX = 0.0;
    double GradiDY = 0.0;
    bool InclinOKDX = false;
    bool InclinOKDY = false;
    double Gradi2DX = 0.0;
    double Gradi2DY = 0.0;
    bool Inclin2OKDX = false;
    bool Inclin2OKDY = false;
};

// The user number of the implement inclinometer in the port queues.
inline constexpr int kTurnoInclinometro = 11;

class TInclinometroGen {
public:
    struct Dipendenze {
        TPorteUsate* Porte = nullptr;
        TGestioneInclinazione* GestIncl = nullptr;
        TAttrezzo* Attrezzo = nullptr;
        // The inclinometer the current implement carries (the device
        // catalogue sits above this library); empty: none.
        std::function<ModelliInclinometro()> Modelli;
        // The second GNSS antenna is active (DoppioGPS.Attivo).
        std::function<bool()> DoppioGPSAttivo;
        std::chrono::milliseconds Periodo{200};
    };

    explicit TInclinometroGen(Dipendenze d);
    ~TInclinometroGen();
    TInclinometroGen(const TInclinometroGen&) = delete;
    TInclinometroGen& operator=(const TInclinometroGen&) = delete;

    // When not running: recognises the device, and when there is one opens
    // its port at the speed of NumeroBaudRate and starts the thread.
    void AttivaThread();
    // When running: stops and joins the thread, then closes the port.
    void DisattThread();
    // The same in two halves for the program's exit: ask, then wait until
    // the deadline (true when the thread has ended and the port is closed).
    void SegnalaArresto();
    bool AttendiArresto(std::chrono::steady_clock::time_point scadenza);

    bool ThreadAttivo() const { return attivo_.load(); }
    ModelliInclinometro Modelli() const;
    // 1 for the three USB devices, 0 otherwise.
    int NumeroBaudRate() const;
    // A secondary inclinometer is possible: a VG50 with the second antenna.
    bool DoppioInclinometro() const;
    bool InclinPrincipaleAttivo() const;
    bool InclinSecondarioAttivo() const;

    LettureInclinometro Letture() const;
    // Whole cycles run since the start (to wait for fresh readings).
    std::uint64_t Cicli() const { return cicli_.load(); }

    // The port the thread reads while it runs (read for real even when the
    // boards are simulated: DeviceIoHooks::portaNonSimulata).
    bool PortaNonSimulata(std::string_view porta) const;

    // The two tilt sources of the machine geometry from the readings. Safe
    // inside the GNSS state's write (it asks nothing of the GNSS state).
    void FontiGeometria(FonteInclinazione& Inclinometro1, FonteInclinazione& Inclinometro2) const;

private:
    void esegui(std::stop_token stop, std::string porta, ModelliInclinometro modelli);
    void ciclo(const TInclinometroDev& dev, const std::string& porta, const ModelliInclinometro& m,
               LettureInclinometro& l);
    void inizializzazione(const TInclinometroDev& dev, const std::string& porta, const ModelliInclinometro& m);
    bool secondarioAttivo(const TInclinometroDev& dev, const ModelliInclinometro& m) const;
    void chiudi();

    Dipendenze d_;
    std::mutex controllo_; // AttivaThread / DisattThread
    std::atomic<bool> attivo_{false};
    std::atomic<std::uint64_t> cicli_{0};

    mutable std::mutex m_;
    ModelliInclinometro modelli_;
    std::string porta_; // opened in the pool while running
    LettureInclinometro letture_;
    bool finito_ = true;
    std::condition_variable_any cv_;

    std::jthread thread_;
};

// The calibration pages' live readings from the thread: the raw readings of
// the integer text devices (raw-value page, Tipo 11), and the readings in
// degrees of the primary (Tipo 11) or the secondary (Tipo 12).
SorgenteLetture LettureGrezze(const TInclinometroGen& gen);
SorgenteLetture LettureGradi(const TInclinometroGen& gen, bool secondario);

} // namespace velkor

// The three GNSS channels GPS1..GPS3: opening each receiver's port from the
// current tool configuration, queueing its set-up script, the reader thread
// of each channel (CThrReadPort1..3), and the repair the watchdog asks for.
//
// A reader thread waits for bytes in ticks of at most 10 ms, hands every
// complete line to the parser (GnssLineSink), forwards the channel's own
// NTRIP correction bytes, and sends the queued command lines at their pace
// (one every 300 ms, 500 ms for receiver family 3, longer after a
// "SLEEP_PORT#" line). A receiver that disappears (USB pulled) leaves the
// thread ticking every 10 ms until the watchdog repairs the channel.
//
// Threads: the window thread opens and closes channels (at start, from the
// settings and tool windows) and asks for repairs; a repair runs on a worker
// of the channel, so the window thread never waits for a port. Opening,
// closing and repairing one channel are serialised by a lock of the channel.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "core/canali.h"
#include "platform/clock.h"
#include "platform/port_resolver.h"
#include "positioning/comandi_gnss.h"
#include "positioning/script_ricevitore.h"

namespace velkor {

class TAttrezzo;
class GnssState;
class GnssLineSink;
class CorrezioniNtrip;
class Impostazioni;
struct ProgramState;
namespace platform {
class SerialPort;
}

// What the channels ask of parts of the terminal built elsewhere; each may
// stay empty (the answer is then false, or nothing happens).
struct GnssChannelsHooks {
    std::function<bool()> demoAttiva;      // a demo replay runs (LavoriDemo.Attivo)
    std::function<bool()> doppioGPSAttivo; // a second antenna is configured (DoppioGPSAttivo)
    std::function<bool()> triploGPSAttivo; // a third antenna is configured (TriploGPSAttivo)
    // The Bluetooth LE bridge connects the receiver behind `porta` for
    // channel `canale` (BluetoothBLE.ConnessioneDispositivo).
    std::function<bool(const std::string& porta, int canale)> connessioneBLE;
    // An opening failure: show the flash message `testo` (blink rate 1, 3 s)
    // and the flash icon type 2 sub-type 1. Sound 601 is played here.
    std::function<void(const std::string& testo)> segnalaErrore;
};

struct GnssChannelsDeps {
    TZRCommConf& conf;
    const TAttrezzo& attrezzo;
    GnssState& gnss;
    const Impostazioni& impostazioni;
    const ProgramState& programma;
    GnssLineSink& sink;
    CorrezioniNtrip& ntrip;
    platform::PortResolver resolver;
    platform::Clock& clock = platform::systemClock();
    GnssChannelsHooks hooks = {};
};

class GnssChannels {
public:
    explicit GnssChannels(GnssChannelsDeps deps);
    // Stops every repair and closes every channel.
    ~GnssChannels();
    GnssChannels(const GnssChannels&) = delete;
    GnssChannels& operator=(const GnssChannels&) = delete;

    // Opens channel 1..3, or all three for 0, from the current tool
    // configuration. A channel that is open is closed first.
    void VKApriComunicazione(int Canale);
    // Closes channel 1..3, or all three for 0.
    void VKChiudiComunicazione(int Canale);

    // Opens and sets up the port of one channel and queues its set-up
    // script; true on success. The reader thread is started by
    // VKApriComunicazione.
    bool VKApriGPSPorta(TZRCanalCom& Canal);
    // Stops the reader thread (joined, a few milliseconds) and closes the
    // port; false when the channel had neither.
    bool VKChiudiGPSPorta(TZRCanalCom& Canal);

    // The watchdog asks for the repair of channel 1..3: close, 500 ms,
    // reopen, count, on the channel's own worker. Returns at once; false
    // when a repair of the channel is already running or the number is
    // wrong. ThrRepairStatus goes 2 (closing), 3 (waiting), 4 (reopened),
    // then -1 with ThrRepairCount one higher.
    bool RichiediRiparazione(int canale);

    // What the receivers' set-up scripts read now: the current receiver,
    // its options, the settings and the NTRIP state.
    IngressoScript IngressoScriptCorrente() const;

    // The port resolver, when the settings change.
    void ImpostaRisolutore(platform::PortResolver resolver);

    // The speed a receiver's port opens with: BaudRate, 115200 for 0, but
    // 4800 for an "SSII" receiver or the "PUBX" receiver setting.
    static int VelocitaGPS(int BaudRate, std::string_view Modello, std::string_view Receiver);
    // The speed channel 1..3 is open with; 0 when it is closed.
    int VelocitaAperta(int canale);

private:
    struct Runtime;

    Runtime* runtime(int canale);
    bool apriCanale(int n);
    void chiudiCanale(int n);
    bool avviaLettore(TZRCanalCom& canal, Runtime& rt);
    void CicloLettura(TZRCanalCom& Canal, Runtime& rt, std::stop_token st);
    bool PortaLeggiCaratteri(TZRCanalCom& Canal, Runtime& rt, bool demo);
    void InviaStringaStandard(const std::string& Dati, TZRCanalCom& Canal, Runtime& rt, int frequenza);
    void inoltraCorrezioni(TZRCanalCom& Canal, Runtime& rt, bool comNavC, int frequenza);
    void contaInvio(TZRCanalCom& Canal);
    void riparazione(int n, std::stop_token st);

    GnssChannelsDeps deps_;
    mutable std::mutex resolverMutex_;
    std::array<std::unique_ptr<Runtime>, 3> rt_;
};

// The watchdog's check of one channel, on the window thread every second
// (ThreadGPSControllo): nothing unless the channel's reader is active and
// the channel is not simulated. A channel whose last accepted GGA is 1200 ms
// old or older while the map page is shown is repaired (through
// RichiediRiparazione) once more than ThrRepairDelay seconds have passed
// since it was first found silent or since its previous repair.
void ThreadGPSControllo(TZRCanalCom& canal, GnssChannels& canali, platform::Tick ora, bool mappaMostrata,
                        bool simulato);

} // namespace velkor

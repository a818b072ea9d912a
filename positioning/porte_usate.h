// The device port pool (PorteUsate): the one place that opens and closes the
// serial ports of the implement devices, counts their users, and lets the
// device threads of one port take turns in arrival order.
//
// A device thread opens its port once (ApriPorta), takes its turn for every
// exchange (InizioComunicazione ... FineComunicazione, or a TurnGuard that
// gives the turn back on every path, also when the exchange fails or the
// thread is told to stop), and closes the port when it stops (ChiudiPorta).
// Users are the fixed numbers of the device families (1 section controller,
// 11 implement inclinometer, 21..23 autosteer, 31/32 pile-driver boards, 41
// indicator boards, 51..54 Industry 4.0 ports, 101..151 implement devices);
// the queue compares them as whole numbers.
//
// Port names are stored names ("COM4", "COM4:" is the same port) mapped to
// device paths by the PortResolver. The GNSS channels have ports of their
// own and do not use the pool.
//
// Every routine may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/canali.h"
#include "platform/serial_port.h"
#include "platform/port_resolver.h"
#include "positioning/simulazione_scheda.h"

namespace velkor {

namespace platform {
class SerialPort;
}

// Port timing of the devices.
inline constexpr int kLetturaTotaleMs = 80;   // a read ends at the latest after this
inline constexpr int kLetturaSilenzioMs = 10; // or after this silence once data has come
inline constexpr int kScritturaMs = 10;       // write time-out
inline constexpr int kPausaCarattereMs = 10;  // pause after each character of a text command
// A reply read in several reads (a line or adapter that splits it): the
// most bytes and the longest time it may take as a whole.
inline constexpr std::size_t kRispostaMassima = 4096;
inline constexpr int kRispostaMassimaMs = 1000;

// The rest of a reply known to be cut is waited for this long; further
// lines of a reply made of lines with no end mark, this long after a line
// end (a USB adapter's latency timer may hold them).
inline constexpr int kAttesaSeguitoMs = 200;
inline constexpr int kAttesaRigheMs = 40;
// The longest a reply read lasts once its stop is asked (the read under
// way, then its pause): it reads on no further.
inline constexpr int kLetturaDopoArrestoMs =
    (kLetturaTotaleMs > kAttesaSeguitoMs ? kLetturaTotaleMs : kAttesaSeguitoMs) + kPausaCarattereMs;

// How much of a reply the bytes read so far hold: not all of it; all of
// it; or whole lines, after which more lines may still come.
enum class Completezza { Incompleta, Intera, Righe };
using RispostaCompleta = std::function<Completezza(std::span<const std::uint8_t>)>;

class TPorteUsate {
public:
    TPorteUsate(const DeviceIoEnv& env, platform::PortResolver resolver = {});
    ~TPorteUsate();
    TPorteUsate(const TPorteUsate&) = delete;
    TPorteUsate& operator=(const TPorteUsate&) = delete;

    void ImpostaRisolutore(platform::PortResolver resolver);

    // Opens the port for one more user. A port already open gains a user
    // and keeps its first speed (a different speed shows flash icon 2/2 for
    // 3 s); a port that cannot be opened shows flash icon 2/4 for 3 s.
    void ApriPorta(std::string_view Port, int BaudRate);
    // Releases one user; the last one closes the port and wakes everybody
    // still waiting for a turn on it (they return without the turn).
    void ChiudiPorta(std::string_view Port);
    // The slot of the port, -1 when the name is empty or no slot holds it.
    int IndicePorta(std::string_view Port) const;
    // A copy of the slot of the port (name, queue, speed, users).
    std::optional<TZRCommDisp> Slot(std::string_view Port) const;

    // Waits for the turn of user NumPr on the port, first come first
    // served. True when the caller holds the turn; false at once for a port
    // that is not open, and false when `stop` is requested or the port is
    // closed while waiting (the caller's place in the queue is then gone).
    bool InizioComunicazione(std::string_view Port, int NumPr, std::stop_token stop = {});
    // Ends the turn of the user at the head of the queue (its holder).
    void FineComunicazione(std::string_view Port);
    // Ends the turn of user NumPr, or takes it out of the queue when it was
    // still waiting; the others keep their order.
    void FineComunicazione(std::string_view Port, int NumPr);

    // One read of up to 4096 bytes (80 ms at most, 10 ms of silence after
    // data), then a pause of `Pausa` ms when above 0. Nothing (and no pause)
    // for a port that is not open.
    std::vector<std::uint8_t> LetturaByteDaSeriale(std::string_view Port, int Pausa);
    // A reply that may come in several reads: reads as LetturaByteDaSeriale
    // and, while `completa` says the reply is not whole yet, reads on (each
    // further read waits up to kAttesaSeguitoMs for more; after whole lines,
    // up to kAttesaRigheMs), until it is whole, a read brings nothing,
    // kRispostaMassima bytes have come or kRispostaMassimaMs have passed,
    // or `stop` is requested (a stopping device thread reads on no further).
    // Then a pause of `Pausa` ms when above 0.
    std::vector<std::uint8_t> LetturaRispostaDaSeriale(std::string_view Port, const RispostaCompleta& completa,
                                                       int Pausa, std::stop_token stop = {});
    // One read with the caller's time-outs: up to `massimo` bytes, waiting
    // `tempi.totalMs` at most for the first byte and ending after
    // `tempi.intervalMs` of silence once data has come (the read of a binary
    // reply of fixed length, which a USB adapter may hand over in pieces).
    // Then a pause of `Pausa` ms when above 0. Nothing (and no pause) for a
    // port that is not open.
    std::vector<std::uint8_t> LetturaByteConTempi(std::string_view Port, platform::SerialReadTimeouts tempi,
                                                  std::size_t massimo, int Pausa);
    // Writes the bytes (returning when they are out, within the write
    // time-out plus their time on the wire), then pauses `Pausa` ms when
    // above 0. The number of bytes written; 0 for a port that is not open.
    int ScritturaByteSuSeriale(std::string_view Port, std::span<const std::uint8_t> lp, int Pausa);
    // Throws away what is waiting to be read on the port (stale replies of
    // another device or of an earlier request), so the next read sees only
    // the answer to the next request. Nothing for a port that is not open.
    void SvuotaIngresso(std::string_view Port);
    // A read as text, one character per byte, then a 10 ms pause. With the
    // board simulation the text is the simulated answer for the port
    // (except on the port the hooks keep real); traced with
    // VisualizzaRicezione.
    std::string LetturaDaSeriale(std::string_view Port);
    // The same for a reply that may come in several reads
    // (LetturaRispostaDaSeriale).
    std::string LetturaRispostaTesto(std::string_view Port,
                                     const std::function<Completezza(std::string_view)>& completa,
                                     std::stop_token stop = {});
    // A port whose device went away (unplugged, the line hung up) is opened
    // again by its name, at its speed, keeping its users and their queue:
    // a device plugged back in is used again. True when the port is there
    // to use (it never went, or it was opened again); false for a port that
    // is not open in the pool or is still gone (reads and writes then do
    // nothing until it is back).
    bool RiapriPortaCaduta(std::string_view Port);
    // Writes Comando (with CheckSum followed by "*" and GetStrChecksum's
    // digits, with ACapo by CR LF) one byte at a time with a 10 ms pause
    // after each; traced with VisualizzaInvio. The number of bytes written;
    // 0 for an empty port or command.
    int ScritturaSuSeriale(std::string_view Port, std::string_view Comando, bool CheckSum, bool ACapo);

private:
    struct Attesa {
        int numero;
        std::uint64_t biglietto;
    };
    struct Slot_ {
        TZRCommDisp dati; // Processi mirrors `turni` as text ("21,22,")
        std::deque<Attesa> turni;
        std::shared_ptr<platform::SerialPort> port;
        std::uint64_t generazione = 0; // changes when the slot is freed
        std::condition_variable_any cv;
    };

    Slot_* trova(const std::string& nome) const; // under m_
    std::shared_ptr<platform::SerialPort> porta(std::string_view Port) const;
    static void aggiornaTesto(Slot_& s);
    std::string testoLetto(const std::string& nome, const std::vector<std::uint8_t>& bytes) const;
    bool attendiTurno(const std::string& nome, int NumPr, std::stop_token stop, std::uint64_t* biglietto);
    void rilascia(const std::string& nome, std::optional<int> numero, std::optional<std::uint64_t> biglietto);

    friend class TurnGuard;

    const DeviceIoEnv& env_;
    mutable std::mutex m_;
    platform::PortResolver resolver_;
    std::vector<std::unique_ptr<Slot_>> slots_; // stable: slots are reused, never removed
    std::uint64_t prossimoBiglietto_ = 1;
};

// The turn of one user for one exchange, given back when the guard goes out
// of scope, whatever path the exchange took.
class TurnGuard {
public:
    TurnGuard(TPorteUsate& pool, std::string_view Port, int NumPr, std::stop_token stop = {});
    ~TurnGuard();
    TurnGuard(const TurnGuard&) = delete;
    TurnGuard& operator=(const TurnGuard&) = delete;

    // The caller holds the turn (false: port not open, or stopped).
    bool Ottenuto() const { return ottenuto_; }
    explicit operator bool() const { return ottenuto_; }

private:
    TPorteUsate& pool_;
    std::string nome_;
    std::uint64_t biglietto_ = 0;
    bool ottenuto_ = false;
};

} // namespace velkor

// The NTRIP client (MountPoint): fetches RTK corrections from a caster and
// hands every block read to the receivers' correction queues
// (positioning/correzioni_ntrip.h), sends the caster the main receiver's
// latest GGA, and fetches the caster's source table on demand.
//
// One worker thread (ThreadMountPoint) runs while the client is enabled:
// connect, send the request, read the answer's header, then stream. While
// streaming it waits on the socket (asking the stop token at least every
// 200 ms) and hands each whole RTCM 3 frame to the receivers as soon as it
// has arrived; once a second it sends the pending GGA and looks for a stall.
// Only whole frames whose CRC-24Q holds are handed on; every other byte is
// dropped and counted (StatoNtrip::ByteScartati).
//
// Failures are never silent: a wrong password (401), an unknown mount point
// (404, or a source table in place of the stream), an answer the client
// cannot read, a closed connection or Dati (5 s) without one good frame
// (bytes that are no frame do not count) are published in Stato(); each new
// kind of failure is shown to the operator once (MessaggioErroreNtrip, short
// lines that fit the message box, with the caster's status line or the
// socket's reason) and written once to the error log, never with the
// password. The client reconnects after a back-off of 1, 2, 4, 8, then 15 s;
// after three equal refusals in a row (the same 401 or unknown mount point
// for the same profile) it waits AttesaRifiuti (5 minutes) between tries
// until the profile changes, so a caster is not flooded with logins it
// refuses.
//
// Settings: VELKOR.INI [MountPoint]. The password is not kept there: it
// lives in the credentials store (core/credenziali.h) under
// ("VELKOR.INI", "MountPoint"); a plain value found in the file is moved
// into the store and blanked in the file in one update.
//
// Threads: the parser's reader thread hands over GGA lines, the window
// thread changes the settings and enables or disables the client, the
// worker reads them; everything shared is under one mutex or atomic.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace velkor {

class ArchivioCredenziali;
class CorrezioniNtrip;

inline constexpr std::string_view kAmbitoCredenzialiImpostazioni = "VELKOR.INI";
inline constexpr std::string_view kNomeCredenzialiMountPoint = "MountPoint";

// The caster account in use (the seven keys of [MountPoint] without
// Abilitato).
struct ParametriMountPoint {
    std::string Name;     // active profile
    std::string Base;     // mount point
    std::string Server;
    std::int32_t Port = 0;
    std::string UserName;
    std::string Password;

    bool operator==(const ParametriMountPoint&) const = default;
};

enum class FaseNtrip {
    Spento,          // the worker does not run
    NessunMountPoint,// nothing to ask for: no mount point set (or not a valid name)
    Attesa,          // waiting before the next connection
    Connessione,
    Risposta,        // request sent, waiting for the header
    Tabella,         // reading the source table
    Flusso,          // corrections arrive
};

enum class ErroreNtrip {
    Nessuno,
    Connessione,       // the caster cannot be reached
    NonAutorizzato,    // 401
    MountPointIgnoto,  // 404, or the source table in place of the stream
    Risposta,          // an answer the client cannot read, or none in time
    Chiusa,            // the caster closed the connection
    NessunDato,        // the stream stayed silent
    MountPointNonValido,
};

// What the information page shows.
struct StatoNtrip {
    FaseNtrip Fase = FaseNtrip::Spento;
    ErroreNtrip Errore = ErroreNtrip::Nessuno;
    std::string Dettaglio;       // the caster's status line or the socket's reason
    std::uint64_t ByteRicevuti = 0; // bytes of the streams (header excluded)
    std::uint64_t ByteScartati = 0; // of those, bytes that were no part of a good frame
    std::uint64_t Frame = 0;        // whole frames handed to the receivers
    std::uint32_t Connessioni = 0;  // connections made
    std::uint32_t Blocchi = 0;      // blocks handed to the receivers (the frames of one read)
    std::uint32_t Fallimenti = 0;   // failures in a row (0 once corrections arrive)
    std::chrono::milliseconds ProssimoTentativo{0}; // the back-off last waited
};

// The operator's text for a failure (no secret in it): what failed, then
// the reason in brackets when there is one.
std::string TestoErroreNtrip(ErroreNtrip e, std::string_view dettaglio);

// The same as the flash message shows it: the title (at most
// kNtripMaxTitoloMessaggio characters) on the first line, the reason on at
// most three lines of at most kNtripMaxRigaMessaggio characters (so many of
// the widest capital fit the map at 800 x 600 in the flash's largest text).
inline constexpr std::size_t kNtripMaxTitoloMessaggio = 32;
inline constexpr std::size_t kNtripMaxRigaMessaggio = 22;
std::string MessaggioErroreNtrip(ErroreNtrip e, std::string_view dettaglio);

struct TempiNtrip {
    std::chrono::milliseconds Passo{1000};
    std::chrono::milliseconds Connessione{5000};
    std::chrono::milliseconds Risposta{5000};
    std::chrono::milliseconds Dati{5000};
    std::chrono::milliseconds Invio{5000};
    std::vector<std::chrono::milliseconds> Ritardi{std::chrono::seconds(1), std::chrono::seconds(2),
                                                   std::chrono::seconds(4), std::chrono::seconds(8),
                                                   std::chrono::seconds(15)};
    // After three equal refusals in a row, until the profile changes.
    std::chrono::milliseconds AttesaRifiuti{std::chrono::minutes(5)};
};

struct MountPointHooks {
    // DoppioGPS.Attivo and TriploGPS.Attivo of the GNSS state, at each block.
    std::function<std::pair<bool, bool>()> AntenneAttive;
    // The operator's message (the flash message of the view).
    std::function<void(std::string_view)> Messaggio;
};

class TMountPoint {
public:
    // `fileImpostazioni` is VELKOR.INI; Importa is called here (Create).
    TMountPoint(CorrezioniNtrip& correzioni, std::filesystem::path fileImpostazioni, ArchivioCredenziali& credenziali,
                MountPointHooks hooks = {}, TempiNtrip tempi = {});
    // Destroy: the worker is stopped and joined, then Esporta.
    ~TMountPoint();
    TMountPoint(const TMountPoint&) = delete;
    TMountPoint& operator=(const TMountPoint&) = delete;

    // [MountPoint] into the object (password from the store; a plain one is
    // migrated). Esporta: the seven keys back, the password into the store
    // and blank in the file. False when a file could not be written.
    void Importa();
    bool Esporta();

    // The settings page's switch: the pending GGA and the reconnect request
    // are dropped in every case; a change starts the worker (after the old
    // one has ended) or asks it to stop.
    void Abilitazione(bool attiva);
    // At start-up: starts the worker when the client is enabled.
    void Avvia();
    // At exit: asks the worker to stop; waits for it until the deadline.
    void SegnalaArresto();
    bool AttendiArresto(std::chrono::steady_clock::time_point scadenza);

    bool Abilitato() const { return abilitato_.load(); }
    bool ThreadEnabled() const { return threadEnabled_.load(); }

    // The parser's hook: the latest GGA of the main receiver, kept only while
    // the worker runs; a newer one replaces one not sent yet.
    void ImpostaStringaDaInviare(std::string_view gga);
    std::string StringaDaInviare() const;

    // The caster's mount points of the last source table.
    std::vector<std::string> ListaBasi() const;
    // Empties the list and asks the worker for the source table at its next
    // connection (it reconnects now).
    void RichiediTabella();

    ParametriMountPoint Parametri() const;
    // The window's "Salvataggio": the fields into the client, which then
    // reconnects.
    void Salvataggio(const ParametriMountPoint& p);
    void Riconnetti();

    StatoNtrip Stato() const;

private:
    void avviaThread();
    void Esegui(std::stop_token st);
    bool attendi(std::stop_token& st, std::chrono::steady_clock::time_point fine, bool svegliaSuRiconnetti);
    void pubblica(FaseNtrip f);
    void errore(ErroreNtrip e, std::string dettaglio, const ParametriMountPoint& p);

    CorrezioniNtrip& correzioni_;
    std::filesystem::path file_;
    ArchivioCredenziali& credenziali_;
    MountPointHooks hooks_;
    TempiNtrip tempi_;

    std::atomic<bool> abilitato_{false};
    std::atomic<bool> threadEnabled_{false};

    mutable std::mutex m_;
    std::condition_variable_any cv_;
    ParametriMountPoint par_;
    std::vector<std::string> listaBasi_;
    std::string gga_;
    bool riconnetti_ = false;
    bool tabellaRichiesta_ = false;
    StatoNtrip stato_;
    ErroreNtrip segnalato_ = ErroreNtrip::Nessuno;
    bool finito_ = true;

    std::mutex controllo_; // start and stop of the worker
    std::jthread thread_;
};

} // namespace velkor

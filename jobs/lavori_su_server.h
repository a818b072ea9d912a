// The terminal's folder on the data server and the exchanges with it: the
// folder found through the server list, jobs and drawings synchronised in
// both directions, the office computer's pick lists downloaded, and the
// upload service that sends the copies of the open job which the job save
// leaves in the upload buffer.
//
// Every routine makes its own connection and drops it before it returns.
// Names the server lists become local files only as plain names of the
// expected extension, inside the target folder. A listing that fails is a
// failure, never "nothing new"; a failed upload keeps its buffered copy for
// the next cycle.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "jobs/conn_server.h"
#include "platform/clock.h"

namespace velkor {

class IniFile;

// What the exchanges need of the program: the account and codes, the
// terminal identifier and the local folders.
struct ContestoServer {
    ImpostazioniServer Server;
    std::string IdTerminale;              // empty: the terminal is listed nowhere
    std::filesystem::path Directory;      // where the server list is fetched to
    std::filesystem::path DirLavori;
    std::filesystem::path DirLavKML;
    std::filesystem::path DirDXF;
    std::filesystem::path DirDrv;
    std::filesystem::path DirLavBuffer;
};

// The plain name a server listing entry may become locally: a single path
// component without control characters, not "." or "..", whose second
// "."-separated field is `estensione` (without regard to case unless
// `esatta`). nullopt otherwise.
std::optional<std::string> NomeLocaleDaServer(std::string_view nome, std::string_view estensione, bool esatta);

// The terminal folder from a server list: keys "T_*" = "x;id;user code" in
// file order; a terminal listed in two sections has none (""). `id` empty
// never matches.
std::string CartellaDaListaServer(const IniFile& lista, const std::string& nomeDirServer, const std::string& id,
                                  const std::string& codiceUtente);

// Downloads the server list, finds the terminal folder, deletes the local
// copy. "" when the list cannot be had or the terminal has no folder.
std::string OttieniPercorsoCorretto(const ContestoServer& c);

// One error-log line for a failed exchange step: the operation, the file
// and the reason with the server's reply ("530 Login incorrect.").
void LogErroreServer(const std::string& operazione, const std::string& file, const TConnServer& conn);

// Uploads each job of DirLavori the server folder does not hold whole (not the
// open job `lavoroAperto`, not jobs whose state is not above 0), with its
// KML companion into "KML/". False at the first failure or without folder.
bool CaricaLavoriSuServer(const ContestoServer& c, const std::string& dirServer, const std::string& lavoroAperto);
// Downloads each listed job that DirLavori lacks (never replacing), with
// its KML companion.
bool ScaricaLavoriDaServer(const ContestoServer& c, const std::string& dirServer);
// Uploads each drawing of DirDXF that the server folder does not hold (not
// listed, or its copy there is a cut one: see
// TConnServer::CopiaCompletaSulServer); goes on after a failure. The
// names not sent go into `nonInviati` (every local drawing when the folder
// cannot be listed). False when one was not sent.
bool CaricaDisegniSuServer(const ContestoServer& c, const std::string& dirServer,
                           std::vector<std::string>* nonInviati = nullptr);
// Downloads every listed drawing into DirDXF, replacing (a shorter copy
// keeps the local file aside, see TConnServer::DownloadDalServer), except
// the names in `saltare` (without regard to case).
bool ScaricaDisegniDaServer(const ContestoServer& c, const std::string& dirServer,
                            const std::vector<std::string>& saltare = {});
// Downloads the office computer's pick lists ("INF/<code>/", upper-case
// ".INF", only the seven pick-list files) into DirDrv: 0 none listed (or
// no office-PC code), 1 all downloaded, -1 a download or the listing failed.
int ScaricaFileInfDaServer(const ContestoServer& c);

// The pause before the next try after `fallimenti` failed cycles in a row:
// 1, 2, 4 ... 60 s.
std::uint32_t AttesaDopoFallimenti(int fallimenti);

// The upload service: a worker that every second, while the buffer folder
// exists, runs one cycle (InviaSuServer). While the server cannot be
// reached or the terminal is not listed, the tries back off.
class TLavoriSuServer {
public:
    // `contesto` is asked for afresh at every cycle that connects;
    // `clock` times the back-off (the worker itself sleeps on real time).
    TLavoriSuServer(std::function<ContestoServer()> contesto, std::filesystem::path fileImpostazioni,
                    platform::Clock& clock = platform::systemClock());
    ~TLavoriSuServer(); // the worker stopped and joined, then Esporta
    TLavoriSuServer(const TLavoriSuServer&) = delete;
    TLavoriSuServer& operator=(const TLavoriSuServer&) = delete;

    // [LavoriSuServer] Abilitato.
    void Importa();
    bool Esporta() const;
    bool Abilitato() const { return abilitato_.load(); }

    // Starts the worker when enabled; asks it to end; waits for it.
    void Avvia();
    void SegnalaArresto();
    bool AttendiArresto(std::chrono::steady_clock::time_point scadenza);

    // One cycle: finds the folder (once), sends the buffered copies, deletes
    // the sent ones, promotes the waiting ones, removes the empty folder.
    // Skipped (returns false) while a back-off runs.
    bool InviaSuServer();

    // 0 no folder, 1 all sent, -1 a transfer failed (the map's icon).
    int InvioRiuscito() const { return invioRiuscito_.load(); }
    // Another exchange's result for the map's icon (1 sent, -1 failed).
    void SegnaEsito(int esito) { invioRiuscito_.store(esito); }
    bool Connesso() const { return connesso_.load(); }
    bool FaseInvio() const { return faseInvio_.load(); }
    std::string DirServer() const;

    // Tests only: runs inside the buffer lock, after the sent copies are
    // deleted and before the waiting ones are promoted.
    std::function<void()> PrimaDellaPromozione;

private:
    void ciclo(std::stop_token st);
    void svuotaBuffer(const std::filesystem::path& buffer, const std::vector<std::filesystem::path>& inviati);

    std::function<ContestoServer()> contesto_;
    std::filesystem::path fileImpostazioni_;
    platform::Clock& clock_;

    std::atomic<bool> abilitato_{true};
    std::atomic<int> invioRiuscito_{0};
    std::atomic<bool> connesso_{false};
    std::atomic<bool> faseInvio_{false};
    std::atomic<bool> finito_{true};
    mutable std::mutex m_;
    std::string dirServer_;
    int fallimenti_ = 0;
    platform::Tick prossimoTentativo_ = 0;
    bool inAttesa_ = false;

    std::mutex attesaM_;
    std::condition_variable_any attesaCv_;
    std::jthread worker_;
};

} // namespace velkor

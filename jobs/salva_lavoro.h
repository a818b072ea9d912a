// Saving the open job: the job file, its KML companion and the copy into
// the upload buffer, all through one saver.
//
// The caller's side takes a copy of the job under the job lock (a shared
// hold is enough; it may nest in a hold the calling thread already has);
// the saver's worker thread then formats and writes from that copy, so the
// computation thread never waits for the disk and never sees its track
// walked while it appends. Requests run one at a time, in the order they
// were made, so a save from the timer and one from a pass end never
// overlap. Every file is replaced atomically (temporary file in the same
// folder, sync, rename, sync of the folder): a power cut leaves the old
// file or the new one, and the upload thread never sees half a file.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/gnss_state.h"
#include "core/lavoro.h"
#include "core/lavoro_corrente.h"
#include "jobs/file_lavoro.h"
#include "jobs/kml_lavoro.h"

namespace velkor {

class TViewPorta;

// The folders of a job's files.
struct CartelleLavoro {
    std::filesystem::path DirLavori;    // <Nome>.VKW
    std::filesystem::path DirLavKML;    // <Nome>.KML
    std::filesystem::path DirLavBuffer; // upload buffer
};

// Everything the save takes from the program besides the job. Read at each
// request; the hooks run on the caller's thread while the copy is taken.
struct ParametriSalvataggio {
    CartelleLavoro Cartelle;
    CodificaFile Codifica;
    bool DisabilitaFileKML = false;
    bool DemoConfigurata = false;     // a demo replay is configured: nothing is saved or copied
    std::int32_t VKModalita = 0;      // edition's working mode: 6, 7, 8 never fill the buffer
    bool LavoriSuServer = false;      // job upload enabled
    std::int32_t IndiceAttrezzo = 0;  // TOOINDEX

    const GnssState* Gnss = nullptr;      // zone, latitude and RTK base; nullptr: none
    const TViewPorta* ViewPorta = nullptr; // view settings, map objects and polygon; nullptr: none
    const TClassDatum* Datum = nullptr;   // KML conversion; nullptr: stored lat/lon only
    std::int32_t GPSSistema = SistemaUTM;
    std::int32_t GPSZona = 0;

    std::function<bool()> PiantaPaliTestata;                  // VKPiantaPaliTestata() == 1
    std::function<std::optional<std::vector<std::string>>()> Pandrel; // seeder project lines while it runs
};

// What a request did.
struct EsitoSalvataggio {
    bool Eseguito = false;   // something was written
    bool Ok = true;          // every write that was tried succeeded
    std::string Errore;      // the first failure
    std::vector<std::filesystem::path> Scritti; // files written, in order
};

// A copy of the job taken under the job lock: the header fields, lists and
// passes in a job object of its own, and the recorded track as the live
// list's own chunks, shared (nothing of the track is copied).
struct InstantaneaLavoro {
    std::shared_ptr<TWork> Lavoro; // LPunti left empty
    TListaPunti::Condivisa Traccia;
    ContestoScrittura Contesto;
    ConversioneKml Conversione;
    std::size_t NumeroPunti = 0;

    VisitaPunti Punti() const;
};

// Copies every field and list of `da` except the recorded track into `a`.
void CopiaLavoroSenzaTraccia(const TWork& da, TWork& a);

class SalvatoreLavoro {
public:
    SalvatoreLavoro();
    ~SalvatoreLavoro(); // finishes the requests already made
    SalvatoreLavoro(const SalvatoreLavoro&) = delete;
    SalvatoreLavoro& operator=(const SalvatoreLavoro&) = delete;

    // Takes the copy of `job` (the caller holds the job lock, shared at
    // least). The track is shared, not copied.
    InstantaneaLavoro Fotografa(const TWork& job, const ParametriSalvataggio& par);

    // Queues the writing of the job file and the companion of `snap`.
    std::shared_future<EsitoSalvataggio> AccodaSalvataggio(InstantaneaLavoro snap, const ParametriSalvataggio& par);
    // Queues the copy of the saved files of job `nome` into the buffer.
    std::shared_future<EsitoSalvataggio> AccodaCopiaBuffer(std::string nome, const ParametriSalvataggio& par);

    // Waits until every request made so far is done.
    void Attendi();

private:
    std::shared_future<EsitoSalvataggio> accoda(std::function<EsitoSalvataggio()> lavoro);
    void ciclo();

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::packaged_task<EsitoSalvataggio()>> coda_;
    bool fine_ = false;
    bool occupato_ = false;

    std::thread worker_; // last: started when everything else is ready
};

// Saves the open job: nothing while a demo replay is configured or no job
// is open. Takes a shared hold on the job, copies it with the RTK base of
// the GNSS state in place of the job's own (the live job is not written
// to), and queues the job file and the KML companion. Returns the request
// (already done and not Eseguito when nothing was to be saved).
std::shared_future<EsitoSalvataggio> VKSalvaLavoroCorrente(SalvatoreLavoro& saver, LavoroCorrente& lavoro,
                                                         const ParametriSalvataggio& par);

// Copies the saved job into the upload buffer: nothing in editions 6, 7
// and 8, while a demo replay is configured, with uploading off, or when the
// open job has at most one recorded point. <N>.VKW goes to the buffer as
// <N>.VKW, or as <N>.WAIT_VKW while <N>.VKW still waits there (an existing
// target is replaced); the companion the same way (.KML, .WAIT_KML); a
// missing source is skipped. Runs after the saves queued before it.
std::shared_future<EsitoSalvataggio> VKCopiaLavoroSuBuffer(SalvatoreLavoro& saver, LavoroCorrente& lavoro,
                                                         const ParametriSalvataggio& par);

// Removes what saves killed half-way left in the job folders: the
// temporary files of the atomic writes of job files and companions
// (".<N>.VKW.tmp.<pid>.<n>", and the same for .KML, .WAIT_VKW, .WAIT_KML).
// Nothing else is touched. Run at start-up, before the first save. Returns
// how many went.
std::size_t RimuoviTemporaneiOrfani(const CartelleLavoro& cartelle);

// The buffer copy itself (what the worker runs).
EsitoSalvataggio CopiaSuBuffer(const std::string& nome, const CartelleLavoro& cartelle);

} // namespace velkor

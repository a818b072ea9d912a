/*
 * Exchanges jobs, their KML companions, drawings and pick lists with an FTP server, and empties
 * the local send buffer in the background. OttieniPercorsoCorretto derives the terminal's server
 * folder from a downloaded list, and the job and drawing transfers work inside such a folder, each
 * with its own connection. TLavoriSuServer runs InviaSuServer about once a second on its worker
 * thread; it looks the folder up until it is found, uploads the buffer and leaves the clean-up to
 * svuotaBuffer. The mutex m_ guards the folder and the back-off state, while BloccoBufferInvio
 * guards the buffer's files against a save running at the same time.
 */
#include "jobs/lavori_su_server.h"

#include <algorithm>
#include <array>
#include <exception>
#include <system_error>
#include <vector>

#include "core/ini_file.h"
#include "core/liste_file.h"
#include "core/log_errori.h"
#include "core/stringhe.h"
#include "jobs/intestazione_lavoro.h"
#include "jobs/salva_lavoro.h"
#include "platform/file_system.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSezioneLavoriSuServer = "LavoriSuServer";

// Empty fields are kept and there is at least one result: "A;;B" gives three fields, empty text
// gives one. Callers must still check the size before they index.
std::vector<std::string> campi(std::string_view testo, char sep)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = testo.find(sep, start);
        out.emplace_back(testo.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos)
            return out;
        start = p + 1;
    }
}

bool stessoNome(std::string_view a, std::string_view b)
{
    return Upper(a) == Upper(b);
}

// The files of a local folder with extension `estensione` (".VKW"), without
// regard to case, in the order the file system lists them. Hidden names
// (the temporaries of an atomic write) are never taken.
std::vector<fs::path> fileLocali(const fs::path& cartella, std::string_view estensione)
{
    std::vector<fs::path> out;
    // A folder that is missing or cannot be opened gives an empty list, and an error midway ends
    // the loop with the files found so far. Neither is reported to the caller.
    std::error_code ec;
    fs::directory_iterator it(cartella, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string nome = it->path().filename().string();
        if (nome.empty() || nome[0] == '.' || !stessoNome(it->path().extension().string(), estensione))
            continue;
        // A separate error code, so that one entry whose type cannot be read is skipped without
        // ending the listing.
        std::error_code e2;
        if (it->is_regular_file(e2))
            out.push_back(it->path());
    }
    return out;
}

// Compares only the file part of each listed name, without regard to case, because a server
// listing may carry folders in front of the names.
bool elencato(const std::vector<std::string>& nomi, std::string_view nome)
{
    const std::string cercato = Upper(nome);
    return std::any_of(nomi.begin(), nomi.end(), [&](const std::string& n) {
        std::string d;
        std::string f;
        EstraiFileServerPathName(n, d, f);
        return Upper(f) == cercato;
    });
}

// The final slash is required because callers append names directly: "/jobs" plus "A.VKW" would
// otherwise become "/jobsA.VKW".
bool cartellaServerValida(const std::string& dir)
{
    return !dir.empty() && dir.back() == '/' && platform::ftpPathAcceptable(dir);
}

} // namespace

// Takes the reason from the connection itself, so it needs the same object that made the failed
// call.
void LogErroreServer(const std::string& operazione, const std::string& file, const TConnServer& conn)
{
    VKSalvaLOGErrori("Server exchange: " + operazione + " " + file + " failed: " +
                     (conn.UltimoErrore().empty() ? std::string("no reason given") : conn.UltimoErrore()));
}

namespace {

} // namespace

// Every name from a server listing passes here before it becomes part of a local path. The name is
// returned unchanged, its case included, or nullopt when it does not qualify.
std::optional<std::string> NomeLocaleDaServer(std::string_view nome, std::string_view estensione, bool esatta)
{
    if (!platform::isPlainFileName(nome))
        return std::nullopt;
    // The cast matters where char is signed: bytes above 0x7f would be negative there and be
    // refused as control characters.
    for (const char c : nome)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return std::nullopt;
    const std::vector<std::string> f = campi(nome, '.');
    if (f.size() < 2 || f[0].empty())
        return std::nullopt;
    // With `esatta` the case counts too: for "INF" a name ending in ".inf" is refused, which it
    // would not be otherwise.
    if (esatta ? f[1] != estensione : !stessoNome(f[1], estensione))
        return std::nullopt;
    return std::string(nome);
}

// Field 1 of an entry (counted from 0) is the terminal and field 2 the user. With the base
// "/jobs/", the entry "x;T7;U3" gives "/jobs/T7_U3/" for terminal T7 and user U3, and "/jobs/T7/"
// when no user is configured. An empty result means no entry, no id or an ambiguous list.
std::string CartellaDaListaServer(const IniFile& lista, const std::string& nomeDirServer, const std::string& id,
                                  const std::string& codiceUtente)
{
    if (id.empty())
        return {};
    std::string risultato;
    bool trovata = false;
    for (const std::string& sezione : lista.sections()) {
        for (const std::string& chiave : lista.keys(sezione)) {
            // Only keys whose text before the first underscore is exactly "T" count: "T_1" is
            // read, "TX_1" and a bare "T" are not.
            if (chiave.substr(0, chiave.find('_')) != "T" || chiave.find('_') == std::string::npos)
                continue;
            const std::vector<std::string> v = campi(lista.readString(sezione, chiave, ""), ';');
            const std::string terminale = v.size() > 1 ? TRIMALL(v[1]) : std::string();
            const std::string utente = v.size() > 2 ? TRIMALL(v[2]) : std::string();
            if (terminale != id)
                continue;
            // The user decides only when both sides name one; an entry without a user fits every
            // user of that terminal.
            if (!codiceUtente.empty() && !utente.empty() && utente != codiceUtente)
                continue;
            if (trovata)
                return {}; // listed twice: no folder
            trovata = true;
            risultato = nomeDirServer + terminale +
                        (!codiceUtente.empty() && utente == codiceUtente ? "_" + utente : std::string()) + "/";
            // Leaving the section here also keeps a second matching key in it from counting as a
            // double listing; only a match in another section does.
            break; // the first key of a section
        }
    }
    return risultato;
}

std::string OttieniPercorsoCorretto(const ContestoServer& c)
{
    // The file name serves both as the end of the remote path and as a local name under
    // `Directory`, so it must not contain a folder.
    if (!cartellaServerValida(c.Server.NomeDirServer) || !platform::isPlainFileName(c.Server.NomeFileServer))
        return {};
    TConnServer conn(c.Server.Account);
    const fs::path locale = c.Directory / c.Server.NomeFileServer;
    const std::string remoto = c.Server.NomeDirServer + c.Server.NomeFileServer;
    if (!conn.DownloadDalServer(remoto, locale, true)) {
        LogErroreServer("download of the server list", remoto, conn);
        return {};
    }
    IniFile lista;
    std::string dir;
    if (lista.load(locale))
        dir = CartellaDaListaServer(lista, c.Server.NomeDirServer, c.IdTerminale, c.Server.CodiceUtente);
    if (dir.empty())
        VKSalvaLOGErrori("Server exchange: the server list " + remoto + " gives this terminal no folder");
    std::error_code ec;
    // The local copy serves only this one lookup and is removed even when it gave no folder.
    fs::remove(locale, ec);
    return dir;
}

// Sends the jobs the server does not yet hold whole. The first job that fails ends the routine
// with false; those sent before it are found in the listing of the next call and skipped.
bool CaricaLavoriSuServer(const ContestoServer& c, const std::string& dirServer, const std::string& lavoroAperto)
{
    if (!cartellaServerValida(dirServer))
        return false;
    TConnServer conn(c.Server.Account);
    // The result is not checked, since the folder may exist already; the listing below shows
    // whether it can be used.
    conn.CreaDirectoryServer(dirServer);
    std::error_code ec;
    const bool conKml = fs::is_directory(c.DirLavKML, ec);
    if (conKml)
        conn.CreaDirectoryServer(dirServer + "KML/");
    // One listing for the whole routine.
    std::vector<std::string> sulServer;
    if (!conn.DirectoryServerCorrente(dirServer, 0, sulServer)) {
        LogErroreServer("listing of", dirServer, conn);
        return false;
    }
    std::vector<std::string> kmlSulServer;
    // A failure here is not an error for the routine: the companions are secondary, and the result
    // depends on the jobs alone.
    if (conKml)
        conn.DirectoryServerCorrente(dirServer + "KML/", 0, kmlSulServer);
    for (const fs::path& f : fileLocali(c.DirLavori, ".VKW")) {
        const std::string nome = f.filename().string();
        const std::string stem = f.stem().string();
        if (!lavoroAperto.empty() && stessoNome(stem, lavoroAperto))
            continue; // the open job goes through the buffer
        if (StatoLavoro(LeggiIntestazioneLavoro(f), true) <= 0)
            continue;
        // A listed name counts only when the server's copy is whole.
        const bool giaInviato = elencato(sulServer, nome) && conn.CopiaCompletaSulServer(sulServer, dirServer, f);
        if (!giaInviato && !conn.UploadAlServer(f, dirServer + nome, true)) {
            LogErroreServer("upload of", f.string() + " to " + dirServer + nome, conn);
            return false;
        }
        // The companion is checked even when its job was already on the server, so one that failed
        // earlier gets another try. Its failure is logged but does not change the result.
        if (conKml)
            if (const auto kml = platform::findFileIgnoringCase(c.DirLavKML, stem + ".KML"))
                if (!conn.CopiaCompletaSulServer(kmlSulServer, dirServer + "KML/", *kml) &&
                    !conn.UploadAlServer(*kml, dirServer + "KML/" + stem + ".KML", true))
                    LogErroreServer("upload of", kml->string() + " to " + dirServer + "KML/" + stem + ".KML", conn);
    }
    return true;
}

// Fetches only jobs missing from the local folder. It stops at the first failed job; what arrived
// before stays and is skipped on the next call.
bool ScaricaLavoriDaServer(const ContestoServer& c, const std::string& dirServer)
{
    if (!cartellaServerValida(dirServer))
        return false;
    TConnServer conn(c.Server.Account);
    std::vector<std::string> nomi;
    if (!conn.DirectoryServerCorrente(dirServer, 0, nomi)) {
        LogErroreServer("listing of", dirServer, conn);
        return false;
    }
    std::error_code ec;
    for (const std::string& n : nomi) {
        const auto nome = NomeLocaleDaServer(n, "VKW", false);
        if (!nome || platform::findFileIgnoringCase(c.DirLavori, *nome))
            continue; // a job the terminal holds is never replaced
        if (!conn.DownloadDalServer(dirServer + *nome, c.DirLavori / *nome, false)) {
            LogErroreServer("download of", dirServer + *nome, conn);
            return false;
        }
        // "CAMPO1.VKW" asks for "CAMPO1.KML". The download result is ignored, since a job may have
        // no companion on the server.
        const std::string kml = nome->substr(0, nome->find('.')) + ".KML";
        if (!platform::findFileIgnoringCase(c.DirLavKML, kml))
            conn.DownloadDalServer(dirServer + "KML/" + kml, c.DirLavKML / kml, false);
    }
    return true;
}

// Unlike the job upload it goes on after a failure, and it appends the name of each drawing not
// sent to `nonInviati`. That list is meant for `saltare` in ScaricaDisegniDaServer, so the upload
// has to run first.
bool CaricaDisegniSuServer(const ContestoServer& c, const std::string& dirServer,
                           std::vector<std::string>* nonInviati)
{
    const std::vector<fs::path> locali = fileLocali(c.DirDXF, ".DXF");
    // Without a usable folder or listing no drawing can go, so all local ones are reported as not
    // sent.
    auto nessuno = [&] {
        if (nonInviati)
            for (const fs::path& f : locali)
                nonInviati->push_back(f.filename().string());
        return false;
    };
    if (!cartellaServerValida(dirServer)) {
        VKSalvaLOGErrori("Server exchange: the drawings have no server folder for this terminal");
        return nessuno();
    }
    TConnServer conn(c.Server.Account);
    conn.CreaDirectoryServer(dirServer);
    std::vector<std::string> sulServer;
    if (!conn.DirectoryServerCorrente(dirServer, 0, sulServer)) {
        LogErroreServer("listing of", dirServer, conn);
        return nessuno();
    }
    bool tutti = true;
    for (const fs::path& f : locali) {
        const std::string nome = f.filename().string();
        // A listed name counts only when the server's copy is whole.
        if (elencato(sulServer, nome) && conn.CopiaCompletaSulServer(sulServer, dirServer, f))
            continue;
        if (!conn.UploadAlServer(f, dirServer + nome, true)) {
            LogErroreServer("upload of", f.string() + " to " + dirServer + nome, conn);
            if (nonInviati)
                nonInviati->push_back(nome);
            tutti = false;
        }
    }
    return tutti;
}

// Downloads over existing local drawings. A local change that never reached the server would be
// lost here unless its name is in `saltare`.
bool ScaricaDisegniDaServer(const ContestoServer& c, const std::string& dirServer,
                            const std::vector<std::string>& saltare)
{
    if (!cartellaServerValida(dirServer))
        return false;
    TConnServer conn(c.Server.Account);
    std::vector<std::string> nomi;
    if (!conn.DirectoryServerCorrente(dirServer, 0, nomi)) {
        LogErroreServer("listing of", dirServer, conn);
        return false;
    }
    std::error_code ec;
    fs::create_directories(c.DirDXF, ec);
    bool tutti = true;
    for (const std::string& n : nomi) {
        const auto nome = NomeLocaleDaServer(n, "DXF", false);
        if (!nome || elencato(saltare, *nome))
            continue; // its upload failed: the local one stays as it is
        // An existing file keeps its own spelling: "plan.dxf" from the server is written onto a
        // local "PLAN.DXF", so a case-sensitive file system does not end up with both.
        const auto esistente = platform::findFileIgnoringCase(c.DirDXF, *nome);
        if (!conn.DownloadDalServer(dirServer + *nome, esistente ? *esistente : c.DirDXF / *nome, true)) {
            LogErroreServer("download of", dirServer + *nome, conn);
            tutti = false;
        }
    }
    return tutti;
}

// Returns 0 when nothing was fetched, 1 when at least one list arrived and all downloads worked,
// and -1 on any failure.
int ScaricaFileInfDaServer(const ContestoServer& c)
{
    const std::string& pc = c.Server.CodicePC;
    if (pc.empty())
        return 0;
    if (!platform::isPlainFileName(pc) || !cartellaServerValida(c.Server.NomeDirServer))
        return -1;
    // Only the pick lists: the tool file, the nozzles, the receivers and
    // the NTRIP profiles stay the terminal's own.
    static constexpr std::array<std::string_view, 7> kListe = {kFileListaLavori,    kFileListaMateriali,
                                                              kFileListaColture,   kFileListaAziende,
                                                              kFileListaCampi,     kFileListaMacchine,
                                                              kFileListaAttrezzature};
    const std::string dir = c.Server.NomeDirServer + "INF/" + pc + "/";
    TConnServer conn(c.Server.Account);
    std::vector<std::string> nomi;
    if (!conn.DirectoryServerCorrente(dir, 0, nomi)) {
        LogErroreServer("listing of", dir, conn);
        return -1;
    }
    int esito = 0;
    for (const std::string& n : nomi) {
        // The extension must be upper case, while the whole name is compared with the lists in
        // upper case afterwards.
        const auto nome = NomeLocaleDaServer(n, "INF", true);
        if (!nome || std::find(kListe.begin(), kListe.end(), Upper(*nome)) == kListe.end())
            continue;
        const auto esistente = platform::findFileIgnoringCase(c.DirDrv, *nome);
        if (!conn.DownloadDalServer(dir + *nome, esistente ? *esistente : c.DirDrv / Upper(*nome), true)) {
            LogErroreServer("download of", dir + *nome, conn);
            // A failure sticks: later files are still fetched, but a success raises the result
            // only from 0, never from -1.
            esito = -1;
        }
        else if (esito == 0)
            esito = 1;
    }
    return esito;
}

// The wait doubles from 1000 ms for the first failure to 32000 ms for the sixth, then stays at
// 60000 ms. The early return for larger counts also keeps the shift within the width of the type.
std::uint32_t AttesaDopoFallimenti(int fallimenti)
{
    if (fallimenti <= 0)
        return 0;
    if (fallimenti > 6)
        return 60000;
    return std::min<std::uint32_t>(60000, 1000u << (fallimenti - 1));
}

// The context is a function because each cycle asks for it anew, so changed settings or folders
// take effect without a restart. No thread starts here; that is left to Avvia.
TLavoriSuServer::TLavoriSuServer(std::function<ContestoServer()> contesto, fs::path fileImpostazioni,
                                 platform::Clock& clock)
    : contesto_(std::move(contesto)), fileImpostazioni_(std::move(fileImpostazioni)), clock_(clock)
{
    Importa();
}

// This join has no deadline, so a transfer still running delays the destruction. The setting is
// written once the worker has ended.
TLavoriSuServer::~TLavoriSuServer()
{
    SegnalaArresto();
    if (worker_.joinable())
        worker_.join();
    Esporta();
}

// Without a readable file the current value stays; a file without the key enables the upload.
void TLavoriSuServer::Importa()
{
    IniFile ini;
    if (!fileImpostazioni_.empty() && ini.load(fileImpostazioni_))
        abilitato_.store(ini.readBool(kSezioneLavoriSuServer, "Abilitato", true));
}

bool TLavoriSuServer::Esporta() const
{
    if (fileImpostazioni_.empty())
        return false;
    const bool abilitato = abilitato_.load();
    std::string errore;
    const bool ok = IniFile::update(fileImpostazioni_, [&](IniFile& f) {
        f.writeBool(kSezioneLavoriSuServer, "Abilitato", abilitato);
    }, &errore);
    if (!ok)
        VKSalvaLOGErrori("The job upload setting could not be written: " + errore);
    return ok;
}

// A worker that has ended but was not joined still counts as running here, so a restart needs a
// successful AttendiArresto first.
void TLavoriSuServer::Avvia()
{
    if (!abilitato_.load() || worker_.joinable())
        return;
    // Reset before the thread starts; done later, it could overwrite the mark of a worker that had
    // already finished.
    finito_.store(false);
    worker_ = std::jthread([this](std::stop_token st) { ciclo(st); });
}

// Only asks and returns at once. The worker notices between cycles, not in the middle of a
// transfer.
void TLavoriSuServer::SegnalaArresto()
{
    if (worker_.joinable()) {
        worker_.request_stop();
        std::lock_guard l(attesaM_);
        attesaCv_.notify_all();
    }
}

// Polls a flag because a thread cannot be joined with a time limit. The worker sets it as its last
// act, so the join after it is short.
bool TLavoriSuServer::AttendiArresto(std::chrono::steady_clock::time_point scadenza)
{
    if (!worker_.joinable())
        return true;
    // A transfer ends within its own time-outs; past the deadline the
    // worker is left to the process's end.
    while (!finito_.load()) {
        if (std::chrono::steady_clock::now() >= scadenza)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker_.join();
    return true;
}

std::string TLavoriSuServer::DirServer() const
{
    std::lock_guard l(m_);
    return dirServer_;
}

void TLavoriSuServer::ciclo(std::stop_token st)
{
    while (!st.stop_requested()) {
        {
            std::unique_lock l(attesaM_);
            // The condition is constantly false, so a notification alone does not end the wait;
            // the second running out or a stop request does. The first upload therefore comes
            // about one second after the start.
            attesaCv_.wait_for(l, st, std::chrono::seconds(1), [] { return false; });
        }
        if (st.stop_requested())
            break;
        // An exception leaving the thread function would end the whole program, so a failed cycle
        // is logged and the next one still runs.
        try {
            InviaSuServer();
        } catch (const std::exception& e) {
            VKSalvaLOGErrori(std::string("Job upload cycle: ") + e.what());
        } catch (...) {
            VKSalvaLOGErrori("Job upload cycle: unknown failure");
        }
    }
    finito_.store(true);
}

// One cycle: returns false when there is no buffer folder, during a back-off or when something
// could not be sent.
bool TLavoriSuServer::InviaSuServer()
{
    const ContestoServer c = contesto_();
    std::error_code ec;
    if (c.DirLavBuffer.empty() || !fs::is_directory(c.DirLavBuffer, ec))
        return false;
    const platform::Tick adesso = clock_.now();
    {
        std::lock_guard l(m_);
        // The unsigned distance from the due time to now lies in the upper half of the range while
        // that time is still ahead: due at 5000 and now 4000 gives 0xFFFFFC18. This holds across a
        // wrap of the tick count.
        if (inAttesa_ && platform::ticksBetween(prossimoTentativo_, adesso) > 0x7fffffffu)
            return false; // backing off
        inAttesa_ = false;
    }
    faseInvio_.store(true);
    // Clears the flag on every way out, including an exception from a transfer.
    struct Fine {
        std::atomic<bool>& f;
        ~Fine() { f.store(false); }
    } fine{faseInvio_};

    const std::vector<fs::path> vkw = fileLocali(c.DirLavBuffer, ".VKW");
    const std::vector<fs::path> kml = fileLocali(c.DirLavBuffer, ".KML");
    std::vector<fs::path> inviati;
    // An empty buffer counts as success: the failure count returns to 0 and svuotaBuffer still
    // promotes waiting copies.
    bool riuscito = true;
    if (!vkw.empty() || !kml.empty()) {
        // `connesso_` means that the server folder is known, not that a connection is open. The
        // folder is looked up until found and then kept, even after a failed upload.
        if (!connesso_.load()) {
            const std::string dir = OttieniPercorsoCorretto(c);
            if (!dir.empty()) {
                std::lock_guard l(m_);
                dirServer_ = dir;
                connesso_.store(true);
            }
        }
        if (connesso_.load()) {
            const std::string dir = DirServer();
            TConnServer conn(c.Server.Account);
            conn.CreaDirectoryServer(dir);
            for (const fs::path& f : vkw) {
                if (!riuscito)
                    break; // after the first failure nothing more this cycle
                riuscito = conn.UploadAlServer(f, dir + f.filename().string(), true);
                if (riuscito)
                    inviati.push_back(f);
                else
                    LogErroreServer("upload of", f.string() + " to " + dir + f.filename().string(), conn);
            }
            if (riuscito && !kml.empty())
                conn.CreaDirectoryServer(dir + "KML/");
            for (const fs::path& f : kml) {
                if (!riuscito)
                    break;
                riuscito = conn.UploadAlServer(f, dir + "KML/" + f.filename().string(), true);
                if (riuscito)
                    inviati.push_back(f);
                else
                    LogErroreServer("upload of", f.string() + " to " + dir + "KML/" + f.filename().string(), conn);
            }
            // 1 is a complete upload, -1 a failed one and 0 means no folder was found; an empty
            // buffer leaves the last value.
            invioRiuscito_.store(riuscito ? 1 : -1);
        } else {
            riuscito = false;
            invioRiuscito_.store(0);
        }
    }
    // Runs after a failure too, so that files sent before it are not uploaded again.
    svuotaBuffer(c.DirLavBuffer, inviati);
    {
        std::lock_guard l(m_);
        if (riuscito) {
            fallimenti_ = 0;
        } else {
            ++fallimenti_;
            inAttesa_ = true;
            // Counted from the start of the cycle, so the time spent in a slow transfer is part of
            // the wait. The third failure in a row sets it 4000 ms after that start.
            prossimoTentativo_ = adesso + AttesaDopoFallimenti(fallimenti_);
        }
    }
    return riuscito;
}

// The lock is taken only for this step, not during the uploads, so a slow transfer does not hold
// up a save. The sent files must go before the waiting copies are renamed; the other way round, a
// newer copy would take the sent name and be deleted without having been uploaded.
void TLavoriSuServer::svuotaBuffer(const fs::path& buffer, const std::vector<fs::path>& inviati)
{
    std::lock_guard blocco(BloccoBufferInvio());
    std::error_code ec;
    // Only what was sent goes: a copy that failed waits for the next cycle.
    for (const fs::path& f : inviati)
        fs::remove(f, ec);
    // Called between removal and promotion with the buffer lock held, so it sees the sent files
    // gone and the waiting copies still under their own names.
    if (PrimaDellaPromozione)
        PrimaDellaPromozione();
    // A waiting copy is always newer than a plain one of the same job (the
    // save writes it only while the plain one is there, under this lock).
    for (const auto& [attesa, finale] : {std::pair{".WAIT_VKW", ".VKW"}, std::pair{".WAIT_KML", ".KML"}})
        for (const fs::path& f : fileLocali(buffer, attesa))
            fs::rename(f, buffer / (f.stem().string() + finale), ec);
    fs::remove(buffer, ec); // only when empty; the next save makes it again
}

} // namespace velkor

/*
 * Looks for a newer build on the update server, downloads it with its signatures and places it in
 * the program folder. NomeFileAggiornamento turns the server's listing into an
 * edition_version_build string, ControlloFileAggiornamento compares that with the running program,
 * and DownloadFileAggiornamento expects the same string in its context. The download gathers
 * everything in a staging folder, checks each file with VerificaFirma, and moves files into the
 * program folder after all checks have passed. Its last act is to record the new program's path in
 * the settings. AvviaAggiornatore starts the updater program that the download puts in place.
 */
#include "jobs/aggiornamento.h"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <system_error>

#include "core/ini_file.h"
#include "core/log_errori.h"
#include "core/stringhe.h"
#include "jobs/conn_server.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

// Limits of what an update may bring.
constexpr std::size_t kAggMaxVoce = std::size_t(512) << 20; // one unpacked program
// The update folder itself is depth 0, so folders at depths 1, 2 and 3 are entered and deeper ones
// are passed over.
constexpr int kAggMaxProfondita = 3;                        // sub-folders copied
// One count for the whole tree, not for each folder: the 2001st file makes the update fail.
constexpr int kAggMaxFile = 2000;                           // files copied

bool aggSodiumPronto()
{
    // Runs once, on first use. sodium_init gives 0 on success and 1 when already initialised, so
    // only a negative value is a failure; keys and signatures are then refused.
    static const bool pronto = sodium_init() >= 0;
    return pronto;
}

bool aggSoloCifre(std::string_view s, std::size_t max)
{
    // The length limit keeps later conversions in range; an empty string is not a number.
    return !s.empty() && s.size() <= max &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> aggCampi(std::string_view s, char sep)
{
    // Empty fields are kept, so the number of fields is the number of separators plus one: "A_1_"
    // gives three, the last empty, and "" gives one. Format checks on the field count rely on
    // this.
    std::vector<std::string> out;
    std::size_t a = 0;
    while (true) {
        const std::size_t b = s.find(sep, a);
        out.emplace_back(s.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a));
        if (b == std::string_view::npos)
            return out;
        a = b + 1;
    }
}

std::int64_t aggIntero(std::string_view s)
{
    // Dots are dropped, so "3.2.0" becomes 320 and compares with the undotted version in a file
    // name. Anything else that is not a digit, an empty text or more than 18 digits gives 0; 18
    // digits always fit in 64 bits, so stoll cannot throw.
    std::string t;
    for (const char c : s)
        if (c != '.')
            t += c;
    return aggSoloCifre(t, 18) ? std::stoll(t) : 0;
}

// A single plain component without control characters.
bool aggNomeSicuro(std::string_view nome)
{
    if (!platform::isPlainFileName(nome))
        return false;
    // The cast is needed where char is signed: the bytes of accented letters would be negative and
    // pass for control characters.
    return std::none_of(nome.begin(), nome.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Settings and data of the terminal: never replaced by an update.
bool aggFileProtetto(std::string_view nome)
{
    // Upper case on both sides, so "velkor.ini" is matched as well.
    const std::string u = Upper(nome);
    for (const char* est : {".INI", ".INF", ".VKW", ".KML", ".DAT", ".OLD", ".SIG"})
        if (u.ends_with(est))
            return true;
    return false;
}

std::optional<std::string> aggLeggiFile(const fs::path& f) { return platform::readFileBytes(f); }

struct ArchivioChiuso {
    void operator()(archive* a) const { archive_read_free(a); }
};
using Archivio = std::unique_ptr<archive, ArchivioChiuso>;

// An empty pointer means the archive could not be opened; reset() has then already freed the
// handle. The data is read in 64 KiB blocks.
Archivio aggApri(const fs::path& file)
{
    Archivio a(archive_read_new());
    if (!a)
        return a;
    archive_read_support_filter_all(a.get());
    archive_read_support_format_zip(a.get());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    archive_read_support_format_7zip(a.get());
    if (archive_read_open_filename(a.get(), file.c_str(), 1 << 16) != ARCHIVE_OK)
        a.reset();
    return a;
}

// An entry is safe when it is a plain file (or a folder) whose stored path
// is relative and holds no "..".
bool aggVoceSicura(archive_entry* e)
{
    const char* p = archive_entry_pathname(e);
    if (p == nullptr || *p == '\0' || *p == '/' || *p == '\\')
        return false;
    // Links are refused wherever they point.
    if (archive_entry_symlink(e) != nullptr || archive_entry_hardlink(e) != nullptr)
        return false;
    const auto tipo = archive_entry_filetype(e);
    if (tipo != AE_IFREG && tipo != AE_IFDIR)
        return false;
    // Backslashes count as separators, so "a\..\b" is refused like "a/../b". Whole components are
    // compared: a name such as "a..b" passes.
    std::string s(p);
    std::replace(s.begin(), s.end(), '\\', '/');
    if (s.size() >= 2 && s[1] == ':')
        return false; // a drive letter
    for (const std::string& c : aggCampi(s, '/'))
        if (c == "..")
            return false;
    return true;
}

std::string aggNomeBase(std::string p)
{
    // "dir\prog" and "dir/prog" both give "prog"; a path ending in a separator gives an empty
    // name.
    std::replace(p.begin(), p.end(), '\\', '/');
    const auto k = p.find_last_of('/');
    return k == std::string::npos ? p : p.substr(k + 1);
}

// Lies under the program folder so that the final moves normally stay within one file system,
// which rename requires.
fs::path aggStaging(const fs::path& dirClient) { return dirClient / "TMP" / "Aggiornamento"; }

bool aggScaricaProvato(TConnServer& conn, const std::string& remoto, const fs::path& locale,
                       const ChiaveAggiornamento& chiave, std::string& motivo)
{
    // The suffix is appended, not substituted: "x.zip" goes with "x.zip.sig", locally as on the
    // server.
    const fs::path firma = fs::path(locale.string() + ".sig");
    if (!conn.DownloadDalServer(remoto, locale, true)) {
        motivo = "cannot download " + remoto;
        return false;
    }
    std::error_code ec;
    // On a missing or wrong signature the file is deleted together with it, so that no refused
    // file is left in staging. After a success the signature goes too, or it would be moved to the
    // program folder with the rest.
    if (!conn.DownloadDalServer(remoto + ".sig", firma, true) || !VerificaFirma(locale, firma, chiave)) {
        motivo = "bad or missing signature: " + remoto;
        fs::remove(locale, ec);
        fs::remove(firma, ec);
        return false;
    }
    fs::remove(firma, ec);
    return true;
}

// The other files of the update folder, each proved, into `locale`.
bool aggScaricaAltri(TConnServer& conn, const std::string& dirSer, const fs::path& locale, const ContestoAggiornamento& c,
                     int profondita, int& contati, std::string& motivo, const std::stop_token& stop)
{
    std::vector<std::string> nomi;
    if (!conn.DirectoryServerCorrente(dirSer, 0, nomi)) {
        motivo = "cannot list " + dirSer;
        return false;
    }
    const std::string nuovo = std::string(kNomeFileUltimoCaricato);
    const std::string agg = std::string(kNomeFileAggiorn);
    for (const std::string& n : nomi) {
        // Checked between entries, so a stop request waits for the transfer in progress.
        if (stop.stop_requested()) {
            motivo = "stopped";
            return false;
        }
        // Unsuitable names are passed over without failing the update. The packages are left out
        // because DownloadFileAggiornamento handles them itself, and signatures because they are
        // fetched along with their file.
        if (!aggNomeSicuro(n) || n.starts_with(agg) || n.starts_with(nuovo) || Upper(n).ends_with(".SIG"))
            continue;
        // The listing gives bare names, and one without a dot is taken for a folder. Paths are
        // built by plain joining, so dirSer must end in a slash, which the recursive call keeps
        // up.
        if (n.find('.') == std::string::npos) {
            if (profondita >= kAggMaxProfondita)
                continue;
            if (!aggScaricaAltri(conn, dirSer + n + "/", locale / n, c, profondita + 1, contati, motivo, stop))
                return false;
            continue;
        }
        if (aggFileProtetto(n))
            continue;
        // contati is shared by reference through the recursion and is raised before the download,
        // so a file over the limit is never fetched.
        if (++contati > kAggMaxFile) {
            motivo = "too many files";
            return false;
        }
        if (!aggScaricaProvato(conn, dirSer + n, locale / n, *c.Chiave, motivo))
            return false;
    }
    return true;
}

// Moves every file of `da` into `a` (same names), folders as they are.
bool aggSposta(const fs::path& da, const fs::path& a)
{
    std::error_code ec;
    // Nothing to move counts as success.
    if (!fs::exists(da, ec))
        return true;
    for (const auto& e : fs::directory_iterator(da, ec)) {
        const fs::path dest = a / e.path().filename();
        if (e.is_directory(ec)) {
            // A file standing where the update has a folder gives way to it.
            if (fs::exists(dest, ec) && !fs::is_directory(dest, ec))
                fs::remove(dest, ec);
            fs::create_directories(dest, ec);
            if (!aggSposta(e.path(), dest))
                return false;
        } else {
            // rename replaces an existing file of that name in one step, so readers see the old
            // content or the new, never a part.
            fs::rename(e.path(), dest, ec);
            if (ec)
                return false;
        }
    }
    return !ec;
}

} // namespace

ImpostazioniAggiornamento LeggiImpostazioniAggiornamento(const IniFile& ini)
{
    ImpostazioniAggiornamento a;
    a.NomeDirServerAggiorn = ini.readString("Aggiornamento", "Cartella", a.NomeDirServerAggiorn);
    // File names are appended directly to this folder, so the slash must be there.
    if (!a.NomeDirServerAggiorn.ends_with('/'))
        a.NomeDirServerAggiorn += '/';
    const std::string hex = ini.readString("Aggiornamento", "ChiavePubblica", "");
    ChiaveAggiornamento k{};
    std::size_t letti = 0;
    // The key is 64 hexadecimal digits, that is 32 bytes, with no separators. Anything else leaves
    // Chiave empty, and DownloadFileAggiornamento refuses to work without it.
    if (hex.size() == 64 && aggSodiumPronto() &&
        sodium_hex2bin(k.data(), k.size(), hex.data(), hex.size(), nullptr, &letti, nullptr) == 0 && letti == 32)
        a.Chiave = k;
    return a;
}

bool EliminaFileAggiornamento(const fs::path& dirClient, std::string_view fileAgg, std::string_view lettera,
                              const std::function<void()>& pausa)
{
    // Without a base name the path would consist of the bare edition letter.
    if (fileAgg.empty())
        return false;
    const fs::path f = dirClient / (std::string(fileAgg) + std::string(lettera));
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // present. Up to three attempts are made, and pausa runs after each, the successful one
    // included. A file that was never there gives true.
    for (int tentativo = 0; tentativo < 3 && fs::exists(fs::symlink_status(f, ec)); ++tentativo) {
        fs::remove(f, ec);
        if (pausa)
            pausa();
    }
    return !fs::exists(fs::symlink_status(f, ec));
}

bool FileTrovatoValido(std::string_view t)
{
    // "B_320_15" is valid; "I_320_15" (letter beyond H), "B_3.2_15" (dot) and "B_320" (two fields)
    // are not.
    const std::vector<std::string> c = aggCampi(t, '_');
    return c.size() == 3 && c[0].size() == 1 && c[0][0] >= 'A' && c[0][0] <= 'H' && aggSoloCifre(c[1], 6) &&
           aggSoloCifre(c[2], 6);
}

std::string NomeFileAggiornamentoDaLista(const std::vector<std::string>& nomi, std::string_view fileDaTrovare,
                                         std::string_view lettera)
{
    // With base "X" and letter "B", "XB_320_15.zip" matches because the part before the first
    // underscore is "XB". Cutting at the dot and dropping the base leaves "B_320_15". The base
    // itself must hold no underscore, or nothing would match.
    const std::string cercato = std::string(fileDaTrovare) + std::string(lettera);
    std::string trovato;
    bool uno = false;
    for (const std::string& n : nomi) {
        if (n.substr(0, n.find('_')) != cercato || Upper(n).ends_with(".SIG"))
            continue; // a package's signature is no second build
        if (uno)
            return {}; // two builds of the edition: none is offered
        uno = true;
        trovato = n.substr(0, n.find('.')).substr(fileDaTrovare.size());
    }
    // The form is checked last, so a single match with a malformed version or build also gives an
    // empty string.
    return FileTrovatoValido(trovato) && trovato.starts_with(lettera) ? trovato : std::string();
}

std::optional<std::string> NomeFileAggiornamento(const platform::FtpAccount& account, const std::string& dirServer,
                                                 std::string_view fileDaTrovare, std::string_view lettera)
{
    TConnServer conn(account);
    std::vector<std::string> nomi;
    // nullopt means that the listing failed; an empty string means that it worked but offers no
    // single valid build.
    if (!conn.DirectoryServerCorrente(dirServer, 0, nomi))
        return std::nullopt;
    return NomeFileAggiornamentoDaLista(nomi, fileDaTrovare, lettera);
}

bool ControlloFileAggiornamento(std::string_view trovato, std::string_view versioneAttuale,
                                std::string_view buildAttuale, bool ancheVersione)
{
    if (trovato.empty())
        return false;
    // Missing fields become 0, and a build of 0 is never accepted for a higher version.
    const std::vector<std::string> c = aggCampi(trovato, '_');
    const std::int64_t v = c.size() > 1 ? aggIntero(c[1]) : 0;
    const std::int64_t b = c.size() > 2 ? aggIntero(c[2]) : 0;
    const std::int64_t va = aggIntero(versioneAttuale);
    const std::int64_t ba = aggIntero(buildAttuale);
    // With 3.2.0 build 14 running, "B_320_15" is newer in either mode, while "B_330_1" counts only
    // when ancheVersione is set. An older version is refused whatever its build.
    if (v > va && b > 0 && ancheVersione)
        return true;
    return v == va && b > ba;
}

bool VerificaFirma(const fs::path& file, const fs::path& firma, const ChiaveAggiornamento& chiave)
{
    if (!aggSodiumPronto())
        return false;
    const auto dati = aggLeggiFile(file);
    const auto sig = aggLeggiFile(firma);
    // libsodium reads exactly crypto_sign_BYTES (64) from the signature, so a shorter file must be
    // stopped here. The signature is the raw bytes, not text, and covers the whole content of the
    // file.
    if (!dati || !sig || sig->size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->data()),
                                       reinterpret_cast<const unsigned char*>(dati->data()), dati->size(),
                                       chiave.data()) == 0;
}

// Unpacks one program by base name, so it may sit in a folder inside the archive. The output path
// comes from the caller; paths stored in the archive are checked but never written to. One unsafe
// entry rejects the whole archive, even if it isn't the wanted one.
EsitoEstrazione EstraiVoce(const fs::path& archivio, std::string_view voce, const fs::path& destinazione)
{
    // First pass: every entry must be safe, and the wanted one must be there.
    bool presente = false;
    {
        Archivio a = aggApri(archivio);
        if (!a)
            return EsitoEstrazione::Illeggibile;
        archive_entry* e = nullptr;
        int r = ARCHIVE_OK;
        while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
            if (!aggVoceSicura(e))
                return EsitoEstrazione::VoceNonSicura;
            if (archive_entry_filetype(e) == AE_IFREG && aggNomeBase(archive_entry_pathname(e)) == voce)
                presente = true;
            archive_read_data_skip(a.get());
        }
        // The loop also ends on a damaged header; only a proper end of archive proves that all
        // entries were seen.
        if (r != ARCHIVE_EOF)
            return EsitoEstrazione::Illeggibile;
    }
    if (!presente)
        return EsitoEstrazione::VoceMancante;
    // libarchive reads forward only, so the archive is opened again to return to the wanted entry.
    Archivio a = aggApri(archivio);
    if (!a)
        return EsitoEstrazione::Illeggibile;
    archive_entry* e = nullptr;
    while (archive_read_next_header(a.get(), &e) == ARCHIVE_OK) {
        if (archive_entry_filetype(e) != AE_IFREG || aggNomeBase(archive_entry_pathname(e)) != voce) {
            archive_read_data_skip(a.get());
            continue;
        }
        std::string dati;
        std::array<char, 1 << 16> buf{};
        while (true) {
            const la_ssize_t n = archive_read_data(a.get(), buf.data(), buf.size());
            if (n < 0)
                return EsitoEstrazione::Illeggibile;
            if (n == 0)
                break;
            dati.append(buf.data(), static_cast<std::size_t>(n));
            // Counts the bytes really unpacked instead of believing the size declared in the
            // archive, which bounds memory use for a small file that expands enormously.
            if (dati.size() > kAggMaxVoce)
                return EsitoEstrazione::Illeggibile;
        }
        if (!platform::writeFileAtomic(destinazione, dati))
            return EsitoEstrazione::Illeggibile;
        std::error_code ec;
        // Mode 0755: the program has just been written as data and must be executable to be
        // started.
        fs::permissions(destinazione,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec,
                        ec);
        return EsitoEstrazione::Estratto;
    }
    return EsitoEstrazione::Illeggibile;
}

bool DownloadFileAggiornamento(const ContestoAggiornamento& c, std::string& motivo, std::stop_token stop)
{
    motivo.clear();
    if (!c.Chiave) {
        motivo = "no public key for updates in the settings";
        return false;
    }
    // Checks the request again, whatever the caller did before. With ancheVersione false a build
    // of a higher version is refused: from 320 build 14, "B_320_15" goes on and "B_330_1" stops
    // here.
    if (!FileTrovatoValido(c.FileTrovato) || c.Lettera.size() != 1 || !c.FileTrovato.starts_with(c.Lettera) ||
        !ControlloFileAggiornamento(c.FileTrovato, c.VKVersion, c.VKBuild, false)) {
        motivo = "not a newer build of this edition: " + c.FileTrovato;
        return false;
    }
    const std::string nuovo = std::string(kNomeFileUltimoCaricato) + c.FileTrovato;
    const std::string agg = std::string(kNomeFileAggiorn) + c.Lettera;
    const fs::path staging = aggStaging(c.DirClient);
    std::error_code ec;
    // Leftovers of an interrupted run must go first, since whatever lies in "altri" is later moved
    // into the program folder.
    fs::remove_all(staging, ec);
    fs::create_directories(staging / "altri", ec);
    if (ec) {
        motivo = "cannot make " + staging.string();
        return false;
    }
    // Passes the result through after deleting the staging folder; each return from here on must
    // go through it.
    auto fine = [&](bool ok) {
        std::error_code e2;
        fs::remove_all(staging, e2);
        return ok;
    };

    TConnServer conn(c.Account);
    // The two packages, proved before anything else is looked at.
    for (const std::string& pacco : {nuovo + ".zip", agg + ".zip"})
        if (stop.stop_requested() || !aggScaricaProvato(conn, c.DirServer + pacco, staging / pacco, *c.Chiave, motivo))
            return fine(false);
    // The programs: each package holds its program under its own name.
    const struct {
        std::string pacco, voce;
    } programmi[] = {{nuovo + ".zip", nuovo}, {agg + ".zip", agg}};
    for (const auto& p : programmi) {
        // Only a package whose signature was verified above gets this far, so the archive reader
        // never sees an unproved one.
        const EsitoEstrazione r = EstraiVoce(staging / p.pacco, p.voce, staging / p.voce);
        if (r != EsitoEstrazione::Estratto) {
            motivo = p.pacco + (r == EsitoEstrazione::VoceNonSicura  ? ": an entry would leave its folder"
                                : r == EsitoEstrazione::VoceMancante ? ": " + p.voce + " is not in it"
                                                                     : ": cannot be unpacked");
            return fine(false);
        }
        fs::remove(staging / p.pacco, ec);
    }
    // "altri" is kept apart from the two programs, so that aggSposta can move its whole content
    // without touching them.
    int contati = 0;
    if (!aggScaricaAltri(conn, c.DirServer, staging / "altri", c, 0, contati, motivo, stop))
        return fine(false);
    conn.DisconnettiDalServer();

    // Everything is proved: into the program folder.
    if (!aggSposta(staging / "altri", c.DirClient)) {
        motivo = "cannot place the files in the program folder";
        return fine(false);
    }
    // The programs follow the other files, so they do not appear in the folder before the files
    // that come with them.
    for (const auto& p : programmi) {
        fs::rename(staging / p.voce, c.DirClient / p.voce, ec);
        if (ec) {
            motivo = "cannot place " + p.voce;
            return fine(false);
        }
    }
    const std::string percorso = (c.DirClient / nuovo).string();
    // Written last: AGG names the new program only once it is in place. If this fails the function
    // returns false although the files have been moved.
    if (!IniFile::update(c.DirClient / c.NomeIni,
                         [&percorso](IniFile& ini) { ini.writeString("General", "AGG", percorso); })) {
        motivo = "cannot write [General] AGG";
        return fine(false);
    }
    return fine(true);
}

bool AvviaAggiornatore(const fs::path& dirClient, std::string_view lettera)
{
    const fs::path programma = dirClient / (std::string(kNomeFileAggiorn) + std::string(lettera));
    std::error_code ec;
    // The log goes into TMP, which may not exist yet; an existing folder is no error.
    fs::create_directories(dirClient / "TMP", ec);
    std::string errore;
    platform::ChildProcess p =
        platform::ChildProcess::start(programma, {}, dirClient / "TMP" / "AggiornaVelkor.log", &errore, dirClient);
    if (!p.valid()) {
        VKSalvaLOGErrori("Update: the updater cannot be started: " + errore);
        return false;
    }
    // The updater is left to run on its own: true means that it was started, not that it has
    // finished or succeeded.
    p.release();
    return true;
}

} // namespace velkor

// The connection to the data server: one FTP client per object, used by
// one thread at a time (several objects may live at once in different
// threads). Every operation connects on demand and turns every failure into
// false with its reason in UltimoErrore (the server's reply code and text
// when it gave one); failures are not shown or logged here, the callers
// decide what the operator sees. The one thing logged here is a local file
// moved aside by a download (nothing is lost without a word).
//
// An upload counts only when the server holds the whole file: it goes to a
// temporary name beside the target, is renamed onto it, and its size on
// the server is checked. A download never puts a shorter or empty copy in
// place of a local file without keeping the local one under a backup name.
//
// The account (host, port, user, TLS, CA file) lives in VELKOR.INI
// [ServerFTP]; its password lives in the credentials file (mode 0600),
// never in the settings and never in a log.
#pragma once

#include <filesystem>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ftp_client.h"

namespace velkor {

class ArchivioCredenziali;
class IniFile;

inline constexpr std::string_view kSezioneServerFtp = "ServerFTP";
// The password's entry in the credentials file (scope VELKOR.INI).
inline constexpr std::string_view kNomeCredenzialiServerFtp = "ServerFTP";
// The shipped password of the data server account, used until the
// credentials file holds another one.
inline constexpr std::string_view kPasswordServerFtpPredefinita = "Tq7!mR2w$Kp8";

// The data server's account and folders from the settings.
struct ImpostazioniServer {
    platform::FtpAccount Account;
    std::string NomeDirServer = "/";               // base folder, ends with "/"
    std::string NomeFileServer = "OrValenziaList.INI";
    std::string CodiceUtente;                       // may be empty
    std::string CodicePC;                           // office-PC code, may be empty
};

// Reads [ServerFTP] (Host, Porta, Utente, RichiediTLS, FileCA, Cartella,
// CodiceUtente, CodicePC, TempoConnessioneMs, TempoLetturaMs) and the
// password from the credentials file (its shipped default when none is
// stored there).
ImpostazioniServer LeggiImpostazioniServer(const IniFile& ini, const ArchivioCredenziali& credenziali);

// Splits a server path at its last "/": "/a/b/c.VKW" -> "/a/b/" and "c.VKW".
void EstraiFileServerPathName(std::string_view stringa, std::string& dirStringa, std::string& fileStringa);

class TConnServer {
public:
    explicit TConnServer(platform::FtpAccount account);

    // Another account on the same object (the telemetry's web-app server);
    // before the first operation.
    void ImpostaAccount(platform::FtpAccount account) { ftp_.setAccount(std::move(account)); }

    bool ConnettiAlServer();
    bool DisconnettiDalServer();
    // Lists `percorso`, `precedente` folders up, into `files` (plain names);
    // on failure `files` is left as it was.
    bool DirectoryServerCorrente(const std::string& percorso, int precedente, std::vector<std::string>& files);
    // The file part of `percorso` is among the names of its folder, without
    // regard to case.
    bool EsistenzaFileServer(const std::string& percorso);
    bool CreaDirectoryServer(const std::string& percorso);
    bool CancellaDirectoryServer(const std::string& percorso);
    bool CancellaFileServer(const std::string& percorso);
    bool RinominaFileServer(const std::string& percorso1, const std::string& percorso2);
    // Retrieves `server` into `client` when the server lists it; with `sost`
    // false an existing local file is never replaced (false). The local
    // folders are created; a broken transfer leaves the old file as it was.
    // A whole copy shorter than the local file (or empty) replaces it only
    // after the local one is moved to "<name>.bak" (".bak1" ... when taken),
    // logged.
    bool DownloadDalServer(const std::string& server, const std::filesystem::path& client, bool sost);
    // Stores `client` as `server`, replacing: sent to ".<name>.part" in the
    // same folder, renamed, and its size on the server compared with the
    // local one; with `sost` false nothing is sent when the server already
    // holds the file (false), and the rename happens only onto a free name.
    bool UploadAlServer(const std::filesystem::path& client, const std::string& server, bool sost);
    // The size of `percorso` on the server; nullopt when it cannot be had.
    std::optional<std::uintmax_t> DimensioneFileServer(const std::string& percorso);
    // Whether `locale` is already on the server in `cartella`: a name of
    // `elenco` (a listing of `cartella`) matches its name without regard to
    // case, and the server's copy is not a cut copy of it (shorter, and the
    // start of the local file: an empty copy, or an upload broken off).
    bool CopiaCompletaSulServer(const std::vector<std::string>& elenco, const std::string& cartella,
                                const std::filesystem::path& locale);

    // The reason of the last failure, and the server's reply code (0 when
    // no reply said why).
    const std::string& UltimoErrore() const { return errore_; }
    int UltimoCodice() const { return codice_; }

private:
    // The server path of the listed file that matches `percorso` without
    // regard to case.
    std::optional<std::string> NomeSulServer(const std::string& percorso);

    bool esito(bool ok);
    // The server's copy is the start of the local file.
    bool InizioDelFileLocale(const std::string& server, const std::filesystem::path& locale);

    platform::FtpClient ftp_;
    std::string errore_;
    int codice_ = 0;
};

} // namespace velkor

#include "jobs/conn_server.h"

#include <system_error>

#include "core/credenziali.h"
#include "core/log_errori.h"
#include "core/ini_file.h"
#include "core/stringhe.h"
#include "platform/file_system.h"
#include "positioning/ntrip_client.h"

namespace velkor {

namespace fs = std::filesystem;

ImpostazioniServer LeggiImpostazioniServer(const IniFile& ini, const ArchivioCredenziali& credenziali)
{
    ImpostazioniServer s;
    platform::FtpAccount& a = s.Account;
    a.host = ini.readString(kSezioneServerFtp, "Host", "");
    a.port = ini.readInt(kSezioneServerFtp, "Porta", 21);
    a.user = ini.readString(kSezioneServerFtp, "Utente", "");
    a.tls = ini.readBool(kSezioneServerFtp, "RichiediTLS", false) ? platform::FtpTls::Required
                                                                   : platform::FtpTls::WhenOffered;
    a.caFile = ini.readString(kSezioneServerFtp, "FileCA", "");
    const int connessione = ini.readInt(kSezioneServerFtp, "TempoConnessioneMs", 15000);
    const int lettura = ini.readInt(kSezioneServerFtp, "TempoLetturaMs", 60000);
    a.connectTimeout = std::chrono::milliseconds(connessione > 0 ? connessione : 15000);
    a.stallTimeout = std::chrono::milliseconds(lettura > 0 ? lettura : 60000);
    a.password = credenziali.Leggi(kAmbitoCredenzialiImpostazioni, kNomeCredenzialiServerFtp)
                     .value_or(std::string(kPasswordServerFtpPredefinita));
    s.NomeDirServer = ini.readString(kSezioneServerFtp, "Cartella", "/");
    if (s.NomeDirServer.empty() || s.NomeDirServer.back() != '/')
        s.NomeDirServer += '/';
    s.CodiceUtente = TRIMALL(ini.readString(kSezioneServerFtp, "CodiceUtente", ""));
    s.CodicePC = TRIMALL(ini.readString(kSezioneServerFtp, "CodicePC", ""));
    return s;
}

void EstraiFileServerPathName(std::string_view stringa, std::string& dirStringa, std::string& fileStringa)
{
    const std::size_t p = stringa.rfind('/');
    if (p == std::string_view::npos) {
        dirStringa.clear();
        fileStringa = std::string(stringa);
        return;
    }
    dirStringa = std::string(stringa.substr(0, p + 1));
    fileStringa = std::string(stringa.substr(p + 1));
}

TConnServer::TConnServer(platform::FtpAccount account) : ftp_(std::move(account)) {}

namespace {

// The replies of a server that does not know SIZE.
bool senzaSize(int codice)
{
    return codice == 500 || codice == 502 || codice == 504;
}

} // namespace

bool TConnServer::esito(bool ok)
{
    if (!ok) {
        errore_ = ftp_.lastError();
        codice_ = ftp_.lastReplyCode();
    }
    return ok;
}

bool TConnServer::ConnettiAlServer()
{
    return esito(ftp_.connect());
}

bool TConnServer::DisconnettiDalServer()
{
    ftp_.disconnect();
    return true;
}

bool TConnServer::DirectoryServerCorrente(const std::string& percorso, int precedente,
                                          std::vector<std::string>& files)
{
    // CWD then CDUP n times: the folder that many levels above.
    std::string dir = percorso;
    for (int i = 0; i < precedente; ++i) {
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        const std::size_t p = dir.rfind('/');
        if (p == std::string::npos)
            dir.clear();
        else
            dir.erase(p + 1);
    }
    return esito(ftp_.listNames(dir, files));
}

std::optional<std::string> TConnServer::NomeSulServer(const std::string& percorso)
{
    std::string dir;
    std::string file;
    EstraiFileServerPathName(percorso, dir, file);
    std::vector<std::string> nomi;
    if (file.empty() || !DirectoryServerCorrente(dir, 0, nomi))
        return std::nullopt;
    const std::string cercato = Upper(file);
    std::optional<std::string> trovato;
    for (const std::string& n : nomi) {
        // Some servers answer NLST with paths: the last part is the name.
        std::string d;
        std::string f;
        EstraiFileServerPathName(n, d, f);
        if (f == file)
            return dir + f; // the exact name wins
        if (!trovato && Upper(f) == cercato)
            trovato = dir + f;
    }
    return trovato;
}

bool TConnServer::EsistenzaFileServer(const std::string& percorso)
{
    return NomeSulServer(percorso).has_value();
}

bool TConnServer::CreaDirectoryServer(const std::string& percorso)
{
    return esito(ftp_.makeFolder(percorso));
}

bool TConnServer::CancellaDirectoryServer(const std::string& percorso)
{
    return esito(ftp_.removeFolder(percorso));
}

bool TConnServer::CancellaFileServer(const std::string& percorso)
{
    return esito(ftp_.deleteFile(percorso));
}

bool TConnServer::RinominaFileServer(const std::string& percorso1, const std::string& percorso2)
{
    return esito(ftp_.rename(percorso1, percorso2));
}

std::optional<std::uintmax_t> TConnServer::DimensioneFileServer(const std::string& percorso)
{
    std::uint64_t n = 0;
    if (!esito(ftp_.size(percorso, n)))
        return std::nullopt;
    return n;
}

bool TConnServer::InizioDelFileLocale(const std::string& server, const fs::path& locale)
{
    const fs::path confronto = locale.parent_path() / ("." + locale.filename().string() + ".confronto");
    std::error_code ec;
    fs::remove(confronto, ec);
    bool inizio = false;
    if (ftp_.download(server, confronto, true)) {
        const auto la = platform::readFileBytes(confronto);
        const auto qui = platform::readFileBytes(locale);
        inizio = la && qui && la->size() <= qui->size() && qui->compare(0, la->size(), *la) == 0;
    }
    fs::remove(confronto, ec);
    return inizio;
}

bool TConnServer::CopiaCompletaSulServer(const std::vector<std::string>& elenco, const std::string& cartella,
                                         const fs::path& locale)
{
    const std::string cercato = Upper(locale.filename().string());
    for (const std::string& n : elenco) {
        std::string d;
        std::string f;
        EstraiFileServerPathName(n, d, f);
        if (Upper(f) != cercato)
            continue;
        std::error_code ec;
        const std::uintmax_t qui = fs::file_size(locale, ec);
        const auto la = DimensioneFileServer(cartella + f);
        if (!la && senzaSize(codice_))
            return true; // a server without SIZE: the name is all there is
        if (ec || !la)
            return false;
        if (*la >= qui)
            return true;
        // Shorter: a cut upload of this very file (its copy is the start of
        // the local file) goes again; another file of the same name (the
        // office's own) is left alone.
        return !InizioDelFileLocale(cartella + f, locale);
    }
    return false;
}

bool TConnServer::DownloadDalServer(const std::string& server, const fs::path& client, bool sost)
{
    // The name as the server lists it: a server that tells case apart
    // finds JOB1.vkw when JOB1.VKW is asked for.
    codice_ = 0;
    errore_ = server + " is not on the server";
    const std::optional<std::string> nome = NomeSulServer(server);
    if (!nome)
        return false; // the listing's own failure, when it failed
    std::error_code ec;
    if (!sost && fs::exists(client, ec)) {
        errore_ = "the local file " + client.string() + " exists";
        codice_ = 0;
        return false;
    }
    const fs::path cartella = client.parent_path();
    if (!cartella.empty())
        fs::create_directories(cartella, ec);
    if (!sost || !fs::exists(client, ec))
        return esito(ftp_.download(*nome, client, false));
    // The new copy arrives beside the old one, which goes only when the
    // new one is complete, and is kept when the new one is shorter.
    const fs::path arrivo = client.parent_path() / ("." + client.filename().string() + ".arrivo");
    fs::remove(arrivo, ec);
    if (!esito(ftp_.download(*nome, arrivo, true)))
        return false;
    const std::uintmax_t nuovo = fs::file_size(arrivo, ec);
    const std::uintmax_t vecchio = fs::file_size(client, ec);
    if (!ec && nuovo < vecchio) {
        fs::path copia;
        for (int i = 0; i < 1000; ++i) {
            copia = client.string() + ".bak" + (i == 0 ? std::string() : std::to_string(i));
            if (!fs::exists(copia, ec))
                break;
        }
        std::error_code e2;
        fs::rename(client, copia, e2);
        if (e2) {
            fs::remove(arrivo, ec);
            errore_ = "the local file " + client.string() + " could not be kept aside: " + e2.message();
            codice_ = 0;
            return false;
        }
        VKSalvaLOGErrori("The server's copy of " + client.filename().string() + " (" + std::to_string(nuovo) +
                         " bytes) is shorter than the local file (" + std::to_string(vecchio) +
                         " bytes): the local file is kept as " + copia.string());
    }
    std::error_code e3;
    fs::rename(arrivo, client, e3);
    if (e3) {
        fs::remove(arrivo, ec);
        errore_ = "the file could not be moved to " + client.string() + ": " + e3.message();
        codice_ = 0;
        return false;
    }
    return true;
}

bool TConnServer::UploadAlServer(const fs::path& client, const std::string& server, bool sost)
{
    if (!sost && EsistenzaFileServer(server)) {
        errore_ = server + " is already on the server";
        codice_ = 0;
        return false;
    }
    std::error_code ec;
    const std::uintmax_t dimensione = fs::file_size(client, ec);
    if (ec) {
        errore_ = "cannot read " + client.string();
        codice_ = 0;
        return false;
    }
    // Aside first: a cut transfer never leaves a short file under the name.
    // The temporary name starts with "." so that no listing takes it for a
    // job or a drawing.
    std::string cartella;
    std::string nome;
    EstraiFileServerPathName(server, cartella, nome);
    const std::string aParte = cartella + "." + nome + ".part";
    if (!esito(ftp_.upload(client, aParte))) {
        ftp_.deleteFile(aParte);
        return false;
    }
    if (!sost && EsistenzaFileServer(server)) {
        ftp_.deleteFile(aParte);
        errore_ = server + " is already on the server";
        codice_ = 0;
        return false;
    }
    if (!ftp_.rename(aParte, server)) {
        // Some servers never rename onto a taken name: the old copy goes
        // first (the new one is whole under the temporary name).
        if (!sost || !ftp_.deleteFile(server) || !ftp_.rename(aParte, server)) {
            esito(false);
            return false;
        }
    }
    const auto la = DimensioneFileServer(server);
    if (!la)
        return senzaSize(codice_); // a server without SIZE: the transfer's own end is all there is
    if (*la != dimensione) {
        errore_ = "the server holds " + std::to_string(*la) + " of the " + std::to_string(dimensione) + " bytes of " +
                  server;
        codice_ = 0;
        return false;
    }
    return true;
}

} // namespace velkor

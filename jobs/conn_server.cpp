#include "jobs/conn_server.h"

#include <system_error>

#include "core/credenziali.h"
#include "core/ini_file.h"
#include "core/stringhe.h"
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

bool TConnServer::ConnettiAlServer()
{
    return ftp_.connect();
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
    return ftp_.listNames(dir, files);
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
    return ftp_.makeFolder(percorso);
}

bool TConnServer::CancellaDirectoryServer(const std::string& percorso)
{
    return ftp_.removeFolder(percorso);
}

bool TConnServer::CancellaFileServer(const std::string& percorso)
{
    return ftp_.deleteFile(percorso);
}

bool TConnServer::RinominaFileServer(const std::string& percorso1, const std::string& percorso2)
{
    return ftp_.rename(percorso1, percorso2);
}

bool TConnServer::DownloadDalServer(const std::string& server, const fs::path& client, bool sost)
{
    // The name as the server lists it: a server that tells case apart
    // finds JOB1.vkw when JOB1.VKW is asked for.
    const std::optional<std::string> nome = NomeSulServer(server);
    if (!nome)
        return false;
    std::error_code ec;
    if (!sost && fs::exists(client, ec))
        return false;
    const fs::path cartella = client.parent_path();
    if (!cartella.empty())
        fs::create_directories(cartella, ec);
    // The old file goes only when the new one is complete.
    return ftp_.download(*nome, client, sost);
}

bool TConnServer::UploadAlServer(const fs::path& client, const std::string& server, bool sost)
{
    if (!sost && EsistenzaFileServer(server))
        return false;
    return ftp_.upload(client, server);
}

} // namespace velkor

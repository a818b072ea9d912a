// Telemetry to the web-app server: while an Industry 4.0 implement or the
// tractor box runs, every `TimeOut` ms the terminal writes a picture of the
// screen and six small JSON files into DirTmp ("Blocco 1" to "Blocco 3") and
// uploads them into the user's folder of the web-app site; every `TimeLog`
// minutes it also files the same set under the job's name and a time stamp
// (Log/, kept as a local archive, and Log_Buffer/, kept until sent).
//
// JSON: one entry a line, CR LF, four blanks before each entry, "key : value".
// A text is split at "," and each empty piece becomes null; the result is
// always a valid JSON string (quotes, backslashes and control characters
// escaped, UTF-8 kept). A list's pieces are numbers when they read as JSON
// numbers, null when empty, and strings otherwise.
//
// The web-app password travels in info.json (the web app authenticates the
// telemetry with it), over FTPS whenever the server offers it. The history
// copies carry no password, and no log line or error text holds it.
//
// Threads: one worker (Avvia) runs the ticks and the uploads one after the
// other, so no tick writes while an upload reads. The settings are a
// snapshot taken under a lock at the start of each tick.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ftp_client.h"

namespace velkor {

class ArchivioCredenziali;
class IniFile;
struct ListeSensori;

inline constexpr std::string_view kSezioneInfoSuServer = "InfoSuServer";
// Scope and names of the two secrets in the credentials store.
inline constexpr std::string_view kAmbitoCredenzialiInfoSuServer = "InfoSuServer";
inline constexpr std::string_view kNomeCredenzialePassword = "Password";       // web-app user
inline constexpr std::string_view kNomeCredenzialePasswordFtp = "PasswordFtp"; // server account

struct ImpostazioniInfoSuServer {
    std::string Utente;
    std::string CodUtente;
    std::string Password; // the web-app password; never logged
    int TimeOut = 1000;   // ms, 10 to 5000
    int TimeLog = 5;      // minutes; below 2 counts as 1
    bool Abilitato = false;
    bool ChangePassword = false;
    // The web-app server: host, port, account (password in the store), TLS
    // and the site folder (ends with "/").
    platform::FtpAccount Account;
    std::string Cartella = "/";
    // Log/ and Log_Buffer/ each stay below this many bytes (oldest first).
    std::uint64_t QuotaStorico = 256ull << 20;
};

// Reads [InfoSuServer] and the two secrets; the web-app password defaults to
// `idTerminale`. CodUtente is stored scrambled.
ImpostazioniInfoSuServer LeggiImpostazioniInfoSuServer(const IniFile& ini, const ArchivioCredenziali& cred,
                                                       std::string_view idTerminale);
// A password found in VELKOR.INI ([InfoSuServer] Password, PasswordFtp) moves
// into the store and is blanked in the file, in one update. False when the
// store could not be written (the file then keeps it).
bool MigraPasswordInfoSuServer(const std::filesystem::path& fileIni, ArchivioCredenziali& cred);
// Writes the keys of the section (the passwords into the store).
bool ScriviImpostazioniInfoSuServer(const std::filesystem::path& fileIni, ArchivioCredenziali& cred,
                                    const ImpostazioniInfoSuServer& imp);
// [InfoSuServer] Abilitato, the one reading of the switch for others.
bool InfoSuServerAbilitato(const IniFile& ini);

// --- The JSON dialect
// One file: "{", the entries (each value already JSON), "}".
std::string TestoJson(const std::vector<std::pair<std::string, std::string>>& voci);
// A text value: split at ",", empty pieces null, one JSON string.
std::string ValoreTesto(std::string_view testo);
// A list value from its pieces (see above).
std::string ValoreLista(const std::vector<std::string>& pezzi);
// A number with `decimali` decimals and "." (no locale).
std::string Numero(double v, int decimali);
// Seconds as hours + minutes / 100, two decimals (3725 -> "1.02").
std::string OreMinuti(std::int64_t secondi);

// The sensor values of board `scheda` (1 or 2), by key in the fixed order;
// keys without values are left out. The profiles' totals count on board 1.
struct TotaliProfili {
    std::optional<double> Kili;
    std::optional<std::int32_t> Balle, Piante;
};
using ValoriScheda = std::vector<std::pair<std::string, std::vector<std::string>>>;
ValoriScheda ValoriSensoriScheda(const ListeSensori& l, const std::function<int(std::string_view)>& posizionePorta,
                                 int scheda, const TotaliProfili& totali);

// The job's fifteen device extras (values joined by ",").
struct ExtraLavoro {
    std::string Inclin, Volt, Press, Pross, Ultras, InclMtr, Litri, Livello, Sezione, Temps, Gasolio, Cont, Kili,
        Balle, Piante;
};
ExtraLavoro ExtraDaValori(const ValoriScheda& v);

struct LavoroTelemetria {
    bool Aperto = false;
    std::string Nome, TipoLav, TipoMat;
    double Area = 0, AreaFatta = 0, Perimetro = 0, DistFatta = 0, Larghezza = 0;
};
struct TempiTelemetria {
    std::int64_t SecLavoro = 0, SecAnno = 0, SecMese = 0, SecGiorno = 0, SecGenerale = 0;
};
struct SchermoTelemetria {
    std::vector<std::uint8_t> Pixel; // B, G, R, A
    int Larghezza = 0, Altezza = 0;
};

class TInfoSuServer {
public:
    // What the telemetry reads of the program. Every source may be empty.
    struct Fonti {
        std::function<bool()> Industria40Attivo;
        std::function<SchermoTelemetria()> Schermo;
        std::function<std::optional<std::pair<double, double>>()> LatLonGradi;
        std::function<std::string()> IdTerminale;
        std::function<std::string()> NomeMacchina;
        std::function<std::string()> Attrezzo;
        std::function<std::string()> IpLocale;
        std::function<std::array<std::string, 2>()> IpBox;
        std::function<LavoroTelemetria()> Lavoro;
        std::function<TempiTelemetria()> Tempi;
        std::function<std::shared_ptr<const ListeSensori>()> Sensori;
        std::function<int(std::string_view)> PosizionePorta;
        std::function<TotaliProfili()> Totali;
        // Stores the extras into the open job's [EXTRA] fields.
        std::function<void(const ExtraLavoro&)> ScriviExtra;
        // Local time; the system clock when empty.
        std::function<std::tm()> OraLocale;
        // Set at exit: transfers end.
        const std::atomic<bool>* Arresto = nullptr;
        std::chrono::milliseconds PrimaAttesa{1000};
    };

    TInfoSuServer(std::filesystem::path dirClient, Fonti f, ImpostazioniInfoSuServer imp);
    ~TInfoSuServer();
    TInfoSuServer(const TInfoSuServer&) = delete;
    TInfoSuServer& operator=(const TInfoSuServer&) = delete;

    void Abilitazione(bool attiva);
    bool Abilitato() const { return abilitato_.load(); }
    // 0 nothing sent (no account data), 1 every attempted file sent, -1 a
    // failure.
    int InvioRiuscito() const { return invioRiuscito_.load(); }
    bool FaseInvio() const { return faseInvio_.load(); }

    ImpostazioniInfoSuServer Impostazioni() const;
    void ImpostaImpostazioni(ImpostazioniInfoSuServer imp);

    // One tick as the worker runs it: files written, then the upload (and
    // the history copy when due). False when no Industry 4.0 thread runs
    // (nothing happens).
    bool Passo();

    // The worker: the first tick after PrimaAttesa, then every TimeOut ms
    // while switched on.
    void Avvia();
    void SegnalaArresto();
    bool AttendiArresto(std::chrono::steady_clock::time_point scadenza);

    // The files of a tick.
    static constexpr std::array<std::string_view, 7> kFile{"image.jpg",      "position.json",  "info.json",
                                                          "funzioneC.json", "funzioneD.json", "extra.json",
                                                          "extra2.json"};
    static constexpr std::array<int, 7> kBlocco{1, 1, 1, 2, 2, 3, 3};
    static std::string NomeBlocco(int k) { return "Blocco " + std::to_string(k); }

private:
    bool scriviFile(const ImpostazioniInfoSuServer& imp);
    void inviaSuServer(const ImpostazioniInfoSuServer& imp, platform::FtpClient& ftp, bool& connesso);
    void inviaLogSuServer(const ImpostazioniInfoSuServer& imp, platform::FtpClient& ftp, bool& connesso);
    bool inviaCartella(platform::FtpClient& ftp, const std::filesystem::path& locale, const std::string& remota);
    std::tm ora() const;
    void ciclo(std::stop_token stop);

    std::filesystem::path dir_;
    Fonti f_;
    mutable std::mutex m_;
    ImpostazioniInfoSuServer imp_;
    std::atomic<bool> abilitato_{false};
    std::atomic<int> invioRiuscito_{0};
    std::atomic<bool> faseInvio_{false};
    // The history copy's info.json: no password.
    std::string infoStorico_;
    std::int64_t timeLst_ = 0; // ms of the day of the last history copy
    std::mutex mAttesa_;
    std::condition_variable_any cv_;
    std::jthread worker_;
};

// The telemetry's settings window, without its widgets: the user's name,
// the user code (five fixed characters and one the operator types), the
// password (shown only with ChangePassword; typing takes at most six
// characters, a longer stored value stays whole unless the operator edits
// it), the terminal identifier and the send period with its arrows.
class TFinInfoSuServerFinestra {
public:
    TFinInfoSuServerFinestra(ImpostazioniInfoSuServer imp, std::string idTerminale);

    std::string EdNome;
    std::string EdUtente1; // read-only: the code's first five characters
    std::string EdUtente2; // its sixth
    std::string EdPassword;
    bool PasswordVisibile = false;
    std::string Id;
    int ValTimeOut = 1000;

    static constexpr int kMaxPasswordDigitata = 6;
    // One step of the period's arrows (+-1000, +-100, +-10): above 4999
    // becomes 5000, 10 or less becomes 10.
    void Freccia(int passo);
    // A typed password: taken when it has at most six characters or is a
    // shortening of the one shown; false when refused.
    bool DigitaPassword(const std::string& nuova);
    bool DigitaUtente2(const std::string& nuovo);
    // Img_Save: the settings with the window's values.
    ImpostazioniInfoSuServer Salva() const;

private:
    ImpostazioniInfoSuServer imp_;
};

// Log/ or Log_Buffer/: the oldest files go until the tree holds at most
// `quota` bytes; emptied folders are removed.
void LimitaStorico(const std::filesystem::path& radice, std::uint64_t quota);

} // namespace velkor

/*
 * Turns readings pulled from callbacks into small JSON files and a JPEG, and uploads them over FTP
 * from one worker thread. A tick goes through Passo: scriviFile fills the block folders,
 * inviaLogSuServer copies them into the history when the period has passed, and inviaSuServer
 * uploads and deletes them, so the history copy has to come before the live send. One FTP client
 * and its connected flag serve both sends of a tick. Settings are guarded by m_, while the on/off
 * switch and the send state are atomics. The file also loads and stores the settings, formats the
 * JSON values, trims the history by size and holds the logic of the settings window.
 */
#include "devices/info_su_server.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <map>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/credenziali.h"
#include "core/funzioni_varie.h"
#include "core/ini_file.h"
#include "core/log_errori.h"
#include "devices/industria40.h"
#include "platform/file_system.h"
#include "platform/jpeg_encoder.h"

namespace velkor {
namespace fs = std::filesystem;

namespace {

constexpr double kPiTelemetria = 3.14159265358979323846;

// Keeps empty pieces, which the callers turn into null: "a,,b" gives "a", "", "b", and an empty
// text gives one empty piece, so the result has at least one element.
std::vector<std::string> pezziVirgola(std::string_view t)
{
    std::vector<std::string> out;
    std::size_t a = 0;
    while (true) {
        const std::size_t b = t.find(',', a);
        out.emplace_back(t.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a));
        if (b == std::string_view::npos)
            break;
        a = b + 1;
    }
    return out;
}

std::string stringaJson(const std::string& s)
{
    // dump adds the quotes and escapes. The replace handler matters for text from outside: with
    // the default handler, invalid UTF-8 would throw here and end the tick.
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool numeroJson(const std::string& s)
{
    if (s.empty())
        return false;
    // With exceptions off, a text that is not JSON comes back as a discarded value. "1.5" passes,
    // while "007" is refused for its leading zeros and so ends up quoted in ValoreLista.
    const nlohmann::json j = nlohmann::json::parse(s, nullptr, false);
    return !j.is_discarded() && j.is_number();
}

std::string unisci(const std::vector<std::string>& v)
{
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i)
        out += (i ? "," : "") + v[i];
    return out;
}

int limita(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace

// --- Settings

ImpostazioniInfoSuServer LeggiImpostazioniInfoSuServer(const IniFile& ini, const ArchivioCredenziali& cred,
                                                       std::string_view idTerminale)
{
    const std::string_view s = kSezioneInfoSuServer;
    ImpostazioniInfoSuServer imp;
    imp.Utente = ini.readString(s, "Utente", "");
    // Written plain (the scrambled form does not survive a settings file in
    // a code page); a scrambled value of an older file is still read.
    imp.CodUtente = ini.readString(s, "CodUtente", "");
    // A byte of 0x80 or above is taken as the sign of the scrambled form. An empty result from
    // Crypta leaves the value as it was read.
    if (std::any_of(imp.CodUtente.begin(), imp.CodUtente.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        if (std::string chiaro = Crypta(imp.CodUtente, 0); !chiaro.empty())
            imp.CodUtente = std::move(chiaro);
    // The terminal identifier stands in only when the store returns no value.
    imp.Password = cred.Leggi(kAmbitoCredenzialiInfoSuServer, kNomeCredenzialePassword)
                       .value_or(std::string(idTerminale));
    // The same 10 to 5000 range holds in ImpostaImpostazioni and in the window's arrows, so the
    // worker's wait stays inside it whichever way the value arrives.
    imp.TimeOut = limita(ini.readInt(s, "TimeOut", 1000), 10, 5000);
    imp.TimeLog = ini.readInt(s, "TimeLog", 5);
    imp.Abilitato = ini.readBool(s, "Abilitato", false);
    imp.ChangePassword = ini.readBool(s, "ChangePassword", false);
    platform::FtpAccount& a = imp.Account;
    a.host = ini.readString(s, "Host", "");
    a.port = ini.readInt(s, "Porta", 21);
    a.user = ini.readString(s, "UtenteFtp", "");
    a.password = cred.Leggi(kAmbitoCredenzialiInfoSuServer, kNomeCredenzialePasswordFtp).value_or("");
    a.tls = ini.readBool(s, "RichiediTLS", false) ? platform::FtpTls::Required : platform::FtpTls::WhenOffered;
    a.caFile = ini.readString(s, "FileCA", "");
    a.connectTimeout = std::chrono::milliseconds(10000);
    a.stallTimeout = std::chrono::milliseconds(20000);
    imp.Cartella = ini.readString(s, "Cartella", "/");
    // Remote paths are built by plain concatenation, so the trailing slash has to be there:
    // "/site" becomes "/site/", and the upload folder then starts with "/site/users/".
    if (imp.Cartella.empty() || imp.Cartella.back() != '/')
        imp.Cartella += '/';
    const int quotaMB = ini.readInt(s, "QuotaStoricoMB", 256);
    // Megabytes to bytes, with zero or a negative value falling back to 256. The cast comes before
    // the shift, so 4096 gives 4294967296 instead of overflowing an int.
    imp.QuotaStorico = static_cast<std::uint64_t>(quotaMB > 0 ? quotaMB : 256) << 20;
    return imp;
}

bool MigraPasswordInfoSuServer(const fs::path& fileIni, ArchivioCredenziali& cred)
{
    bool ok = true;
    // Each name serves both as key in the settings file and as name in the store. An entry that is
    // already blank is skipped, so running this again does not overwrite a stored secret with an
    // empty one.
    IniFile::update(fileIni, [&](IniFile& ini) {
        for (const std::string_view nome : {kNomeCredenzialePassword, kNomeCredenzialePasswordFtp}) {
            const std::string vecchia = ini.readString(kSezioneInfoSuServer, nome, "");
            if (vecchia.empty())
                continue;
            // The store is written first and the key is blanked only after that succeeds, so the
            // secret is not lost if the store fails. A failure on one name does not stop the other
            // from moving.
            if (!cred.Scrivi(kAmbitoCredenzialiInfoSuServer, nome, vecchia)) {
                ok = false;
                continue;
            }
            ini.writeString(kSezioneInfoSuServer, nome, "");
        }
    });
    if (!ok)
        VKSalvaLOGErrori("The telemetry password could not be moved into the credentials file");
    return ok;
}

bool ScriviImpostazioniInfoSuServer(const fs::path& fileIni, ArchivioCredenziali& cred,
                                    const ImpostazioniInfoSuServer& imp)
{
    // The result is kept and joined in at the end, so the settings file is still updated when the
    // store refuses the password. The server account, the site folder and the history quota are
    // not written here; they are only read from the file.
    const bool segreto = cred.Scrivi(kAmbitoCredenzialiInfoSuServer, kNomeCredenzialePassword, imp.Password);
    return IniFile::update(fileIni, [&](IniFile& ini) {
               const std::string_view s = kSezioneInfoSuServer;
               ini.writeString(s, "Utente", imp.Utente);
               ini.writeString(s, "CodUtente", imp.CodUtente);
               ini.writeInt(s, "TimeOut", imp.TimeOut);
               ini.writeInt(s, "TimeLog", imp.TimeLog);
               ini.writeBool(s, "Abilitato", imp.Abilitato);
               ini.writeBool(s, "ChangePassword", imp.ChangePassword);
           }) &&
           segreto;
}

bool InfoSuServerAbilitato(const IniFile& ini)
{
    return ini.readBool(kSezioneInfoSuServer, "Abilitato", false);
}

// --- The JSON dialect

std::string TestoJson(const std::vector<std::pair<std::string, std::string>>& voci)
{
    std::string out = "{\r\n";
    for (std::size_t i = 0; i < voci.size(); ++i) {
        // The key is escaped here but the value goes in as it stands, so callers must pass
        // finished JSON, from Numero, ValoreTesto or ValoreLista for example. The last entry gets
        // no comma, which strict JSON parsers would reject.
        out += "    " + stringaJson(voci[i].first) + " : " + voci[i].second;
        out += i + 1 < voci.size() ? ",\r\n" : "\r\n";
    }
    out += "}\r\n";
    return out;
}

// The nulls end up inside one quoted string: "a,,b" becomes "a,null,b" and an empty text becomes
// "null" in quotes, not a bare JSON null.
std::string ValoreTesto(std::string_view testo)
{
    std::vector<std::string> p = pezziVirgola(testo);
    for (std::string& s : p)
        if (s.empty())
            s = "null";
    return stringaJson(unisci(p));
}

// Each element may itself hold several pieces, and all of them land in one flat array: the single
// element "12,,x" gives [12,null,"x"]. No elements at all gives [].
std::string ValoreLista(const std::vector<std::string>& valori)
{
    std::vector<std::string> p;
    for (const std::string& v : valori)
        for (std::string& s : pezziVirgola(v))
            p.push_back(s.empty() ? "null" : numeroJson(s) ? s : stringaJson(s));
    return "[" + unisci(p) + "]";
}

std::string Numero(double v, int decimali)
{
    // JSON has no NaN or infinity, so both are written as zero.
    if (!std::isfinite(v))
        v = 0.0;
    // to_chars rounds exact ties to the even digit, so 2.5 would print as 2; rounding first gives
    // 3.
    if (decimali <= 0)
        v = std::round(v); // halves away from zero
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimali);
    // A value too long for the buffer, such as 1e70, makes to_chars fail; the text is then empty
    // and becomes "0" below.
    std::string out(buf, r.ec == std::errc() ? r.ptr : buf);
    if (out.empty())
        out = "0";
    // "-0" and "-0.00" read as 0.
    if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1);
    return out;
}

// The digits after the point are minutes, not a fraction of an hour: 5400 seconds give "1.30".
// Leftover seconds are dropped, so 3599 gives "0.59", and negative input counts as zero.
std::string OreMinuti(std::int64_t secondi)
{
    if (secondi < 0)
        secondi = 0;
    const std::int64_t ore = secondi / 3600;
    const std::int64_t minuti = (secondi % 3600) / 60;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(ore), static_cast<long long>(minuti));
    return buf;
}

// Picks the sensors whose port maps to the given board and formats them key by key. The order of
// the metti calls is the order of the keys in the JSON file, so moving a call changes the output.
ValoriScheda ValoriSensoriScheda(const ListeSensori& l, const std::function<int(std::string_view)>& posizionePorta,
                                 int scheda, const TotaliProfili& totali)
{
    // Without a port lookup no sensor belongs to a board, and only the totals can still appear.
    auto sua = [&](const SensoreIndustria40& s) { return posizionePorta && posizionePorta(s.Porta) == scheda; };
    auto lista = [&](const std::vector<SensoreIndustria40>& v, const std::function<std::string(const SensoreIndustria40&)>& f) {
        std::vector<std::string> out;
        // Element 0 of each list is not read; sensors count from index 1. Unlike the single
        // sensors (the two inclinations and the flow meter), list entries are not tested for
        // Attivo.
        for (std::size_t i = 1; i < v.size(); ++i)
            if (sua(v[i]))
                out.push_back(f(v[i]));
        return out;
    };
    // Takes a pointer to a member and returns a reader for it, for the sensors whose value is
    // passed on without number formatting.
    auto testo = [](auto campo) {
        return [campo](const SensoreIndustria40& s) { return s.*campo; };
    };
    ValoriScheda out;
    auto metti = [&](const char* chiave, std::vector<std::string> v) {
        if (!v.empty())
            out.emplace_back(chiave, std::move(v));
    };
    std::vector<std::string> incl;
    for (const SensoreIndustria40* s : {&l.InclinazioneDX, &l.InclinazioneDY})
        if (s->Attivo && sua(*s))
            incl.push_back(Numero(s->Gradi, 0));
    metti("inclin", std::move(incl));
    metti("volt", lista(l.Voltaggio, [](const SensoreIndustria40& s) { return Numero(s.Volt, 2); }));
    metti("press", lista(l.Pressostato, testo(&SensoreIndustria40::ValPress)));
    metti("pross", lista(l.Prossimetro, testo(&SensoreIndustria40::Valore)));
    metti("ultras", lista(l.Ultrasuoni, testo(&SensoreIndustria40::Valore)));
    metti("inclmtr", lista(l.Inclinometro, testo(&SensoreIndustria40::Valore)));
    if (l.Flussometro.Attivo && sua(l.Flussometro))
        metti("litri", {Numero(l.Flussometro.Litri, 0)});
    metti("livello", lista(l.Livello, testo(&SensoreIndustria40::Valore)));
    metti("sezione", lista(l.Sezione, [](const SensoreIndustria40& s) { return Numero(s.Volt, 2); }));
    metti("temps", lista(l.Temperatura, [](const SensoreIndustria40& s) { return Numero(s.Gradi, 1); }));
    metti("gasolio", lista(l.Gasolio, testo(&SensoreIndustria40::Valore)));
    metti("cont", lista(l.Contatore, testo(&SensoreIndustria40::ValCont)));
    if (scheda == 1) {
        // The test is on the optional and not on the number, so a total of zero is sent and a
        // missing one is left out.
        if (totali.Kili)
            metti("kili", {Numero(*totali.Kili, 2)});
        if (totali.Balle)
            metti("balle", {std::to_string(*totali.Balle)});
        if (totali.Piante)
            metti("piante", {std::to_string(*totali.Piante)});
    }
    return out;
}

// The map points into the local result, so each list is joined straight into its field. Keys
// outside the map are ignored, and a field whose key is absent stays empty.
ExtraLavoro ExtraDaValori(const ValoriScheda& v)
{
    ExtraLavoro e;
    const std::map<std::string_view, std::string*> campi{
        {"inclin", &e.Inclin},   {"volt", &e.Volt},       {"press", &e.Press},     {"pross", &e.Pross},
        {"ultras", &e.Ultras},   {"inclmtr", &e.InclMtr}, {"litri", &e.Litri},     {"livello", &e.Livello},
        {"sezione", &e.Sezione}, {"temps", &e.Temps},     {"gasolio", &e.Gasolio}, {"cont", &e.Cont},
        {"kili", &e.Kili},       {"balle", &e.Balle},     {"piante", &e.Piante}};
    for (const auto& [chiave, valori] : v)
        if (const auto it = campi.find(chiave); it != campi.end())
            *it->second = unisci(valori);
    return e;
}

// --- The settings window

namespace {

// The characters (UTF-8 code points) of a text.
std::vector<std::string> caratteri(const std::string& s)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        // The lead byte gives the length of the sequence, so a two-byte accented letter counts as
        // one character. A stray continuation byte counts as one by itself, and substr shortens a
        // sequence cut off at the end of the text.
        std::size_t n = 1;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace

TFinInfoSuServerFinestra::TFinInfoSuServerFinestra(ImpostazioniInfoSuServer imp, std::string idTerminale)
    : Id(std::move(idTerminale)), imp_(std::move(imp))
{
    EdNome = imp_.Utente;
    // Split by characters and not by bytes, so a multi-byte letter is not cut in two. "ABCDEF"
    // gives "ABCDE" and "F"; a code of five or fewer leaves EdUtente2 empty.
    const std::vector<std::string> cod = caratteri(imp_.CodUtente);
    for (std::size_t i = 0; i < cod.size() && i < 5; ++i)
        EdUtente1 += cod[i];
    if (cod.size() > 5)
        EdUtente2 = cod[5];
    PasswordVisibile = imp_.ChangePassword;
    EdPassword = imp_.Password;
    ValTimeOut = imp_.TimeOut;
}

// The step is added first and the limits applied after: 1000 with a step of -1000 gives 0 and
// becomes 10, and the next step of +1000 gives 1010.
void TFinInfoSuServerFinestra::Freccia(int passo)
{
    ValTimeOut += passo;
    if (ValTimeOut > 4999)
        ValTimeOut = 5000;
    if (ValTimeOut <= 10)
        ValTimeOut = 10;
}

bool TFinInfoSuServerFinestra::DigitaPassword(const std::string& nuova)
{
    const std::size_t n = caratteri(nuova).size();
    // Only the number of characters is compared, not the text. With nine characters shown, a text
    // of eight is accepted and another of nine is refused; from six down any text is accepted.
    if (n > static_cast<std::size_t>(kMaxPasswordDigitata) && n >= caratteri(EdPassword).size())
        return false;
    EdPassword = nuova;
    return true;
}

bool TFinInfoSuServerFinestra::DigitaUtente2(const std::string& nuovo)
{
    // An empty text is accepted and leaves the saved code with just the part in EdUtente1.
    if (caratteri(nuovo).size() > 1)
        return false;
    EdUtente2 = nuovo;
    return true;
}

ImpostazioniInfoSuServer TFinInfoSuServerFinestra::Salva() const
{
    // Starts from the settings given to the constructor, so fields the window does not show, such
    // as the account and TimeLog, come back unchanged. The password is taken over only when it was
    // visible.
    ImpostazioniInfoSuServer imp = imp_;
    imp.TimeOut = ValTimeOut;
    imp.Utente = EdNome;
    imp.CodUtente = EdUtente1 + EdUtente2;
    if (PasswordVisibile)
        imp.Password = EdPassword;
    return imp;
}

// --- History quota

void LimitaStorico(const fs::path& radice, std::uint64_t quota)
{
    std::error_code ec;
    if (!fs::is_directory(radice, ec))
        return;
    // Oldest first: the time-stamp folder (<job>/<yyyymmddhhnn>/...), then
    // the path.
    struct Voce {
        std::string stamp;
        fs::path p;
        std::uint64_t n;
    };
    std::vector<Voce> file;
    std::uint64_t totale = 0;
    for (fs::recursive_directory_iterator it(radice, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::uint64_t n = it->file_size(ec);
        const fs::path rel = fs::relative(it->path(), radice, ec);
        auto c = rel.begin();
        std::string stamp;
        // The second part of the relative path is the stamp folder: for "job/stamp/Blocco
        // 1/info.json" it is "stamp". A file lying directly under the root has an empty stamp,
        // sorts first and so goes first.
        if (c != rel.end() && ++c != rel.end())
            stamp = c->string();
        file.push_back({std::move(stamp), it->path(), n});
        totale += n;
    }
    if (totale <= quota)
        return;
    // The stamps are digits of fixed width, so text order is time order, across all jobs. The path
    // breaks ties and keeps the order repeatable.
    std::sort(file.begin(), file.end(),
              [](const Voce& a, const Voce& b) { return std::tie(a.stamp, a.p) < std::tie(b.stamp, b.p); });
    for (const Voce& v : file) {
        if (totale <= quota)
            break;
        // Only a file that was really removed lowers the total. If one cannot be deleted, the loop
        // makes up for it with the next oldest.
        if (fs::remove(v.p, ec))
            totale -= v.n;
        // Folders left empty go too (never the root).
        for (fs::path d = v.p.parent_path(); d != radice && d.has_relative_path(); d = d.parent_path())
            if (!fs::is_empty(d, ec) || !fs::remove(d, ec))
                break;
    }
}

// --- TInfoSuServer

TInfoSuServer::TInfoSuServer(fs::path dirClient, Fonti f, ImpostazioniInfoSuServer imp)
    : dir_(std::move(dirClient)), f_(std::move(f)), imp_(std::move(imp))
{
    abilitato_.store(imp_.Abilitato);
}

// The joinable test is needed because AttendiArresto may already have joined the worker, or Avvia
// may never have been called.
TInfoSuServer::~TInfoSuServer()
{
    SegnalaArresto();
    if (worker_.joinable())
        worker_.join();
}

void TInfoSuServer::Abilitazione(bool attiva)
{
    abilitato_.store(attiva);
    {
        std::lock_guard l(m_);
        imp_.Abilitato = attiva;
    }
    // The flag is stored before this lock is taken. The worker tests it under the same mutex, so
    // it either sees the new value or is already waiting when the notification comes; without the
    // lock the wake-up could be lost.
    std::lock_guard l(mAttesa_);
    cv_.notify_all();
}

ImpostazioniInfoSuServer TInfoSuServer::Impostazioni() const
{
    std::lock_guard l(m_);
    return imp_;
}

void TInfoSuServer::ImpostaImpostazioni(ImpostazioniInfoSuServer imp)
{
    // Replaces the settings as a whole, and a running tick keeps the snapshot it took. The
    // worker's switch abilitato_ is not changed here; Abilitazione does that.
    imp.TimeOut = limita(imp.TimeOut, 10, 5000);
    std::lock_guard l(m_);
    imp_ = std::move(imp);
}

std::tm TInfoSuServer::ora() const
{
    if (f_.OraLocale)
        return f_.OraLocale();
    const std::time_t t = std::time(nullptr);
    std::tm out{};
    // The reentrant form fills the caller's own struct, so another thread asking for the time
    // cannot overwrite it.
    localtime_r(&t, &out);
    return out;
}

// Gives up at the first file that cannot be written and leaves those already written in place.
// Passo ignores the result, so inviaSuServer still sends that partial set.
bool TInfoSuServer::scriviFile(const ImpostazioniInfoSuServer& imp)
{
    std::error_code ec;
    for (int k = 1; k <= 3; ++k)
        fs::create_directories(dir_ / NomeBlocco(k), ec);

    // The index selects both the file name and its block folder, so kFile and kBlocco must stay in
    // step. The log gets the file name and the system's error text, not the content, because
    // info.json holds the password.
    auto scrivi = [&](int i, std::string_view byte) {
        std::string errore;
        if (platform::writeFileAtomic(dir_ / NomeBlocco(kBlocco[i]) / std::string(kFile[i]), byte, &errore))
            return true;
        VKSalvaLOGErrori("Telemetry: " + std::string(kFile[i]) + " not written: " + errore);
        return false;
    };

    // image.jpg: the frame shown now (none yet: no picture this tick).
    if (f_.Schermo) {
        const SchermoTelemetria s = f_.Schermo();
        // The buffer must hold four bytes for each pixel before the encoder reads it. The sizes
        // are widened before the multiplication so that large dimensions do not overflow an int.
        if (s.Larghezza > 0 && s.Altezza > 0 &&
            s.Pixel.size() >= static_cast<std::size_t>(s.Larghezza) * static_cast<std::size_t>(s.Altezza) * 4) {
            const std::string jpeg = platform::encodeJpegBgra(s.Pixel.data(), s.Larghezza, s.Altezza, s.Larghezza * 4);
            if (jpeg.empty() || !scrivi(0, jpeg))
                return false;
        }
    }

    // position.json
    const auto pos = f_.LatLonGradi ? f_.LatLonGradi() : std::nullopt;
    const double lat = pos ? pos->first : 0.0, lon = pos ? pos->second : 0.0;
    // Degrees go out as radians: 45 becomes 0.785398163397448. Without a position both values are
    // zero.
    if (!scrivi(1, TestoJson({{"lat", Numero(lat * kPiTelemetria / 180.0, 15)},
                              {"lon", Numero(lon * kPiTelemetria / 180.0, 15)}})))
        return false;

    // info.json, and its history copy without the password.
    const std::array<std::string, 2> box =
        f_.IpBox ? f_.IpBox() : std::array<std::string, 2>{};
    auto info = [&](std::string_view password) {
        return TestoJson({{"ID", ValoreTesto(f_.IdTerminale ? f_.IdTerminale() : "")},
                          {"codUtente", ValoreTesto(imp.CodUtente)},
                          {"password", ValoreTesto(password)},
                          {"nomeMacchina", ValoreTesto(f_.NomeMacchina ? f_.NomeMacchina() : "")},
                          {"timeout", std::to_string(imp.TimeOut)},
                          {"utente", ValoreTesto(imp.Utente)},
                          {"ipLoc", ValoreTesto(f_.IpLocale ? f_.IpLocale() : "")},
                          {"ipBox", ValoreTesto(box[0])},
                          {"ipBox2", ValoreTesto(box[1])}});
    };
    // Prepared in the same tick as the file and kept in memory, so that inviaLogSuServer can write
    // this text where it would otherwise copy the info.json that holds the password.
    infoStorico_ = info("");
    if (!scrivi(2, info(imp.Password)))
        return false;

    // funzioneC.json
    const LavoroTelemetria w = f_.Lavoro ? f_.Lavoro() : LavoroTelemetria{};
    // Type and material are sent only while a job is open; otherwise the empty text becomes "null"
    // through ValoreTesto.
    if (!scrivi(3, TestoJson({{"areaTot", Numero(w.Area, 3)},
                              {"areaLav", Numero(w.AreaFatta, 3)},
                              {"areaRim", Numero(w.Area - w.AreaFatta, 3)},
                              {"perimetro", Numero(w.Perimetro, 1)},
                              {"distanza", Numero(w.DistFatta, 1)},
                              {"larghezza", Numero(w.Larghezza, 1)},
                              {"attrezzo", ValoreTesto(f_.Attrezzo ? f_.Attrezzo() : "")},
                              {"lavoro", ValoreTesto(w.Aperto ? w.TipoLav : "")},
                              {"materiale", ValoreTesto(w.Aperto ? w.TipoMat : "")}})))
        return false;

    // funzioneD.json
    const TempiTelemetria t = f_.Tempi ? f_.Tempi() : TempiTelemetria{};
    if (!scrivi(4, TestoJson({{"oreOn", OreMinuti(t.SecLavoro)},
                              {"oreAnno", OreMinuti(t.SecAnno)},
                              {"oreMese", OreMinuti(t.SecMese)},
                              {"oreGiorno", OreMinuti(t.SecGiorno)},
                              {"oreGenerale", OreMinuti(t.SecGenerale)}})))
        return false;

    // extra.json, extra2.json: a board without values writes no file.
    const std::shared_ptr<const ListeSensori> liste = f_.Sensori ? f_.Sensori() : nullptr;
    const TotaliProfili totali = f_.Totali ? f_.Totali() : TotaliProfili{};
    for (int n = 1; n <= 2; ++n) {
        ValoriScheda v;
        if (liste)
            v = ValoriSensoriScheda(*liste, f_.PosizionePorta, n, totali);
        // Done before the empty check below, so an open job also receives empty extras when board
        // 1 has no values. Board 2 is not stored in the job.
        if (n == 1 && w.Aperto && f_.ScriviExtra)
            f_.ScriviExtra(ExtraDaValori(v));
        if (v.empty())
            continue;
        std::vector<std::pair<std::string, std::string>> voci;
        for (const auto& [chiave, valori] : v)
            voci.emplace_back(chiave, ValoreLista(valori));
        // Board 1 gives index 5, extra.json, and board 2 gives index 6, extra2.json.
        if (!scrivi(4 + n, TestoJson(voci)))
            return false;
    }
    return true;
}

// Sends the current set and deletes it locally. The connected flag is passed by reference: if the
// history send already connected in this tick, that connection is used again.
void TInfoSuServer::inviaSuServer(const ImpostazioniInfoSuServer& imp, platform::FtpClient& ftp, bool& connesso)
{
    const std::string cod = platform::safeBaseName(imp.CodUtente);
    std::error_code ec;
    // Without a code, a password or a host there is nowhere to send to. The files stay on disk and
    // the next tick writes over them.
    if (cod.empty() || imp.Password.empty() || imp.Account.host.empty()) {
        invioRiuscito_.store(0);
        return;
    }
    const std::string base = imp.Cartella + "users/" + cod + "/";
    if (!connesso)
        connesso = ftp.connect();
    if (connesso)
        for (int k = 1; k <= 3; ++k)
            ftp.makeFolder(base + NomeBlocco(k) + "/"); // an existing folder is fine
    bool ok = connesso;
    // A failed connection counts as an attempt, so the state becomes -1. With a connection but no
    // file to send it stays 0.
    bool tentato = !connesso;
    for (std::size_t i = 0; i < kFile.size(); ++i) {
        const fs::path locale = dir_ / NomeBlocco(kBlocco[i]) / std::string(kFile[i]);
        if (!fs::is_regular_file(locale, ec))
            continue;
        // After the first failed upload the remaining files are not tried, which avoids waiting
        // for a timeout on each one.
        if (ok) {
            tentato = true;
            if (!ftp.upload(locale, base + NomeBlocco(kBlocco[i]) + "/" + std::string(kFile[i]))) {
                ok = false;
                VKSalvaLOGErrori("Telemetry: " + std::string(kFile[i]) + " not sent: " + ftp.lastError());
            }
        }
        // Removed even when not sent: the live set is rebuilt on the next tick, and what must
        // survive a failed connection is kept in Log_Buffer.
        fs::remove(locale, ec);
    }
    if (!connesso)
        VKSalvaLOGErrori("Telemetry: no connection to the server: " + ftp.lastError());
    invioRiuscito_.store(!tentato ? 0 : ok ? 1 : -1);
}

// Sends a folder tree depth first and deletes each file once it is uploaded, so whatever failed is
// still there for the next history send. The remote path must end with a slash, since names are
// appended to it directly.
bool TInfoSuServer::inviaCartella(platform::FtpClient& ftp, const fs::path& locale, const std::string& remota)
{
    std::error_code ec;
    ftp.makeFolder(remota); // an existing folder is fine
    bool ok = true;
    // The entries are copied out first because the loop below deletes files from the same folder.
    // Sorting sends the older stamps of a job first.
    std::vector<fs::directory_entry> voci;
    for (fs::directory_iterator it(locale, ec), end; !ec && it != end; it.increment(ec))
        voci.push_back(*it);
    std::sort(voci.begin(), voci.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
    for (const fs::directory_entry& e : voci) {
        const std::string nome = e.path().filename().string();
        if (!platform::ftpPathAcceptable(nome))
            continue;
        if (e.is_directory(ec)) {
            // The recursive call stands before "&& ok" on purpose: the other way round, one
            // earlier failure would skip all the folders that follow.
            ok = inviaCartella(ftp, e.path(), remota + nome + "/") && ok;
        } else if (e.is_regular_file(ec)) {
            if (ftp.upload(e.path(), remota + nome))
                fs::remove(e.path(), ec);
            else
                ok = false;
        }
    }
    if (fs::is_empty(locale, ec))
        fs::remove(locale, ec);
    return ok;
}

// Copies the current set into both history trees, then tries to empty Log_Buffer to the server. It
// must run before inviaSuServer, which deletes the files copied here. The local copies are made
// even when no host is set.
void TInfoSuServer::inviaLogSuServer(const ImpostazioniInfoSuServer& imp, platform::FtpClient& ftp, bool& connesso)
{
    const LavoroTelemetria w = f_.Lavoro ? f_.Lavoro() : LavoroTelemetria{};
    const std::string cod = platform::safeBaseName(imp.CodUtente);
    if (!w.Aperto || cod.empty() || imp.Password.empty())
        return;
    const std::string lavoro = platform::safeBaseName(w.Nome);
    if (lavoro.empty()) {
        VKSalvaLOGErrori("Telemetry: the job's name cannot name a history folder");
        return;
    }
    const std::tm t = ora();
    char stamp[32];
    // tm counts years from 1900 and months from 0, so tm_mon 2 is written as 03. The resolution is
    // one minute: a second copy in the same minute lands in the same folder and overwrites the
    // first.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min);
    std::error_code ec;
    for (const char* radice : {"Log", "Log_Buffer"}) {
        const fs::path dest = dir_ / radice / lavoro / stamp;
        for (std::size_t i = 0; i < kFile.size(); ++i) {
            const fs::path da = dir_ / NomeBlocco(kBlocco[i]) / std::string(kFile[i]);
            if (!fs::is_regular_file(da, ec))
                continue;
            const fs::path a = dest / NomeBlocco(kBlocco[i]) / std::string(kFile[i]);
            fs::create_directories(a.parent_path(), ec);
            if (kFile[i] == "info.json")
                platform::writeFileAtomic(a, infoStorico_);
            else
                fs::copy_file(da, a, fs::copy_options::overwrite_existing, ec);
        }
        // Trimmed right after the copy and before the send, so Log_Buffer stays within its limit
        // even when the server cannot be reached for a long time.
        LimitaStorico(dir_ / radice, imp.QuotaStorico);
    }
    if (imp.Account.host.empty())
        return;
    if (!connesso)
        connesso = ftp.connect();
    if (!connesso)
        return;
    // Sends everything still waiting in the buffer, including sets left by earlier failed sends
    // and by other jobs.
    if (fs::is_directory(dir_ / "Log_Buffer", ec))
        inviaCartella(ftp, dir_ / "Log_Buffer", imp.Cartella + "users/" + cod + "/Log/");
}

// Changes infoStorico_ and timeLst_ without a lock, so it must not be called from another thread
// while the worker runs.
bool TInfoSuServer::Passo()
{
    if (!f_.Industria40Attivo || !f_.Industria40Attivo())
        return false;
    const ImpostazioniInfoSuServer imp = Impostazioni();
    // Covers the writing of the files as well as the uploads. AttendiArresto polls this flag to
    // learn when the tick is over.
    faseInvio_.store(true);
    scriviFile(imp);

    platform::FtpAccount account = imp.Account;
    account.abort = f_.Arresto;
    platform::FtpClient ftp(std::move(account));
    bool connesso = false;
    const std::tm t = ora();
    const std::int64_t timeAct = ((t.tm_hour * 60 + t.tm_min) * 60 + t.tm_sec) * 1000ll;
    const std::int64_t periodo = std::max(imp.TimeLog, 1) * 60000ll;
    // The absolute difference handles midnight: from 23:58 (86280000) to 00:01 (60000) it is
    // 86220000, well over the 300000 of a five-minute period, so a copy is made. A plain
    // subtraction would be negative and hold copies back for most of the day.
    if (std::llabs(timeAct - timeLst_) > periodo) {
        // Set before the attempt, so a failed send or a tick without an open job waits a full
        // period before the next try.
        timeLst_ = timeAct;
        inviaLogSuServer(imp, ftp, connesso);
    }
    inviaSuServer(imp, ftp, connesso);
    ftp.disconnect();
    faseInvio_.store(false);
    return true;
}

void TInfoSuServer::ciclo(std::stop_token stop)
{
    std::chrono::milliseconds attesa = f_.PrimaAttesa;
    while (!stop.stop_requested()) {
        {
            std::unique_lock l(mAttesa_);
            // The predicate is constantly false, so neither a notification nor a spurious wake-up
            // shortens the wait. It ends on the timeout or on a stop request.
            cv_.wait_for(l, stop, attesa, [] { return false; });
        }
        if (stop.stop_requested() || (f_.Arresto && f_.Arresto->load()))
            break;
        if (!abilitato_.load()) {
            attesa = f_.PrimaAttesa;
            std::unique_lock l(mAttesa_);
            // While switched off the thread sleeps here without polling. Once switched on it goes
            // back to the top and waits PrimaAttesa again before the first tick.
            cv_.wait(l, stop, [this] { return abilitato_.load(); });
            continue;
        }
        Passo();
        // Read again after each tick, so a new period applies from the next wait. The wait starts
        // when the tick ends, so the time spent sending is added to it.
        attesa = std::chrono::milliseconds(Impostazioni().TimeOut);
    }
}

void TInfoSuServer::Avvia()
{
    // A second call while the worker exists does nothing. Assigning a new thread over a running
    // one would stop it and block until it had finished.
    if (!worker_.joinable())
        worker_ = std::jthread([this](std::stop_token s) { ciclo(s); });
}

// Wakes a waiting worker but does not interrupt a transfer under way; that depends on the Arresto
// flag, which Passo hands to the FTP client as its abort flag.
void TInfoSuServer::SegnalaArresto()
{
    if (worker_.joinable())
        worker_.request_stop();
    std::lock_guard l(mAttesa_);
    cv_.notify_all();
}

// Call SegnalaArresto first: the join at the end waits for the loop to finish, and without a stop
// request the loop would go on. On false the thread is still running and has not been joined, so
// the call can be repeated.
bool TInfoSuServer::AttendiArresto(std::chrono::steady_clock::time_point scadenza)
{
    if (!worker_.joinable())
        return true;
    while (faseInvio_.load()) {
        if (std::chrono::steady_clock::now() >= scadenza)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker_.join();
    return true;
}

} // namespace velkor

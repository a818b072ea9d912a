/*
 * Reads the settings file into one ImpostazioniOndaset, and checks typed unlock codes against the
 * hash it yields. Paths come from the environment with fallbacks under the home folder, and each
 * value is trimmed before use. A setting that is empty or refused leaves its default in force, so
 * a bad file never stops the caller. The hash read here is handed to CodiceSblocco, which turns an
 * empty one into the hash of the built-in code and lets the shared gate decide.
 */
#include "radioutil/impostazioni_ondaset.h"

#include <cctype>
#include <cstdlib>

#include "core/ini_file.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSezione = "Ondaset";
constexpr std::string_view kChiaveCodice = "CodiceSblocco";

// Only an absolute value of the variable counts. With XDG_CONFIG_HOME set to "cfg" and HOME to
// "/home/op", the result is "/home/op/.config". `sottoHome` must be relative, since joining an
// absolute path would replace the home folder.
fs::path cartellaXdg(const char* variabile, const char* sottoHome)
{
    const char* v = std::getenv(variabile);
    if (v && *v == '/')
        return fs::path(v);
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / sottoHome;
}

// The result is a view into the caller's text and must not outlive it, which is why callers copy
// it into a std::string or a path.
std::string_view rifila(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Compares without regard to case. The casts matter: std::toupper is undefined for a negative
// char.
bool uguali(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

fs::path FileImpostazioniOndaset() { return cartellaXdg("XDG_CONFIG_HOME", ".config") / "Velkor" / "Ondaset.ini"; }

fs::path CartellaDatiOndaset()
{
    return cartellaXdg("XDG_DATA_HOME", ".local/share") / "Velkor" / "radiosettingsutility";
}

ImpostazioniOndaset LeggiImpostazioniOndaset(const fs::path& fileIni, const LogErroriOndaset& logErrori)
{
    ImpostazioniOndaset s;
    IniFile ini;
    std::string errore;
    if (!ini.load(fileIni, &errore) && logErrori)
        logErrori("The settings file " + fileIni.string() + " cannot be read: " + errore);

    const std::string record(rifila(ini.readString(kSezione, "FileRecord", "")));
    s.FileRecord = record.empty() ? CartellaDatiOndaset() / "radio.txt" : fs::path(record);

    const std::string codice(rifila(ini.readString(kSezione, kChiaveCodice, "")));
    if (IsHashSegreto(codice))
        s.HashCodiceSblocco = codice;
    else if (!codice.empty() && logErrori)
        logErrori("The setting " + std::string(kChiaveCodice) +
                  " is not a hash of the unlock code: the built-in code applies");

    constexpr std::string_view kPorte = "SerialPorts";
    for (const auto& chiave : ini.keys(kPorte)) {
        const std::string valore = ini.readString(kPorte, chiave, "");
        if (uguali(chiave, "LinkFolders")) {
            // Splits at semicolons: "/a; /b;" gives "/a" and "/b", as each piece is trimmed and
            // empty ones are dropped. Without a semicolon left, p is npos, so substr takes the
            // whole rest and the loop ends.
            std::string_view resto = valore;
            while (!resto.empty()) {
                const std::size_t p = resto.find(';');
                const std::string_view cartella = rifila(resto.substr(0, p));
                if (!cartella.empty())
                    s.Porte.linkFolders.emplace_back(std::string(cartella));
                resto = p == std::string_view::npos ? std::string_view() : resto.substr(p + 1);
            }
            // LinkFolders shares its section with the port names; without this it would also be
            // stored as an alias.
            continue;
        }
        // The key is normalized, so two spellings of one port share an entry and the later one
        // wins.
        if (!rifila(valore).empty())
            s.Porte.aliases[platform::normalizePortName(chiave)] = std::string(rifila(valore));
    }
    return s;
}

// The gate is held by reference and must outlive this object.
CodiceSblocco::CodiceSblocco(std::string hashMemorizzato, BackoffGate& gate)
    : hash_(std::move(hashMemorizzato)), gate_(gate)
{
}

EsitoVerifica CodiceSblocco::Verifica(std::string_view digitato)
{
    // The computed hash stays in hash_, so later checks do not hash the built-in code again.
    if (hash_.empty())
        hash_ = HashSegreto(kCodiceSbloccoPredefinito);
    return gate_.Verifica(digitato, hash_);
}

BackoffGate& GateCodiceSblocco()
{
    // Allocated once and never deleted, so references to it stay valid even while statics are
    // destroyed at exit.
    static BackoffGate* gate = new BackoffGate;
    return *gate;
}

} // namespace velkor

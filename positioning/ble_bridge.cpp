#include "positioning/ble_bridge.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <utility>

#include <pthread.h>

#include "core/ini_file.h"
#include "core/log_errori.h"
#include "core/traduzioni.h"
#include "platform/file_system.h"

namespace velkor {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr std::string_view kSezione = "BluetoothBLE";
constexpr std::string_view kChiaveDispositivo = "Dispositivo";

// The receiver's serial service: what the bridge writes to and reads from.
constexpr const char* kCaratteristicaScrittura = "0000fff2-0000-1000-8000-00805f9b34fb";
constexpr const char* kCaratteristicaLettura = "0000fff1-0000-1000-8000-00805f9b34fb";

char maiuscola(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool contieneSenzaCaso(std::string_view testo, std::string_view cosa)
{
    if (cosa.empty())
        return true;
    return std::search(testo.begin(), testo.end(), cosa.begin(), cosa.end(), [](char a, char b) {
               return maiuscola(a) == maiuscola(b);
           }) != testo.end();
}

bool ugualeSenzaCaso(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && contieneSenzaCaso(a, b);
}

std::optional<int> intero(std::string_view s)
{
    int v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

int assoluto(std::int64_t v)
{
    return static_cast<int>(std::min<std::int64_t>(v < 0 ? -v : v, INT_MAX));
}

// "MsgBthConnessioneDispositivo%s" with the device name in place of %s.
std::string testoCon(std::string_view codice, std::string_view valore)
{
    std::string t = Trad_Fai(codice);
    if (const auto p = t.find("%s"); p != std::string::npos)
        t.replace(p, 2, valore);
    return t;
}

// The MAC address of a scan line. The compiled pattern is shared; every
// match has its own match data, so threads may use it together.
class RegexMac {
public:
    RegexMac()
    {
        static constexpr char kPattern[] = "(?i)\\b([0-9A-F]{2}(:[0-9A-F]{2}){5})\\b";
        int errore = 0;
        PCRE2_SIZE posizione = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED, 0, &errore,
                              &posizione, nullptr);
    }
    ~RegexMac() { pcre2_code_free(code_); }
    RegexMac(const RegexMac&) = delete;
    RegexMac& operator=(const RegexMac&) = delete;

    std::optional<std::string> primo(std::string_view testo) const
    {
        if (code_ == nullptr)
            return std::nullopt;
        pcre2_match_data* md = pcre2_match_data_create_from_pattern(code_, nullptr);
        if (md == nullptr)
            return std::nullopt;
        std::optional<std::string> out;
        const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(testo.data()), testo.size(), 0, 0, md,
                                   nullptr);
        if (rc > 1) {
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
            out = std::string(testo.substr(ov[2], ov[3] - ov[2]));
        }
        pcre2_match_data_free(md);
        return out;
    }

private:
    pcre2_code* code_ = nullptr;
};

const RegexMac& regexMac()
{
    static const RegexMac r;
    return r;
}

// A link at the bridge's port path that leads nowhere (its bridge is gone):
// removed, so a new bridge can put its own there. A live link is left alone.
void rimuoviLinkMorto(const fs::path& link)
{
    std::error_code ec;
    if (!link.empty() && fs::is_symlink(link, ec) && !fs::exists(link, ec))
        fs::remove(link, ec);
}

} // namespace

ImpostazioniBle LeggiImpostazioniBle(const IniFile& ini)
{
    ImpostazioniBle imp;
    imp.SecondiPerConn = ini.readInt(kSezione, "SecondiPerConn", imp.SecondiPerConn);
    imp.ChiudiPython = assoluto(ini.readInt(kSezione, "ChiudiPython", imp.ChiudiPython));
    imp.NotaCom = ini.readString(kSezione, "NotaCom", imp.NotaCom);
    imp.NotaBle = ini.readString(kSezione, "NotaBle", imp.NotaBle);
    imp.FileStatusBle = ini.readString(kSezione, "FileStatusBle", imp.FileStatusBle);
    imp.FileScanBle = ini.readString(kSezione, "FileScanBle", imp.FileScanBle);
    imp.Interprete = ini.readString(kSezione, "Interprete", imp.Interprete);
    imp.CartellaBle = ini.readString(kSezione, "CartellaBle", imp.CartellaBle);

    for (const std::string& chiave : ini.keys(kSezione)) {
        std::vector<std::string_view> campi;
        std::string_view resto = chiave;
        for (;;) {
            const auto p = resto.find('_');
            campi.push_back(resto.substr(0, p));
            if (p == std::string_view::npos)
                break;
            resto.remove_prefix(p + 1);
        }
        if (campi.size() < 3 || !ugualeSenzaCaso(campi[0], kChiaveDispositivo))
            continue;
        const auto k = intero(campi[1]);
        const auto c = intero(campi[2]);
        if (!k || !c || *c < 1 || *c > 3)
            continue;
        auto& lista = imp.ListaDispositiviBle[static_cast<std::size_t>(*c - 1)];
        if (*k == 1)
            lista.clear();
        if (*k >= 1 && static_cast<std::size_t>(*k) == lista.size() + 1)
            lista.push_back(ini.readString(kSezione, chiave, ""));
    }
    return imp;
}

void ScriviImpostazioniBle(const ImpostazioniBle& imp, IniFile& ini)
{
    ini.writeInt(kSezione, "SecondiPerConn", imp.SecondiPerConn);
    ini.writeInt(kSezione, "ChiudiPython", assoluto(imp.ChiudiPython));
    ini.writeString(kSezione, "NotaCom", imp.NotaCom);
    ini.writeString(kSezione, "NotaBle", imp.NotaBle);
    ini.writeString(kSezione, "FileStatusBle", imp.FileStatusBle);
    ini.writeString(kSezione, "FileScanBle", imp.FileScanBle);
    ini.writeString(kSezione, "Interprete", imp.Interprete);
    ini.writeString(kSezione, "CartellaBle", imp.CartellaBle);
    // The lists are written whole: names of an older, longer list go.
    for (const std::string& chiave : ini.keys(kSezione)) {
        const std::string_view testa = std::string_view(chiave).substr(0, chiave.find('_'));
        if (ugualeSenzaCaso(testa, kChiaveDispositivo) && chiave.find('_') != std::string::npos)
            ini.deleteKey(kSezione, chiave);
    }
    for (int c = 1; c <= 3; ++c) {
        const auto& lista = imp.ListaDispositiviBle[static_cast<std::size_t>(c - 1)];
        for (std::size_t k = 0; k < lista.size(); ++k)
            ini.writeString(kSezione, "Dispositivo_" + std::to_string(k + 1) + "_" + std::to_string(c), lista[k]);
    }
}

std::string NomeStatusBle(std::string_view fileStatusBle, int canale)
{
    const auto punto = fileStatusBle.rfind('.');
    std::string_view base = fileStatusBle.substr(0, punto);
    const std::string_view estensione = punto == std::string_view::npos ? "" : fileStatusBle.substr(punto);
    base = base.substr(0, base.find('_'));
    return std::string(base) + "_" + (canale == 0 ? std::string("*") : std::to_string(canale)) +
           std::string(estensione);
}

bool NomeFileSemplice(std::string_view nome)
{
    return !nome.empty() && nome != "." && nome != ".." && nome.find_first_of(std::string_view("/\\\0", 3)) ==
                                                               std::string_view::npos;
}

int LeggiScansioneBle(std::string_view testo, const std::vector<std::string>& nomi, std::string& Nome,
                      std::string& Indir)
{
    Nome.clear();
    Indir.clear();
    while (!testo.empty()) {
        const auto fine = testo.find('\n');
        std::string_view riga = testo.substr(0, fine);
        testo.remove_prefix(fine == std::string_view::npos ? testo.size() : fine + 1);
        if (!riga.empty() && riga.back() == '\r')
            riga.remove_suffix(1);
        if (contieneSenzaCaso(riga, "ERROR"))
            return -1;
        for (const std::string& nome : nomi) {
            if (nome.empty() || !contieneSenzaCaso(riga, nome))
                continue;
            Nome = nome;
            if (auto mac = regexMac().primo(riga)) {
                Indir = std::move(*mac);
                return 1;
            }
            return 0;
        }
    }
    return 0;
}

int StatoBridgeBle(std::string_view testo)
{
    if (contieneSenzaCaso(testo, "RUNNING"))
        return 1;
    if (testo.find("ERROR") != std::string_view::npos)
        return -1;
    return 0;
}

std::optional<fs::path> PortaBridgeBle(const platform::PortResolverConfig& porte, std::string_view portaCom)
{
    const std::string nome = platform::normalizePortName(portaCom);
    if (nome.empty())
        return std::nullopt;
    std::string percorso;
    if (auto alias = platform::PortResolver(porte).alias(nome))
        percorso = platform::normalizePortName(*alias);
    else if (nome.front() == '/')
        percorso = nome;
    const fs::path p = fs::path(percorso).lexically_normal();
    if (!p.is_absolute() || !NomeFileSemplice(p.filename().string()))
        return std::nullopt;
    const fs::path cartella = p.parent_path();
    const bool inCartella = std::any_of(porte.linkFolders.begin(), porte.linkFolders.end(), [&](const fs::path& f) {
        return !f.empty() && f.lexically_normal() == cartella;
    });
    if (!inCartella)
        return std::nullopt;
    return p;
}

TBluetoothBLE::TBluetoothBLE(BluetoothBLEDeps deps) : deps_(std::move(deps))
{
    IniFile ini;
    std::string errore;
    if (!ini.load(deps_.fileImpostazioni, &errore))
        VKSalvaLOGErrori("The Bluetooth LE settings could not be read: " + errore);
    imp_ = LeggiImpostazioniBle(ini);
    chiudiPython_.store(imp_.ChiudiPython);
}

TBluetoothBLE::~TBluetoothBLE()
{
    ChiusuraPython();
    if (deps_.fileImpostazioni.empty())
        return;
    ImpostazioniBle imp = imp_;
    imp.ChiudiPython = chiudiPython_.load();
    std::string errore;
    if (!IniFile::update(deps_.fileImpostazioni, [&imp](IniFile& ini) { ScriviImpostazioniBle(imp, ini); }, &errore))
        VKSalvaLOGErrori("The Bluetooth LE settings could not be written: " + errore);
}

void TBluetoothBLE::ImpostaPorte(platform::PortResolverConfig porte)
{
    std::lock_guard lock(m_);
    deps_.porte = std::move(porte);
}

std::optional<fs::path> TBluetoothBLE::TrovaBleDaCom(const std::string& PortaCom) const
{
    std::lock_guard lock(m_);
    return PortaBridgeBle(deps_.porte, PortaCom);
}

std::string TBluetoothBLE::TrovaStatusBleDaCanale(int Canale) const
{
    // A setting that is not a plain name never leaves the temporary folder:
    // the default name is used instead.
    std::string nome = NomeStatusBle(imp_.FileStatusBle, Canale);
    if (!NomeFileSemplice(imp_.FileStatusBle) || !NomeFileSemplice(nome))
        nome = NomeStatusBle(ImpostazioniBle{}.FileStatusBle, Canale);
    return nome;
}

fs::path TBluetoothBLE::fileStatus(int canale) const
{
    return deps_.DirTmp / TrovaStatusBleDaCanale(canale);
}

fs::path TBluetoothBLE::fileScan() const
{
    return deps_.DirTmp / (NomeFileSemplice(imp_.FileScanBle) ? imp_.FileScanBle : ImpostazioniBle{}.FileScanBle);
}

fs::path TBluetoothBLE::cartellaHelper() const
{
    // Python puts the starting folder first on its module path: never a
    // folder others may write to by accident, like the temporary one.
    const fs::path c = imp_.CartellaBle;
    std::error_code ec;
    if (c.is_absolute() && fs::is_directory(c, ec))
        return c;
    return "/";
}

bool TBluetoothBLE::ConnessioneDispositivo(const std::string& PortaCom, int Canale)
{
    if (Canale < 1 || Canale > 3)
        return false;
    // From now on bridges of this run may be running.
    chiudiPython_.store(-assoluto(chiudiPython_.load()));

    const auto link = TrovaBleDaCom(PortaCom);
    if (!link) {
        VKSalvaLOGErrori("Bluetooth LE receiver on " + PortaCom +
                         ": the port has no link path in a [SerialPorts] LinkFolders folder");
        if (deps_.finestre.Messaggio)
            deps_.finestre.Messaggio(Trad_Fai("MsgBthBluetoothNonConnesso"));
        return false;
    }

    std::lock_guard lock(m_);
    if (chiuso_)
        return false;
    const std::size_t i = static_cast<std::size_t>(Canale - 1);
    if (bridge_[i].processo.running() && bridge_[i].link == *link && ConnessioneBluetooth(Canale) == 1)
        return true;
    if (inCorso_[i])
        return false;
    inCorso_[i] = true;
    coda_.push_back(Richiesta{Canale, PortaCom, *link});
    if (!lavoratore_.joinable())
        lavoratore_ = std::jthread([this](std::stop_token st) {
            pthread_setname_np(pthread_self(), "BluetoothBLE");
            ciclo(st);
        });
    cv_.notify_all();
    return false;
}

void TBluetoothBLE::ciclo(std::stop_token st)
{
    for (;;) {
        Richiesta r;
        {
            std::unique_lock lock(m_);
            if (!cv_.wait(lock, st, [this] { return !coda_.empty(); }))
                return;
            r = coda_.front();
            coda_.pop_front();
        }
        bool connesso = false;
        try {
            connesso = connetti(r, st);
        } catch (const std::exception& e) {
            VKSalvaLOGErrori(std::string("Bluetooth LE connection: ") + e.what());
        }
        if (connesso && !st.stop_requested() && deps_.finestre.RiapriCanale)
            deps_.finestre.RiapriCanale(r.canale);
        {
            std::lock_guard lock(m_);
            inCorso_[static_cast<std::size_t>(r.canale - 1)] = false;
        }
        cv_.notify_all();
    }
}

bool TBluetoothBLE::attendi(std::stop_token st, milliseconds durata)
{
    std::unique_lock lock(m_);
    cv_.wait_for(lock, st, durata, [] { return false; });
    return !st.stop_requested();
}

bool TBluetoothBLE::connetti(const Richiesta& r, std::stop_token st)
{
    const FinestreBle& f = deps_.finestre;
    const milliseconds limite(static_cast<std::int64_t>(std::max(imp_.SecondiPerConn, 0)) * 1000);
    const int totale = static_cast<int>(std::min<std::int64_t>(limite.count(), INT_MAX));
    auto trascorso = [](Steady::time_point inizio) {
        return std::chrono::duration_cast<milliseconds>(Steady::now() - inizio);
    };
    auto gauge = [&](Steady::time_point inizio) {
        if (f.ElaboraCaricamento)
            f.ElaboraCaricamento(static_cast<int>(std::min<std::int64_t>(trascorso(inizio).count(), INT_MAX)));
    };
    auto messaggio = [&](const std::string& t) {
        if (f.Messaggio && !st.stop_requested())
            f.Messaggio(t);
    };

    // The receiver's address, by its name in the scans.
    if (f.MostraCaricamento)
        f.MostraCaricamento(Trad_Fai("MsgBthRicercaDispositivoBluetooth"), totale);
    std::string nome;
    std::string indirizzo;
    int esito = 0;
    auto inizio = Steady::now();
    while (esito == 0 && trascorso(inizio) < limite && !st.stop_requested()) {
        esito = IndirizzoBluetooth(nome, indirizzo, r.canale, st);
        gauge(inizio);
    }
    if (f.NascondiCaricamento)
        f.NascondiCaricamento();
    if (st.stop_requested())
        return false;
    if (esito < 0) {
        messaggio(Trad_Fai("MsgBthBluetoothNonConnesso"));
        return false;
    }
    if (esito == 0) {
        messaggio(Trad_Fai("MsgBthDispositivoBluetoothNonRilevato"));
        return false;
    }

    // The bridge, started again whenever it reports an error, until it runs.
    inizio = Steady::now();
    if (f.MostraCaricamento)
        f.MostraCaricamento(testoCon("MsgBthConnessioneDispositivo%s", nome), totale);
    int stato = 0;
    while (stato != 1 && trascorso(inizio) < limite && !st.stop_requested()) {
        if (!avviaBridge(r.canale, indirizzo, r.link))
            break; // cannot start at all: trying again would not help
        stato = 0;
        while (stato == 0 && trascorso(inizio) < limite && attendi(st, kPassoStato)) {
            stato = ConnessioneBluetooth(r.canale);
            gauge(inizio);
        }
    }
    if (f.NascondiCaricamento)
        f.NascondiCaricamento();
    if (stato != 1) {
        // A bridge that did not answer in time is not left behind.
        fermaBridge(r.canale);
        messaggio(testoCon("MsgBthErroreConnessioneDispositivo%s", nome));
        return false;
    }
    return true;
}

int TBluetoothBLE::IndirizzoBluetooth(std::string& Nome, std::string& Indir, int Canale, std::stop_token st)
{
    Nome.clear();
    Indir.clear();
    if (Canale < 1 || Canale > 3)
        return 0;
    const fs::path scan = fileScan();
    std::string errore;
    platform::ChildProcess p =
        platform::ChildProcess::start(imp_.Interprete, {"-m", "ble_serial.scan"}, scan, &errore, cartellaHelper());
    if (!p.valid()) {
        VKSalvaLOGErrori("The Bluetooth LE scan could not be started: " + errore);
        return -1;
    }
    const auto fine = Steady::now() + kAttesaComando;
    while (p.running() && Steady::now() < fine && attendi(st, milliseconds(50))) {
    }
    p.stop();
    const auto testo = platform::readFileBytes(scan);
    std::error_code ec;
    fs::remove(scan, ec);
    if (!testo)
        return 0;
    return LeggiScansioneBle(*testo, imp_.ListaDispositiviBle[static_cast<std::size_t>(Canale - 1)], Nome, Indir);
}

int TBluetoothBLE::ConnessioneBluetooth(int Canale) const
{
    if (Canale < 1 || Canale > 3)
        return 0;
    const auto testo = platform::readFileBytes(fileStatus(Canale));
    return StatoBridgeBle(testo ? *testo : std::string());
}

bool TBluetoothBLE::avviaBridge(int canale, const std::string& indirizzo, const fs::path& link)
{
    fermaBridge(canale);
    rimuoviLinkMorto(link);
    const fs::path status = fileStatus(canale);
    const std::vector<std::string> args = {"-u", "-m", "ble_serial", "-d", indirizzo, "-a", "public",
                                           "-w", kCaratteristicaScrittura, "-r", kCaratteristicaLettura,
                                           "--write-with-response", "-p", link.string()};
    std::string errore;
    platform::ChildProcess p = platform::ChildProcess::start(imp_.Interprete, args, status, &errore, cartellaHelper());
    if (!p.valid()) {
        VKSalvaLOGErrori("The Bluetooth LE bridge could not be started: " + errore);
        return false;
    }
    std::lock_guard lock(m_);
    fileCreati_.insert(status);
    bridge_[static_cast<std::size_t>(canale - 1)] = Bridge{std::move(p), link};
    return true;
}

void TBluetoothBLE::fermaBridge(int canale)
{
    Bridge vecchio;
    {
        std::lock_guard lock(m_);
        vecchio = std::move(bridge_[static_cast<std::size_t>(canale - 1)]);
    }
    if (!vecchio.processo.valid())
        return;
    vecchio.processo.stop();
    rimuoviLinkMorto(vecchio.link);
}

void TBluetoothBLE::ChiusuraPython()
{
    {
        std::lock_guard lock(m_);
        if (chiuso_)
            return;
        chiuso_ = true;
        coda_.clear();
    }
    lavoratore_.request_stop();
    cv_.notify_all();
    if (lavoratore_.joinable())
        lavoratore_.join();

    std::array<Bridge, 3> bridge;
    std::set<fs::path> file;
    {
        std::lock_guard lock(m_);
        bridge = std::move(bridge_);
        file.swap(fileCreati_);
        inCorso_ = {};
    }
    cv_.notify_all();
    if (chiudiPython_.load() >= 0) {
        // Asked to leave them running (or none was started): they outlive us.
        for (Bridge& b : bridge)
            b.processo.release();
        return;
    }
    for (Bridge& b : bridge)
        b.processo.requestStop();
    const auto scadenza = Steady::now() + platform::ChildProcess::kStopGrace;
    for (Bridge& b : bridge) {
        if (!b.processo.valid())
            continue;
        b.processo.finishStop(scadenza);
        rimuoviLinkMorto(b.link);
    }
    std::error_code ec;
    for (const fs::path& f : file)
        fs::remove(f, ec);
}

bool TBluetoothBLE::AttendiInattivo(milliseconds limite)
{
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, limite, [this] {
        return coda_.empty() && std::none_of(inCorso_.begin(), inCorso_.end(), [](bool b) { return b; });
    });
}

std::vector<int> TBluetoothBLE::PidBridge() const
{
    std::lock_guard lock(m_);
    std::vector<int> pid;
    for (const Bridge& b : bridge_)
        if (b.processo.valid())
            pid.push_back(b.processo.pid());
    return pid;
}

} // namespace velkor

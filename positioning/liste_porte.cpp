#include "positioning/liste_porte.h"

#include <algorithm>
#include <system_error>

#include "core/ini_file.h"
#include "core/stringhe.h"
#include "platform/serial_port_list.h"

namespace velkor {

namespace {

namespace fs = std::filesystem;

bool iniziaCon(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string_view trimListePorte(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool stessoNodo(const fs::path& a, const fs::path& b)
{
    if (a.empty() || b.empty())
        return false;
    if (a.lexically_normal() == b.lexically_normal())
        return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// The settings' name for a device, when one of them leads to it.
std::string nomeDaImpostazioni(const platform::PortResolverConfig& cfg, const fs::path& nodo, const fs::path& byId)
{
    for (const auto& [nome, percorso] : cfg.aliases) {
        const fs::path p(platform::normalizePortName(percorso));
        if (stessoNodo(p, nodo) || stessoNodo(p, byId))
            return platform::normalizePortName(nome);
    }
    return {};
}

} // namespace

platform::PortResolverConfig LeggiConfigPorte(const IniFile& ini)
{
    platform::PortResolverConfig cfg;
    constexpr std::string_view sez = "SerialPorts";
    for (const auto& key : ini.keys(sez)) {
        const std::string valore = ini.readString(sez, key, "");
        if (Upper(key) == "LINKFOLDERS") {
            for (const auto& f : SplitFields(valore, ";")) {
                const auto t = trimListePorte(f);
                if (!t.empty())
                    cfg.linkFolders.emplace_back(std::string(t));
            }
            continue;
        }
        if (!trimListePorte(valore).empty())
            cfg.aliases[platform::normalizePortName(key)] = std::string(trimListePorte(valore));
    }
    return cfg;
}

std::string EtichettaPorta(std::string_view nomeNodo, std::string_view driver, bool AllPorts)
{
    if (iniziaCon(nomeNodo, "ttyS") || iniziaCon(nomeNodo, "ttyAMA") || driver == "serial8250" || driver == "serial" ||
        iniziaCon(driver, "8250") || driver == "uart-pl011")
        return "Serial port";
    if (driver == "pl2303")
        return "Prolific port";
    if (driver == "rfcomm" || iniziaCon(nomeNodo, "rfcomm"))
        return "Bluetooth (BTH)";
    if (driver == "cdc_acm")
        return "GPS (ACM)";
    if (iniziaCon(driver, "ch341"))
        return "GPS (WCH)";
    if (driver == "cp210x")
        return "Silicon labs";
    if (driver == "ftdi_sio")
        return "Virtual port";
    if (!AllPorts)
        return {};
    return "( " + std::string(driver.empty() ? nomeNodo : driver) + " )";
}

void OttieniListaBaudRate(std::vector<std::string>& ListaBaud)
{
    ListaBaud = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
}

void InserisciListaSeriali(std::vector<std::string>& ListaCom, bool AllPorts, const SorgentePorte& sorgente)
{
    ListaCom.clear();
    for (const auto& d : platform::listSerialDevices(sorgente.sysRoot, sorgente.devRoot)) {
        const std::string etichetta = EtichettaPorta(d.name, d.driver, AllPorts);
        if (etichetta.empty())
            continue;
        std::string nome = nomeDaImpostazioni(sorgente.config, d.devicePath, d.byIdPath);
        if (nome.empty())
            nome = (d.byIdPath.empty() ? d.devicePath : d.byIdPath).string();
        ListaCom.push_back(nome + ": - " + etichetta);
    }
    // The Bluetooth LE bridge's port links.
    for (const auto& cartella : sorgente.config.linkFolders) {
        std::error_code ec;
        std::vector<fs::path> link;
        for (fs::directory_iterator it(cartella, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code lec;
            if (!it->is_symlink(lec))
                continue;
            const fs::path reale = fs::canonical(it->path(), lec);
            if (!lec && platform::PortResolver::isSerialDeviceNode(reale))
                link.push_back(it->path());
        }
        std::sort(link.begin(), link.end());
        for (const auto& l : link) {
            std::string nome = nomeDaImpostazioni(sorgente.config, l, {});
            if (nome.empty())
                nome = l.string();
            ListaCom.push_back(nome + ": - Bluetooth (BLE)");
        }
    }
}

std::string NomePortaDaVoce(std::string_view voce)
{
    return std::string(trimListePorte(voce.substr(0, voce.find(':'))));
}

int CreaListaSeriali(std::vector<std::string>& Lst, std::string_view Porta, bool Tutte, bool NoGPS, bool Nulla,
                     const std::vector<std::string>& portaGPS, const SorgentePorte& sorgente)
{
    InserisciListaSeriali(Lst, Tutte, sorgente);
    if (NoGPS) {
        std::vector<std::string> gps;
        for (const auto& p : portaGPS) {
            const std::string n = Upper(platform::normalizePortName(p));
            if (!n.empty())
                gps.push_back(n);
        }
        std::erase_if(Lst, [&](const std::string& voce) {
            const std::string n = Upper(NomePortaDaVoce(voce));
            return std::find(gps.begin(), gps.end(), n) != gps.end();
        });
    }
    if (Nulla)
        Lst.insert(Lst.begin(), std::string());
    if (Lst.empty())
        Lst.emplace_back(Porta);
    // "COM4:" is the port COM4.
    const std::string cercata = Upper(platform::normalizePortName(Porta));
    for (std::size_t i = 0; i < Lst.size(); ++i)
        if (Upper(platform::normalizePortName(NomePortaDaVoce(Lst[i]))) == cercata)
            return static_cast<int>(i);
    return -1;
}

int CreaListaEthernet(std::vector<std::string>& Lst, std::string_view Porta, bool Nulla)
{
    if (Nulla)
        Lst.emplace_back();
    for (int i = 1; i <= 5; ++i)
        Lst.push_back("192.168.1.20" + std::to_string(i));
    const std::string cercata = Upper(Porta);
    for (std::size_t i = 0; i < Lst.size(); ++i)
        if (Upper(Lst[i]) == cercata)
            return static_cast<int>(i);
    return -1;
}

} // namespace velkor

#include "positioning/ntrip_profili.h"

#include <algorithm>
#include <charconv>

#include "core/credenziali.h"
#include "core/ini_file.h"
#include "core/log_errori.h"
#include "core/stringhe.h"
#include "positioning/ntrip_client.h"

namespace velkor {
namespace {

bool chiaveLista(std::string_view chiave)
{
    const std::string prima = Upper(chiave.substr(0, chiave.find('_')));
    return prima == "MPLIST";
}

} // namespace

std::int32_t PortaDaTesto(std::string_view testo)
{
    const std::string t = TRIMALL(testo);
    std::int32_t v = 0;
    const auto [fine, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || fine != t.data() + t.size())
        return 0;
    return v;
}

std::vector<RNome> CaricaNomiDaInf(const std::filesystem::path& file, ArchivioCredenziali& credenziali)
{
    IniFile ini;
    if (!ini.load(file)) {
        VKSalvaLOGErrori("The caster profiles could not be read from " + file.string());
        return {};
    }
    const auto sezioni = ini.sections();
    bool chiari = false;
    for (const std::string& s : sezioni)
        chiari = chiari || !ini.readString(s, "Password", "").empty();
    // Old plain passwords: into the store and blank in the file, in one
    // update under the file's lock; a password the store cannot take stays.
    if (chiari) {
        std::string errore;
        const bool ok = IniFile::update(file, [&](IniFile& f) {
            for (const std::string& s : f.sections()) {
                const std::string v = f.readString(s, "Password", "");
                if (v.empty())
                    continue;
                const std::string nome = f.readString(s, "Name", "");
                if (credenziali.Scrivi(kAmbitoCredenzialiProfili, nome, v, &errore))
                    f.writeString(s, "Password", "");
            }
            ini = f;
        }, &errore);
        if (!ok || !errore.empty())
            VKSalvaLOGErrori("A caster password could not be moved into the credentials store: " + errore);
    }
    const auto segreti = credenziali.LeggiAmbito(kAmbitoCredenzialiProfili);
    std::vector<RNome> lista;
    for (const std::string& s : ini.sections()) {
        if (s.empty())
            continue; // the lines before any section
        RNome r;
        r.Name = ini.readString(s, "Name", "");
        r.Base = ini.readString(s, "MountPoint", "");
        r.Server = ini.readString(s, "Server", "");
        r.Port = ini.readInt(s, "Port", 0);
        r.UserName = ini.readString(s, "UserName", "");
        r.Password = ini.readString(s, "Password", "");
        if (r.Password.empty())
            if (const auto it = segreti.find(r.Name); it != segreti.end())
                r.Password = it->second;
        for (const std::string& k : ini.keys(s))
            if (chiaveLista(k))
                r.ListaBasi.push_back(ini.readString(s, k, ""));
        lista.push_back(std::move(r));
    }
    return lista;
}

bool SalvaNomiSuInf(const std::filesystem::path& file, const std::vector<RNome>& lista,
                    ArchivioCredenziali& credenziali, std::string* errore)
{
    std::map<std::string, std::string> segreti;
    for (const RNome& r : lista)
        if (!r.Password.empty())
            segreti.emplace(r.Name, r.Password); // the first of a name, as it is read back
    if (!credenziali.SostituisciAmbito(kAmbitoCredenzialiProfili, segreti, errore))
        return false;
    IniFile ini;
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const RNome& r = lista[i];
        const std::string s = "MountPoint_" + std::to_string(i + 1);
        ini.writeString(s, "Name", r.Name);
        ini.writeString(s, "MountPoint", r.Base);
        ini.writeString(s, "Server", r.Server);
        ini.writeInt(s, "Port", r.Port);
        ini.writeString(s, "UserName", r.UserName);
        ini.writeString(s, "Password", "");
        for (std::size_t j = 0; j < r.ListaBasi.size(); ++j)
            ini.writeString(s, "MPList_" + std::to_string(j + 1), r.ListaBasi[j]);
    }
    return ini.save(file, errore);
}

TFinMountPointFinestra::TFinMountPointFinestra(TMountPoint& mountPoint, std::filesystem::path fileInf,
                                               ArchivioCredenziali& credenziali)
    : mp_(mountPoint), file_(std::move(fileInf)), credenziali_(credenziali)
{
}

void TFinMountPointFinestra::FormShow()
{
    lista_ = CaricaNomiDaInf(file_, credenziali_);
    Caricamento();
    CaricaNome();
}

void TFinMountPointFinestra::Caricamento()
{
    const ParametriMountPoint p = mp_.Parametri();
    campi_.Name = p.Name;
    campi_.Nomi = AssegnaListaNome();
    campi_.Base = p.Base;
    campi_.Basi = mp_.ListaBasi();
    campi_.Server = p.Server;
    campi_.Port = std::to_string(p.Port);
    campi_.UserName = p.UserName;
    campi_.Password = p.Password;
}

std::vector<std::string> TFinMountPointFinestra::AssegnaListaNome() const
{
    std::vector<std::string> nomi;
    nomi.reserve(lista_.size());
    for (const RNome& r : lista_)
        nomi.push_back(r.Name);
    return nomi;
}

RNome* TFinMountPointFinestra::trova(std::string_view nome)
{
    const auto it = std::find_if(lista_.begin(), lista_.end(), [&](const RNome& r) { return r.Name == nome; });
    return it == lista_.end() ? nullptr : &*it;
}

void TFinMountPointFinestra::CaricaNome()
{
    if (TRIMALL(campi_.Name).empty())
        return;
    const RNome* r = trova(campi_.Name);
    if (r == nullptr)
        return;
    campi_.Base = r->Base;
    campi_.Basi = r->ListaBasi;
    campi_.Server = r->Server;
    campi_.Port = std::to_string(r->Port);
    campi_.UserName = r->UserName;
    campi_.Password = r->Password;
}

void TFinMountPointFinestra::SalvaNome()
{
    if (TRIMALL(campi_.Name).empty())
        return;
    RNome nuovo;
    nuovo.Name = campi_.Name;
    nuovo.Base = campi_.Base;
    nuovo.ListaBasi = campi_.Basi;
    nuovo.Server = campi_.Server;
    nuovo.Port = PortaDaTesto(campi_.Port);
    nuovo.UserName = campi_.UserName;
    nuovo.Password = campi_.Password;
    if (RNome* r = trova(campi_.Name))
        *r = std::move(nuovo);
    else
        lista_.insert(lista_.begin(), std::move(nuovo));
}

void TFinMountPointFinestra::SbAddNameClick()
{
    SalvaNome();
    campi_.Nomi = AssegnaListaNome();
}

void TFinMountPointFinestra::SbDelNameClick()
{
    const auto pos = std::find(campi_.Nomi.begin(), campi_.Nomi.end(), campi_.Name);
    std::size_t indice = pos == campi_.Nomi.end() ? 0 : static_cast<std::size_t>(pos - campi_.Nomi.begin());
    std::erase_if(lista_, [&](const RNome& r) { return r.Name == campi_.Name; });
    campi_.Nomi = AssegnaListaNome();
    if (campi_.Nomi.empty()) {
        campi_.Name.clear();
        return;
    }
    indice = std::min(indice, campi_.Nomi.size() - 1);
    campi_.Name = campi_.Nomi[indice];
    CaricaNome();
}

void TFinMountPointFinestra::SbListBaseClick()
{
    campi_.Basi.clear();
    Salvataggio();
    mp_.RichiediTabella();
    oliva_ = true;
    timer_ = true;
}

bool TFinMountPointFinestra::TmrBaseTick()
{
    if (!timer_)
        return false;
    auto basi = mp_.ListaBasi();
    if (basi.empty())
        return false;
    timer_ = false;
    oliva_ = false;
    campi_.Basi = std::move(basi);
    return true;
}

void TFinMountPointFinestra::Salvataggio()
{
    ParametriMountPoint p;
    p.Name = campi_.Name;
    p.Base = campi_.Base;
    p.Server = campi_.Server;
    p.Port = PortaDaTesto(campi_.Port);
    p.UserName = campi_.UserName;
    p.Password = campi_.Password;
    mp_.Salvataggio(p);
}

bool TFinMountPointFinestra::ImgSaveClick(std::string* errore)
{
    SalvaNome();
    std::string perche;
    const bool file = SalvaNomiSuInf(file_, lista_, credenziali_, &perche);
    if (!file)
        VKSalvaLOGErrori("The caster profiles could not be written: " + perche);
    Salvataggio();
    const bool impostazioni = mp_.Esporta();
    timer_ = false;
    if (errore != nullptr)
        *errore = !file ? perche : (!impostazioni ? std::string("the NTRIP settings could not be written") : std::string());
    return file && impostazioni;
}

} // namespace velkor

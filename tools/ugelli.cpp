#include "tools/ugelli.h"

#include <cmath>
#include <optional>
#include <system_error>

#include "core/stringhe.h"
#include "platform/file_system.h"
#include "platform/numbers.h"

namespace velkor {
namespace fs = std::filesystem;

namespace {

// Below this, two flows are the same and a flow is no flow.
constexpr double kTolleranza = 0.0000001;

// A value as the Windows profile reader hands it over: trimmed (the store
// does that), one pair of surrounding quotes removed, cut to its buffer.
std::string valoreProfilo(const IniFile& ini, std::string_view sez, std::string_view key)
{
    std::string v = ini.readString(sez, key, "");
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return Copy(v, 1, static_cast<int>(kMaxLunghezzaValoreUgello));
}

// The reader drops one pair of quotes around a value, and the file keeps no
// blanks or control characters at a value's ends unless they are quoted; a
// value that has its own pair, or such characters at an end, gets a pair, so
// that a save gives back what was read.
std::string valoreDaScrivere(const std::string& v)
{
    const auto bianco = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    if ((v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) ||
        (!v.empty() && (bianco(v.front()) || bianco(v.back()))))
        return '"' + v + '"';
    return v;
}

std::string dueCifre(std::size_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

} // namespace

RUgelloDescr DescrUgelloDaValore(std::string_view valore)
{
    RUgelloDescr d;
    const std::vector<std::string_view> campi = SplitFields(valore, ";");
    auto campo = [&](std::size_t i) { return i < campi.size() ? campi[i] : std::string_view(); };
    d.Nome1 = std::string(campo(0));
    d.Nome2 = std::string(campo(1));
    d.Colore = LVal(campo(2));
    d.FontBianco = campo(3) == "1";
    // One point per field after the fourth; a trailing ";" makes one more,
    // empty point (0 bar at 0 l/min), as it always has.
    const int punti = NumToken(valore, ";") - 3;
    for (int k = 0; k < punti; ++k) {
        const std::string_view p = campo(static_cast<std::size_t>(4 + k));
        d.ListaValori.push_back(RUgelloValore{FVal(Token(p, 1, ",")), FVal(Token(p, 2, ","))});
    }
    return d;
}

std::string ValoreDaDescrUgello(const RUgelloDescr& d)
{
    std::string v = d.Nome1 + ";" + d.Nome2 + ";" + std::to_string(d.Colore) + ";" + (d.FontBianco ? "1" : "0");
    for (const RUgelloValore& p : d.ListaValori)
        v += ";" + platform::formatFixed(p.Bar, 1) + "," + platform::formatFixed(p.LMin, 2);
    return v;
}

TListaUgelli LeggiUgelli(const IniFile& ini)
{
    TListaUgelli tipi;
    for (const std::string& sez : ini.sections()) {
        if (Token(sez, 1, "_") != "Nozzle")
            continue;
        if (tipi.size() >= kMaxTipiUgello)
            break;
        RUgelloTipo tipo;
        tipo.Nome = valoreProfilo(ini, sez, "Type");
        for (const std::string& key : ini.keys(sez)) {
            if (Token(key, 1, "_") != "Descr")
                continue;
            if (tipo.ListaDescr.size() >= kMaxDescrUgello)
                break;
            tipo.ListaDescr.push_back(DescrUgelloDaValore(valoreProfilo(ini, sez, key)));
        }
        tipi.push_back(std::move(tipo));
    }
    return tipi;
}

IniFile DocumentoUgelli(const TListaUgelli& tipi)
{
    IniFile ini;
    ini.setEncoding(platform::TextEncoding::Ansi);
    for (std::size_t i = 0; i < tipi.size(); ++i) {
        const std::string sez = "Nozzle_" + dueCifre(i + 1);
        ini.writeString(sez, "Type", valoreDaScrivere(tipi[i].Nome));
        const auto& descr = tipi[i].ListaDescr;
        for (std::size_t j = 0; j < descr.size(); ++j)
            ini.writeString(sez, "Descr_" + dueCifre(j + 1), valoreDaScrivere(ValoreDaDescrUgello(descr[j])));
    }
    return ini;
}

int PosizioneTipoUgello(const TListaUgelli& tipi, std::string_view Tipo)
{
    for (std::size_t i = 0; i < tipi.size(); ++i)
        if (tipi[i].Nome == Tipo)
            return static_cast<int>(i);
    return -1;
}

int PosizioneDescrUgello(const TListaUgelli& tipi, std::string_view Tipo, std::string_view Descr)
{
    const int t = PosizioneTipoUgello(tipi, Tipo);
    if (t < 0)
        return -1;
    const auto& descr = tipi[static_cast<std::size_t>(t)].ListaDescr;
    for (std::size_t i = 0; i < descr.size(); ++i)
        if (descr[i].Identificativo() == Descr)
            return static_cast<int>(i);
    return -1;
}

double ValoreBarOttimaleUgello(const TListaUgelli& tipi, std::string_view Tipo, std::string_view Descr,
                               double LMin)
{
    const int t = PosizioneTipoUgello(tipi, Tipo);
    const int d = PosizioneDescrUgello(tipi, Tipo, Descr);
    if (t < 0 || d < 0 || !std::isfinite(LMin))
        return 0.0;
    const std::vector<RUgelloValore>& punti =
        tipi[static_cast<std::size_t>(t)].ListaDescr[static_cast<std::size_t>(d)].ListaValori;
    if (punti.empty())
        return 0.0;

    // Below the first measured point the advice stays at its pressure: going
    // on down the square law would ask for less than the nozzle is measured
    // for, and the walk below would give the highest pressure instead.
    if (LMin < punti.front().LMin - kTolleranza)
        return punti.front().Bar;

    RUgelloValore prec;  // 0 bar at 0 l/min before the first point
    for (const RUgelloValore& p : punti) {
        if (prec.LMin - kTolleranza < LMin && LMin < p.LMin - kTolleranza) {
            const RUgelloValore& vicino = std::fabs(LMin - prec.LMin) < std::fabs(p.LMin - LMin) ? prec : p;
            if (std::fabs(vicino.LMin) > kTolleranza) {
                const double r = LMin / vicino.LMin;
                return vicino.Bar * r * r;
            }
        }
        prec = p;
    }
    return punti.back().Bar;
}

bool TTabellaUgelli::ToolUgelliLoadList(const fs::path& DirDrv)
{
    const auto path = platform::findFileIgnoringCase(DirDrv, kFileUgelli);
    if (!path) {
        Pubblica({});
        return true;
    }
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(*path, ec);
    std::optional<std::string> bytes;
    if (!ec && size <= kMaxDimensioneFileUgelli && fs::is_regular_file(*path, ec))
        bytes = platform::readFileBytes(*path);
    if (!bytes) {
        Pubblica({});
        return false;
    }
    IniFile ini;
    ini.loadBytes(*bytes);
    Pubblica(LeggiUgelli(ini));
    return true;
}

bool TTabellaUgelli::ToolUgelliSaveList(const fs::path& DirDrv, std::string* error) const
{
    const std::shared_ptr<const TListaUgelli> tipi = Tipi();
    const auto esistente = platform::findFileIgnoringCase(DirDrv, kFileUgelli);
    const fs::path path = esistente ? *esistente : DirDrv / std::string(kFileUgelli);
    return DocumentoUgelli(*tipi).save(path, error);
}

int TTabellaUgelli::PosizioneTipoUgello(std::string_view Tipo) const
{
    return velkor::PosizioneTipoUgello(*Tipi(), Tipo);
}

int TTabellaUgelli::PosizioneDescrUgello(std::string_view Tipo, std::string_view Descr) const
{
    return velkor::PosizioneDescrUgello(*Tipi(), Tipo, Descr);
}

double TTabellaUgelli::ValoreBarOttimaleUgello(std::string_view Tipo, std::string_view Descr, double LMin) const
{
    return velkor::ValoreBarOttimaleUgello(*Tipi(), Tipo, Descr, LMin);
}

TTabellaUgelli& ListaUgelli()
{
    static TTabellaUgelli tabella;
    return tabella;
}

} // namespace velkor

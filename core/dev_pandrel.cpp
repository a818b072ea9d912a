/*
 * Loads and saves the seeder settings as INI keys: first the plain fields, through one list shared
 * by both directions, then the block and plot lists. Each list is stored as a Tot key with its
 * length, followed by numbered Dist and Num pairs. The same key builder names them on both sides,
 * so a saved list is found again on reading.
 */
#include "core/dev_pandrel.h"

#include <algorithm>

#include "core/dev_record.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

template <class Io, class Self>
void campiSempliciDevPandrel(const Io& io, Self& r)
{
    io.Testo("Indirizzo", r.Indirizzo);
    io.Intero("RipetiSx", r.RipetiSx);
    io.Intero("RipetiDx", r.RipetiDx);
    io.Intero("RipetiUp", r.RipetiUp);
    io.Intero("RipetiDn", r.RipetiDn);
    io.Intero("CanaleImpulso1", r.CanaleImpulso1);
    io.Intero("CanaleImpulso2", r.CanaleImpulso2);
    io.Booleano("DoppioImpulso", r.DoppioImpulso);
    io.Booleano("NuovaScheda", r.NuovaScheda);
    io.Booleano("ComandoAttivo", r.ComandoAttivo);
    io.Booleano("Colorazione", r.Colorazione);
    io.Booleano("NumFileAttivo", r.NumFileAttivo);
    io.Booleano("LimiteGruppi", r.LimiteGruppi);
}

// Index 0 means no suffix, which is why list entries count from 1: key("DistBlocchi", 3) gives
// "Pandrel_DistBlocchi_3", key("TotBlocchi") gives "Pandrel_TotBlocchi".
std::string key(std::string_view name, std::size_t i = 0)
{
    std::string k(TDspPandrelDev::kPrefisso);
    k += '_';
    k += name;
    if (i > 0) {
        k += '_';
        k += platform::formatInt(static_cast<std::int64_t>(i));
    }
    return k;
}

void leggiLista(const IniFile& ini, std::string_view sez, std::string_view nome, std::vector<RPandrelFile>& lista)
{
    lista.clear();
    // A count of -2 becomes 0 here; cast to size_t below without the clamp, it would ask for an
    // enormous reserve.
    const std::int32_t tot = std::clamp(ini.readInt(sez, key(std::string("Tot") + std::string(nome)), 1), 0,
                                        kMaxDevListCount);
    lista.reserve(static_cast<std::size_t>(tot));
    for (std::size_t i = 1; i <= static_cast<std::size_t>(tot); ++i) {
        RPandrelFile f;
        f.Distanza = ini.readFloat(sez, key(std::string("Dist") + std::string(nome), i), 1.0);
        f.Numero = ini.readInt(sez, key(std::string("Num") + std::string(nome), i), 1);
        lista.push_back(f);
    }
}

void scriviLista(IniFile& ini, std::string_view sez, std::string_view nome, const std::vector<RPandrelFile>& lista)
{
    // Reading stops at this count, so it has to equal the number of pairs written below. An empty
    // list still writes its 0, since a missing count would read back as one entry.
    ini.writeInt(sez, key(std::string("Tot") + std::string(nome)), static_cast<std::int64_t>(lista.size()));
    for (std::size_t i = 1; i <= lista.size(); ++i) {
        ini.writeFloat(sez, key(std::string("Dist") + std::string(nome), i), lista[i - 1].Distanza);
        ini.writeInt(sez, key(std::string("Num") + std::string(nome), i), lista[i - 1].Numero);
    }
}

} // namespace

void TDspPandrelDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    campiSempliciDevPandrel(DevReader(FInf, Sez, kPrefisso), *this);
    leggiLista(FInf, Sez, "Blocchi", ListaBlocchi);
    leggiLista(FInf, Sez, "Parcelle", ListaParcelle);
}

void TDspPandrelDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    campiSempliciDevPandrel(DevWriter(FInf, Sez, kPrefisso), *this);
    scriviLista(FInf, Sez, "Blocchi", ListaBlocchi);
    scriviLista(FInf, Sez, "Parcelle", ListaParcelle);
}

} // namespace velkor

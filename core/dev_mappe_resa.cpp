/*
 * Moves the yield map settings between the object and one section of an INI file. A single field
 * list serves both reading and writing, and one key per sensor follows it. The sensor count must
 * be read before the sensors, because it sets both the length of the list and the number of digits
 * in each sensor key. Sensors the file does not give can come from a computed standard layout,
 * which also fills a new object.
 */
#include "core/dev_mappe_resa.h"

#include <algorithm>

#include "core/dev_record.h"
#include "core/stringhe.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

// Runs with DevReader on a mutable record or with DevWriter on a const one, so a field added here
// is both loaded and saved.
template <class Io, class Self>
void campiSemplici(const Io& io, Self& r)
{
    io.Testo("Porta", r.Porta);
    io.Intero("BaudRate", r.BaudRate);
    io.Intero("NumSensori", r.NumSensori);
    io.Intero("NumContainers", r.NumContainers);
    io.Intero("TotQuintals", r.TotQuintals);
    io.Intero("QuintaliEttaroMin", r.QuintaliEttaroMin);
    io.Intero("QuintaliEttaroMax", r.QuintaliEttaroMax);
    io.Intero("RangeControllo", r.RangeControllo);
    io.Intero("PercCalibrazione", r.PercCalibrazione);
    io.Intero("FattMoltUmidita", r.FattMoltUmidita);
    io.Booleano("UsaUmidita", r.UsaUmidita);
}

// Any value below 10, zero and negatives included, counts as one digit; 60 gives 2.
int digits(std::int32_t n)
{
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

} // namespace

TDspMappeDiResaMietitrebbiaDev::TDspMappeDiResaMietitrebbiaDev()
{
    ListaSensori.reserve(kSensoriPredefiniti);
    for (int i = 0; i < kSensoriPredefiniti; ++i)
        ListaSensori.push_back(SensorePredefinito(i));
}

RMappeDiResaMietitrebbiaSensore TDspMappeDiResaMietitrebbiaDev::SensorePredefinito(int posizione)
{
    RMappeDiResaMietitrebbiaSensore s;
    if (posizione < 0)
        return s;
    // Position 25 gives g = 1 and r = 5, so board 5, input 2.
    const int g = posizione / 20;
    const int r = posizione % 20;
    if (r < 4) {
        s.Indirizzo = 1 + 3 * g;
        s.Numero = r + 1;
    } else if (r < 12) {
        s.Indirizzo = 2 + 3 * g;
        s.Numero = r - 3;
    } else {
        s.Indirizzo = 3 + 3 * g;
        s.Numero = r - 11;
    }
    return s;
}

std::string TDspMappeDiResaMietitrebbiaDev::ChiaveSensore(int numero, std::int32_t numSensori)
{
    std::string k(kPrefisso);
    k += "_Sensore_";
    // Sensor 7 is "07" out of 60 but "007" out of 100, so reading and writing must pass the same
    // count to find the same key.
    k += PadL(platform::formatInt(numero), digits(std::max<std::int32_t>(numSensori, 1)), U'0');
    return k;
}

std::string TDspMappeDiResaMietitrebbiaDev::TestoSensore(const RMappeDiResaMietitrebbiaSensore& s)
{
    std::string t = platform::formatInt(s.Indirizzo);
    t += ';';
    t += platform::formatInt(s.Numero);
    t += ';';
    t += s.Inverti ? '1' : '0';
    t += ';';
    for (std::size_t i = 0; i < s.AreaTot.size(); ++i) {
        if (i > 0)
            t += ',';
        t += platform::formatFixed(s.AreaTot[i], 2);
    }
    return t;
}

RMappeDiResaMietitrebbiaSensore TDspMappeDiResaMietitrebbiaDev::LeggiSensore(std::string_view testo)
{
    RMappeDiResaMietitrebbiaSensore s;
    const std::vector<std::string_view> f = SplitFields(testo, ";");
    if (f.size() > 0)
        s.Indirizzo = LVal(f[0]);
    if (f.size() > 1)
        s.Numero = LVal(f[1]);
    if (f.size() > 2)
        s.Inverti = LVal(f[2]) != 0;
    if (f.size() > 3) {
        const std::vector<std::string_view> a = SplitFields(f[3], ",");
        // Surplus areas are dropped and absent ones stay 0.
        for (std::size_t i = 0; i < s.AreaTot.size() && i < a.size(); ++i)
            s.AreaTot[i] = FVal(a[i]);
    }
    return s;
}

void TDspMappeDiResaMietitrebbiaDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    campiSemplici(DevReader(FInf, Sez, kPrefisso), *this);
    // With an empty list the count becomes 0 and no sensor is read.
    if (NumSensori < 1)
        NumSensori = static_cast<std::int32_t>(std::min<std::size_t>(ListaSensori.size(), kMaxDevListCount));
    NumSensori = std::min(NumSensori, kMaxDevListCount);
    const std::size_t n = static_cast<std::size_t>(NumSensori);
    ListaSensori.reserve(n);
    // Growing entry by entry comes before the resize, which alone would append all-zero sensors
    // instead of the standard layout.
    while (ListaSensori.size() < n)
        ListaSensori.push_back(SensorePredefinito(static_cast<int>(ListaSensori.size())));
    ListaSensori.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string key = ChiaveSensore(static_cast<int>(i + 1), NumSensori);
        if (FInf.valueExists(Sez, key))
            ListaSensori[i] = LeggiSensore(FInf.readString(Sez, key, ""));
    }
}

void TDspMappeDiResaMietitrebbiaDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    campiSemplici(DevWriter(FInf, Sez, kPrefisso), *this);
    // A negative count is raised to 0 before the unsigned conversion, which would otherwise make
    // it huge and let the whole list be written.
    const std::size_t n = std::min<std::size_t>(std::max<std::int32_t>(NumSensori, 0), ListaSensori.size());
    for (std::size_t i = 0; i < n; ++i)
        FInf.writeString(Sez, ChiaveSensore(static_cast<int>(i + 1), NumSensori), TestoSensore(ListaSensori[i]));
}

} // namespace velkor

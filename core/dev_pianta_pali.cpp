/*
 * Loads and saves the settings of the planter and of its indicator device, each under its own key
 * prefix in the given INI section. For the planter, one template handles the plain fields and a
 * second one the proportional tables; both run with a reader or a writer, so the two directions
 * share names and order. A table of defaults fills channels 1 to 8 when the object is built. After
 * each reading the channels that are not stored are filled from it again, which has to come after
 * the file has been read.
 */
#include "core/dev_pianta_pali.h"

#include "core/dev_record.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

// One row of channel defaults: min and max give the full range and, through their midpoint, the
// two half ranges; lim and scl are copied unchanged.
struct CanaleDefault {
    std::int32_t min;
    std::int32_t max;
    std::int32_t lim;
    std::int32_t scl;
};

// Channels 1 to 8 (index 0 is channel 1).
constexpr std::array<CanaleDefault, 8> kDefaults{{
    {0, 4, 4, 2},
    {0, 30, 999, 1},
    {0, 600, 600, 1},
    {1, 5, 6, 1},
    {0, 300, 9999, 1},
    {0, 1023, 1023, 1},
    {1, 9, 10, 5},
    {4, 6, 10, 5},
}};

// The order of the calls is the order of the keys when writing. When reading, each field's present
// value is the default, so a key that is missing changes nothing.
template <class Io, class Self>
void campiSempliciDevPiantaPali(const Io& io, Self& r)
{
    io.Testo("Porta1", r.Porta1);
    io.Testo("Porta2", r.Porta2);
    io.Testo("Cmd1", r.Cmd1);
    io.Testo("Cmd2", r.Cmd2);
    io.Testo("Indirizzo1", r.Indirizzo1);
    io.Testo("Indirizzo2", r.Indirizzo2);
    io.Testo("IndirBolla", r.IndirBolla);
    io.Testo("ChrBollaDX", r.ChrBollaDX);
    io.Testo("ChrBollaDY", r.ChrBollaDY);
    io.Testo("AsxBollaDX", r.AsxBollaDX);
    io.Testo("AsxBollaDY", r.AsxBollaDY);
    io.Testo("ChrBollaTracDX", r.ChrBollaTracDX);
    io.Testo("ChrBollaTracDY", r.ChrBollaTracDY);
    io.Testo("AsxBollaTracDX", r.AsxBollaTracDX);
    io.Testo("AsxBollaTracDY", r.AsxBollaTracDY);
    io.Intero("BaudRate1", r.BaudRate1);
    io.Intero("BaudRate2", r.BaudRate2);
    io.Intero("Attesa", r.Attesa);
    io.Intero("BollaDX", r.BollaDX);
    io.Intero("MinBollaDX", r.MinBollaDX);
    io.Intero("MaxBollaDX", r.MaxBollaDX);
    io.Intero("NumBollaDX", r.NumBollaDX);
    io.Intero("BollaDY", r.BollaDY);
    io.Intero("MinBollaDY", r.MinBollaDY);
    io.Intero("MaxBollaDY", r.MaxBollaDY);
    io.Intero("NumBollaDY", r.NumBollaDY);
    io.Intero("BollaTracDX", r.BollaTracDX);
    io.Intero("MinBollaTracDX", r.MinBollaTracDX);
    io.Intero("MaxBollaTracDX", r.MaxBollaTracDX);
    io.Intero("NumBollaTracDX", r.NumBollaTracDX);
    io.Intero("BollaTracDY", r.BollaTracDY);
    io.Intero("MinBollaTracDY", r.MinBollaTracDY);
    io.Intero("MaxBollaTracDY", r.MaxBollaTracDY);
    io.Intero("NumBollaTracDY", r.NumBollaTracDY);
    io.Intero("TentRicSerial", r.TentRicSerial);
    // For this pair the key and the field differ: Dn in the file is Go in the record, and Up is
    // Rt. Renaming the keys to match the fields would make values in existing files unreachable.
    io.Intero("LimitePropPisDn", r.LimitePropPisGo);
    io.Intero("LimitePropPisUp", r.LimitePropPisRt);
    io.Intero("LimitePropAltUp", r.LimitePropAltUp);
    io.Intero("LimitePropAltDn", r.LimitePropAltDn);
    io.Intero("LimitePropAltNo", r.LimitePropAltNo);
    io.Reale("BollaDblDX", r.BollaDblDX);
    io.Reale("BollaDblDY", r.BollaDblDY);
    io.Reale("BollaDblTracDX", r.BollaDblTracDX);
    io.Reale("BollaDblTracDY", r.BollaDblTracDY);
    io.Reale("LimiteMinPos", r.LimiteMinPos);
    io.Reale("LimiteMaxPos", r.LimiteMaxPos);
    io.Reale("LimiteMinIncl", r.LimiteMinIncl);
    io.Reale("LimiteMaxIncl", r.LimiteMaxIncl);
    io.Reale("LimiteMaxPisDx", r.LimiteMaxPisDx);
    io.Reale("LimiteMaxPisDy", r.LimiteMaxPisDy);
    io.Reale("LimiteMinAlt", r.LimiteMinAlt);
    io.Reale("LimiteDislCent", r.LimiteDislCent);
    io.Reale("LimitePiomboVelocitaMrtl", r.LimitePiomboVelocitaMrtl);
    io.Reale("InclTracSpeedVal", r.InclTracSpeedVal);
    io.Booleano("InvertiPosDX", r.InvertiPosDX);
    io.Booleano("InvertiPosDY", r.InvertiPosDY);
    io.Booleano("InvertiInclDX", r.InvertiInclDX);
    io.Booleano("InvertiInclDY", r.InvertiInclDY);
    io.Booleano("InvertiPisGR", r.InvertiPisGR);
    io.Booleano("InvertiMrtlGR", r.InvertiMrtlGR);
    io.Booleano("InvertiAltSx", r.InvertiAltSx);
    io.Booleano("InvertiAltDx", r.InvertiAltDx);
    io.Booleano("UsaInclinDXIncl", r.UsaInclinDXIncl);
    io.Booleano("UsaInclinDYIncl", r.UsaInclinDYIncl);
    io.Booleano("UsaInclinTracDXIncl", r.UsaInclinTracDXIncl);
    io.Booleano("UsaInclinTracDYIncl", r.UsaInclinTracDYIncl);
    io.Booleano("InvBollaDX", r.InvBollaDX);
    io.Booleano("InvBollaDY", r.InvBollaDY);
    io.Booleano("InvBollaTracDX", r.InvBollaTracDX);
    io.Booleano("InvBollaTracDY", r.InvBollaTracDY);
    io.Booleano("SchedaProporzionale", r.SchedaProporzionale);
    io.Booleano("ImpulsoPistoneContinuo", r.ImpulsoPistoneContinuo);
    io.Booleano("PrecisionePistoneElevata", r.PrecisionePistoneElevata);
    io.Booleano("SpegniPiomboVelocitaMrtl", r.SpegniPiomboVelocitaMrtl);
    io.Booleano("SpegniPiomboBollaMrtl", r.SpegniPiomboBollaMrtl);
    io.Booleano("SpegniPiomboPaloMrtl", r.SpegniPiomboPaloMrtl);
    io.Booleano("BloccaDiscesaMrtl", r.BloccaDiscesaMrtl);
    io.Booleano("AbilitaRisalitaMrtl", r.AbilitaRisalitaMrtl);
    io.Booleano("InclTracSpeedOK", r.InclTracSpeedOK);
}

// The tables of the stored channels: per channel and side the twelve keys
// in their fixed order; sides inside channels, channels ascending.
template <class Io, class Self>
void campiTabelle(const Io& io, Self& r)
{
    struct Tab {
        std::string_view nome;
        // Taking the type from r itself gives a pointer to a const table when a const record is
        // written and to a mutable one when it is read, so one struct fits both.
        decltype(&r.LimitePropMinPos) tab;
    };
    // The row order is the key order within one channel and side. It differs from the declaration
    // order in the class, so the rows should not be sorted to match it.
    const std::array<Tab, 12> tabs{{
        {"LimitePropMinPos", &r.LimitePropMinPos},
        {"LimitePropMaxPos", &r.LimitePropMaxPos},
        {"LimiteProp1MinPos", &r.LimiteProp1MinPos},
        {"LimiteProp1MaxPos", &r.LimiteProp1MaxPos},
        {"LimiteProp2MinPos", &r.LimiteProp2MinPos},
        {"LimiteProp2MaxPos", &r.LimiteProp2MaxPos},
        {"LimitePropMinIncl", &r.LimitePropMinIncl},
        {"LimitePropMaxIncl", &r.LimitePropMaxIncl},
        {"LimiteProp1MinIncl", &r.LimiteProp1MinIncl},
        {"LimiteProp1MaxIncl", &r.LimiteProp1MaxIncl},
        {"LimiteProp2MinIncl", &r.LimiteProp2MinIncl},
        {"LimiteProp2MaxIncl", &r.LimiteProp2MaxIncl},
    }};
    for (int c : TPiantaPaliDev::kCanaliMemorizzati) {
        for (int side = 1; side <= 2; ++side) {
            for (const Tab& t : tabs) {
                // Side 1 has no suffix and side 2 gets "_2": for channel 3, side 2, the key is
                // "PiantaPali_LimiteProp1MaxPos3_2" and the element is [3][1].
                std::string nome(t.nome);
                nome += platform::formatInt(c);
                if (side == 2)
                    nome += "_2";
                io.Intero(nome, (*t.tab)[static_cast<std::size_t>(c)][static_cast<std::size_t>(side - 1)]);
            }
        }
    }
}

} // namespace

TPiantaPaliDev::TPiantaPaliDev()
{
    // Channel 0 is skipped because it has no row of defaults; its elements keep the zeros of their
    // initialisers.
    for (int c = 1; c < kCanali; ++c)
        TabelleCanalePredefinite(c);
}

void TPiantaPaliDev::TabelleCanalePredefinite(int canale)
{
    // Anything outside 1 to 8 is ignored, which keeps the index c - 1 below within the eight rows.
    if (canale < 1 || canale >= kCanali)
        return;
    const std::size_t c = static_cast<std::size_t>(canale);
    const CanaleDefault& d = kDefaults[c - 1];
    // M = (Min + Max) / 2: the lower half ends at M rounded down, the upper
    // half begins at M rounded up.
    const std::int32_t halfDown = (d.min + d.max) / 2;
    // Adding 1 before the division rounds up, which holds because no sum in the table is negative.
    // Channel 6 (0 to 1023) splits into 0-511 and 512-1023; channel 4 (1 to 5) has the whole
    // midpoint 3, which then belongs to both halves.
    const std::int32_t halfUp = (d.min + d.max + 1) / 2;
    // Both sides start equal, and the Pos and Incl tables get the same numbers; they can differ
    // only through later changes or the file.
    for (std::size_t s = 0; s < 2; ++s) {
        LimitePropMinPos[c][s] = d.min;
        LimitePropMaxPos[c][s] = d.max;
        LimitePropMinIncl[c][s] = d.min;
        LimitePropMaxIncl[c][s] = d.max;
        LimiteProp1MinPos[c][s] = d.min;
        LimiteProp1MaxPos[c][s] = halfDown;
        LimiteProp2MinPos[c][s] = halfUp;
        LimiteProp2MaxPos[c][s] = d.max;
        LimiteProp1MinIncl[c][s] = d.min;
        LimiteProp1MaxIncl[c][s] = halfDown;
        LimiteProp2MinIncl[c][s] = halfUp;
        LimiteProp2MaxIncl[c][s] = d.max;
    }
    LimitePropLim[c] = d.lim;
    LimitePropScl[c] = d.scl;
}

void TPiantaPaliDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    const DevReader io(FInf, Sez, kPrefisso);
    campiSempliciDevPiantaPali(io, *this);
    campiTabelle(io, *this);
    // These are the channels from 1 to 8 that kCanaliMemorizzati leaves out. The two lists must
    // stay disjoint: a channel added there but left here would be read from the file and then
    // overwritten with its defaults at once.
    for (int c : {1, 4, 7, 8})
        TabelleCanalePredefinite(c);
}

void TPiantaPaliDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    const DevWriter io(FInf, Sez, kPrefisso);
    campiSempliciDevPiantaPali(io, *this);
    // Writes the stored channels only, so changes made to the tables of channels 1, 4, 7 and 8 do
    // not reach the file.
    campiTabelle(io, *this);
}

void TPiantaPaliDeviceDev::Importa(const IniFile& FInf, std::string_view Sez)
{
    // The record is mutable here and const in Esporta; Campi deduces this from *this and needs no
    // second version.
    Campi(DevReader(FInf, Sez, kPrefisso), *this);
}

void TPiantaPaliDeviceDev::Esporta(IniFile& FInf, std::string_view Sez) const
{
    Campi(DevWriter(FInf, Sez, kPrefisso), *this);
}

} // namespace velkor

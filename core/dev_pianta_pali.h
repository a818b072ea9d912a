// Settings of the post and pile planter: the planter controller (its two
// serial or LAN boards, the mast and tractor bubbles, the limits of the
// hydraulic control and the proportional tables of the hydraulic channels)
// and the indicator and centring device.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ini_file.h"

namespace velkor {

// Holds the planter settings as plain public fields. The initialisers double as the file defaults:
// reading into a new object leaves them wherever a key is missing, while reading into an object
// already in use leaves its current values instead. Start from a new object when old values must
// not carry over.
class TPiantaPaliDev {
public:
    // Put before every key with a "_" between, so Porta1 is stored as "PiantaPali_Porta1".
    static constexpr std::string_view kPrefisso = "PiantaPali";
    // One more than the highest channel, so that a channel number can index the arrays directly
    // without subtracting 1.
    static constexpr int kCanali = 9; // hydraulic channels 0 to 8; 0 is unused

    // A proportional table: [channel][side - 1], channels 0 to 8, sides 1, 2.
    using TabellaProp = std::array<std::array<std::int32_t, 2>, kCanali>;

    // Fills the tables, limits and scales of channels 1 to 8, which the initialisers below leave
    // at zero.
    TPiantaPaliDev();

    std::string Porta1 = "COM2";
    std::string Porta2;
    // Kept as text, so the leading zero survives a load and a save.
    std::string Cmd1 = "01";
    std::string Cmd2;
    std::string Indirizzo1 = "192.168.1.201";
    std::string Indirizzo2;
    std::string IndirBolla;
    // The Chr and Asx fields are strings even where they hold a digit; they go through Testo and
    // are not converted to numbers.
    std::string ChrBollaDX = "0";
    std::string ChrBollaDY = "0";
    std::string AsxBollaDX = "X";
    std::string AsxBollaDY = "Y";
    std::string ChrBollaTracDX = "1";
    std::string ChrBollaTracDY = "1";
    std::string AsxBollaTracDX = "X";
    std::string AsxBollaTracDY = "Y";
    std::int32_t BaudRate1 = 115200;
    std::int32_t BaudRate2 = 115200;
    std::int32_t Attesa = 500;
    // The default range is even around this value: 25000 - 12500 = 12500 and 25000 + 12500 =
    // 37500. Reading does not tie the three together, so each can be changed alone.
    std::int32_t BollaDX = 25000;
    std::int32_t MinBollaDX = 12500;
    std::int32_t MaxBollaDX = 37500;
    // The four Num fields default to 1, 2, 3 and 4, a different number for each bubble axis.
    std::int32_t NumBollaDX = 1;
    std::int32_t BollaDY = 25000;
    std::int32_t MinBollaDY = 12500;
    std::int32_t MaxBollaDY = 37500;
    std::int32_t NumBollaDY = 2;
    std::int32_t BollaTracDX = 25000;
    std::int32_t MinBollaTracDX = 12500;
    std::int32_t MaxBollaTracDX = 37500;
    std::int32_t NumBollaTracDX = 3;
    std::int32_t BollaTracDY = 25000;
    std::int32_t MinBollaTracDY = 12500;
    std::int32_t MaxBollaTracDY = 37500;
    std::int32_t NumBollaTracDY = 4;
    std::int32_t TentRicSerial = 3;
    std::int32_t LimitePropPisGo = 300; // key "PiantaPali_LimitePropPisDn"
    std::int32_t LimitePropPisRt = 200; // key "PiantaPali_LimitePropPisUp"
    std::int32_t LimitePropAltUp = 400;
    std::int32_t LimitePropAltDn = 300;
    std::int32_t LimitePropAltNo = 700;
    // Real values with keys of their own, separate from the integer BollaDX group above; neither
    // is computed from the other here.
    double BollaDblDX = 0.0;
    double BollaDblDY = 0.0;
    double BollaDblTracDX = 0.0;
    double BollaDblTracDY = 0.0;
    double LimiteMinPos = 0.5; // cm
    double LimiteMaxPos = 30.0;
    double LimiteMinIncl = 0.1;
    double LimiteMaxIncl = 5.0;
    double LimiteMaxPisDx = 30.0;
    double LimiteMaxPisDy = 30.0;
    double LimiteMinAlt = 0.0;
    double LimiteDislCent = 40.0;
    double LimitePiomboVelocitaMrtl = 0.5;
    double InclTracSpeedVal = 5.0;
    bool InvertiPosDX = false;
    bool InvertiPosDY = false;
    bool InvertiInclDX = false;
    bool InvertiInclDY = false;
    bool InvertiPisGR = false;
    bool InvertiMrtlGR = false;
    bool InvertiAltSx = false;
    bool InvertiAltDx = false;
    bool UsaInclinDXIncl = true;
    bool UsaInclinDYIncl = false;
    bool UsaInclinTracDXIncl = true;
    bool UsaInclinTracDYIncl = false;
    bool InvBollaDX = false;
    bool InvBollaDY = false;
    bool InvBollaTracDX = false;
    bool InvBollaTracDY = false;
    bool SchedaProporzionale = false;
    bool ImpulsoPistoneContinuo = false;
    bool PrecisionePistoneElevata = false;
    bool SpegniPiomboVelocitaMrtl = false;
    bool SpegniPiomboBollaMrtl = false;
    bool SpegniPiomboPaloMrtl = false;
    bool BloccaDiscesaMrtl = false;
    bool AbilitaRisalitaMrtl = false;
    bool InclTracSpeedOK = false;

    // Zero until the constructor body runs; afterwards only channel 0 is still zero.
    TabellaProp LimitePropMinPos{};
    TabellaProp LimitePropMaxPos{};
    TabellaProp LimitePropMinIncl{};
    TabellaProp LimitePropMaxIncl{};
    // By default the Prop1 tables cover the lower half of a channel's range and the Prop2 tables
    // the upper half. For channel 3, with 0 to 600, that is 0-300 and 300-600.
    TabellaProp LimiteProp1MinPos{};
    TabellaProp LimiteProp1MaxPos{};
    TabellaProp LimiteProp2MinPos{};
    TabellaProp LimiteProp2MaxPos{};
    TabellaProp LimiteProp1MinIncl{};
    TabellaProp LimiteProp1MaxIncl{};
    TabellaProp LimiteProp2MinIncl{};
    TabellaProp LimiteProp2MaxIncl{};
    // Limit and scale per channel; not stored in the file.
    std::array<std::int32_t, kCanali> LimitePropLim{};
    // Importa sets both arrays back to the defaults for channels 1, 4, 7 and 8, but leaves them as
    // they are for channels 2, 3, 5 and 6.
    std::array<std::int32_t, kCanali> LimitePropScl{};

    // Channels 2, 3, 5 and 6 are read from the file; channels 1, 4, 7 and 8
    // are put back to their defaults at every reading.
    void Importa(const IniFile& FInf, std::string_view Sez);
    // Writes every plain field, even one still at its default, and the tables of the channels
    // listed in kCanaliMemorizzati.
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // The channels whose tables are stored.
    static constexpr std::array<int, 4> kCanaliMemorizzati{2, 3, 5, 6};

    // Compares every field, including the tables and limits that are not stored, and the doubles
    // exactly. Two objects can therefore differ although they would write the same keys and
    // values.
    bool operator==(const TPiantaPaliDev&) const = default;

private:
    // Overwrites all twelve tables, the limit and the scale of one channel, on both sides; a
    // number outside 1 to 8 does nothing.
    void TabelleCanalePredefinite(int canale);
};

// Indicator and centring device of the planter.
class TPiantaPaliDeviceDev {
public:
    // Begins like the planter's prefix, but the "_" after it keeps the keys apart:
    // "PiantaPali_BollaDblDX" and "PiantaPaliDevice_BollaDblDX" can share a section.
    static constexpr std::string_view kPrefisso = "PiantaPaliDevice";

    std::string Porta = "COM2";
    // A string, not the number 111: it is stored and read back character by character.
    std::string CmdCentramento = "111";
    std::string CmdPiombo = "1";
    std::string ChrBollaDX = "0";
    std::string ChrBollaDY = "0";
    std::string AsxBollaDX = "X";
    std::string AsxBollaDY = "Y";
    std::int32_t BaudRate = 115200;
    std::int32_t AngoloMin = 1;
    std::int32_t AngoloMax = 20;
    double BollaDblDX = 0.0;
    double BollaDblDY = 0.0;
    bool BollaAttiva = false;
    bool UsaBollaDX = true;
    bool UsaBollaDY = true;
    bool InvBollaDX = false;
    bool InvBollaDY = false;

    // Keeps the current value of each field whose key is missing, so the result depends on what
    // the object held before.
    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // The one list of keys for both directions: Self is deduced as const when writing. A field
    // left out here would still count in the comparison below but would not be saved.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        io.Testo("Porta", r.Porta);
        io.Testo("CmdCentramento", r.CmdCentramento);
        io.Testo("CmdPiombo", r.CmdPiombo);
        io.Testo("ChrBollaDX", r.ChrBollaDX);
        io.Testo("ChrBollaDY", r.ChrBollaDY);
        io.Testo("AsxBollaDX", r.AsxBollaDX);
        io.Testo("AsxBollaDY", r.AsxBollaDY);
        io.Intero("BaudRate", r.BaudRate);
        io.Intero("AngoloMin", r.AngoloMin);
        io.Intero("AngoloMax", r.AngoloMax);
        io.Reale("BollaDblDX", r.BollaDblDX);
        io.Reale("BollaDblDY", r.BollaDblDY);
        io.Booleano("BollaAttiva", r.BollaAttiva);
        io.Booleano("UsaBollaDX", r.UsaBollaDX);
        io.Booleano("UsaBollaDY", r.UsaBollaDY);
        io.Booleano("InvBollaDX", r.InvBollaDX);
        io.Booleano("InvBollaDY", r.InvBollaDY);
    }

    bool operator==(const TPiantaPaliDeviceDev&) const = default;
};

} // namespace velkor

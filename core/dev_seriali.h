// Settings of the serial implement devices with plain keys only: crawler
// steering, plumb lock, seed-flow monitor, distance meter, grain humidity
// sensor, combine scanner and grape-harvester bin laser. (The yield map and
// the trial-plot seeder, which also keep lists, have files of their own.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ini_file.h"

namespace velkor {

// Crawler steering device. PropPos chooses the control of the two output
// channels: least, largest and working value of the command are the LimiteProp
// values in proportional control and the LimiteTimer values in timed control;
// InvertiPos swaps the two directions.
class TDspCaterpillarDev {
public:
    // Handed to the reader and the writer alike, so import and export agree on it. Changing it
    // changes where both look, and settings saved under the old prefix would no longer be matched.
    static constexpr std::string_view kPrefisso = "DspCaterpillar";

    std::string Porta = "COM2";
    // Kept as text because the leading zero is part of the value; an integer would turn "01" into
    // 1.
    std::string Cmd = "01";
    std::int32_t BaudRate = 115200;
    // The timed and proportional sets are stored side by side, and both are read and written
    // whatever PropPos says. Switching the control therefore loses neither set.
    std::int32_t LimiteTimerMinPos = 0;
    std::int32_t LimiteTimerMaxPos = 1000;
    std::int32_t LimitePropValPos = 1023;
    std::int32_t LimitePropMinPos = 0;
    std::int32_t LimitePropMaxPos = 1023;
    std::int32_t LimiteTimerValPos = 1000;
    std::int32_t LimiteTimerLimPos = 9999;
    std::int32_t LimitePropLimPos = 1023;
    // These two are real numbers and go through Reale, unlike the whole-number limits above that
    // go through Intero.
    double LimiteMinPos = 0.0;
    double LimiteMaxPos = 30.0;
    bool PropPos = false;
    bool InvertiPos = false;

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // Self is the plain class when importing and the const class when exporting, so one body both
    // fills and saves the fields. Io must offer Testo, Intero, Reale and Booleano, callable on a
    // const object. A new member has to be added here too: otherwise it is neither read nor
    // written, although operator== still compares it.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        // The quoted names are the stored keys and are independent of the member names. A member
        // can be renamed freely, but changing the text cuts the link with files already written.
        io.Testo("Porta", r.Porta);
        io.Testo("Cmd", r.Cmd);
        io.Intero("BaudRate", r.BaudRate);
        io.Intero("LimiteTimerMinPos", r.LimiteTimerMinPos);
        io.Intero("LimiteTimerMaxPos", r.LimiteTimerMaxPos);
        io.Intero("LimitePropValPos", r.LimitePropValPos);
        io.Intero("LimitePropMinPos", r.LimitePropMinPos);
        io.Intero("LimitePropMaxPos", r.LimitePropMaxPos);
        io.Intero("LimiteTimerValPos", r.LimiteTimerValPos);
        io.Intero("LimiteTimerLimPos", r.LimiteTimerLimPos);
        io.Intero("LimitePropLimPos", r.LimitePropLimPos);
        io.Reale("LimiteMinPos", r.LimiteMinPos);
        io.Reale("LimiteMaxPos", r.LimiteMaxPos);
        io.Booleano("PropPos", r.PropPos);
        io.Booleano("InvertiPos", r.InvertiPos);
    }

    // Compares every member, the doubles exactly: 30.0 and 30.0000001 count as different settings.
    bool operator==(const TDspCaterpillarDev&) const = default;
};

// Plumb lock.
class TDspControlloPiomboDev {
public:
    static constexpr std::string_view kPrefisso = "DspControlloPiombo";

    std::string Porta = "COM2";
    // The default ends in a letter, so this value could not be held as a number.
    std::string Cmd = "01A";
    std::int32_t BaudRate = 115200;
    std::int32_t LimiteBlocco = 10;

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // Same scheme as the crawler's list: the class is non-const on import and const on export, and
    // a member left out here would not be saved.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        io.Testo("Porta", r.Porta);
        io.Testo("Cmd", r.Cmd);
        io.Intero("BaudRate", r.BaudRate);
        io.Intero("LimiteBlocco", r.LimiteBlocco);
    }

    bool operator==(const TDspControlloPiomboDev&) const = default;
};

// Seed-flow monitor.
class TDspControlloSemiDev {
public:
    static constexpr std::string_view kPrefisso = "DspControlloSemi";

    std::string Porta = "COM2";
    std::string Cmd = "01";
    std::int32_t BaudRate = 115200;
    // The limit is applied by Importa after Campi has run, so a value assigned directly to this
    // member is not limited.
    std::int32_t NumAlarms = 32; // sensors watched; read at most kMaxDevListCount
    std::int32_t NumRows = 1;    // rows of sensor cells shown

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // Campi only transfers the values. The limit on NumAlarms sits in Importa, so calling Campi
    // directly with a reader would bypass it.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        io.Testo("Porta", r.Porta);
        io.Testo("Cmd", r.Cmd);
        io.Intero("BaudRate", r.BaudRate);
        io.Intero("NumAlarms", r.NumAlarms);
        io.Intero("NumRows", r.NumRows);
    }

    bool operator==(const TDspControlloSemiDev&) const = default;
};

// Distance meter.
class TDspDistanziometroDev {
public:
    static constexpr std::string_view kPrefisso = "DspDistanziometro";

    std::string Porta = "COM2";
    // Text, so that "00" keeps both characters; as an integer it would shrink to 0.
    std::string Chr = "00";
    std::int32_t BaudRate = 19200;

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // The three keys cover all the data members, so what operator== compares is exactly what is
    // transferred.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        io.Testo("Porta", r.Porta);
        io.Testo("Chr", r.Chr);
        io.Intero("BaudRate", r.BaudRate);
    }

    bool operator==(const TDspDistanziometroDev&) const = default;
};

// Grain humidity sensor. Its multiplier is stored under "FattMoltUmidita".
class TDspMappeDiResaSensoreUmiditaDev {
public:
    static constexpr std::string_view kPrefisso = "DspMappeDiResaSensoreUmidita";

    std::string Porta = "COM2";
    std::int32_t BaudRate = 9600;
    // A whole number, so a fractional multiplier cannot be held; the default 1 leaves a multiplied
    // value unchanged.
    std::int32_t FattMolt = 1;

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        io.Testo("Porta", r.Porta);
        io.Intero("BaudRate", r.BaudRate);
        // Here key and member differ on purpose of storage: the file knows the longer name. Making
        // the key match the member would miss the value in existing files.
        io.Intero("FattMoltUmidita", r.FattMolt);
    }

    bool operator==(const TDspMappeDiResaSensoreUmiditaDev&) const = default;
};

// Combine scanner.
class TDspScannerMietitrebbiaDev {
public:
    static constexpr std::string_view kPrefisso = "DspScannerMietitrebbia";

    std::string Porta = "COM2";
    // CmdScan and CmdSens are two separate commands with their own keys; both are text, which
    // keeps the leading zero of "02".
    std::string CmdScan = "BB";
    std::string CmdSens = "02";
    std::int32_t BaudRate = 115200;
    // Lower and upper end of one range, stored as independent keys; Importa does not compare one
    // with the other.
    std::int32_t AreaMin = 10;
    std::int32_t AreaMax = 100;
    std::int32_t TensioneSuUmidita = 23; // voltage-to-humidity factor
    std::int32_t Utilizzati = 1;         // sensors used

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // Five of the eight fields are integers passed through the same Intero call, so a key paired
    // with the wrong member would still compile. Check each pair when adding one.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        io.Testo("Porta", r.Porta);
        io.Testo("CmdScan", r.CmdScan);
        io.Testo("CmdSens", r.CmdSens);
        io.Intero("BaudRate", r.BaudRate);
        io.Intero("AreaMin", r.AreaMin);
        io.Intero("AreaMax", r.AreaMax);
        io.Intero("TensioneSuUmidita", r.TensioneSuUmidita);
        io.Intero("Utilizzati", r.Utilizzati);
    }

    bool operator==(const TDspScannerMietitrebbiaDev&) const = default;
};

// Grape-harvester bin laser: channels of the left and right distance meters
// and the bin measures (heights H, lengths L).
class TDspVendemmiatriceDev {
public:
    static constexpr std::string_view kPrefisso = "DspVendemmiatrice";

    std::string Porta = "COM2";
    // The two defaults differ so that the left and right meters start on separate channels.
    std::string ChrDistSx = "00";
    std::string ChrDistDx = "01";
    std::int32_t BaudRate = 19200;
    // Sx and Dx measures are independent, so the two sides may have different shapes. All twelve
    // start at 0.0 until they are set or imported.
    double MisH1Sx = 0.0;
    double MisH2Sx = 0.0;
    double MisH1Dx = 0.0;
    double MisH2Dx = 0.0;
    double MisL1Sx = 0.0;
    double MisL2Sx = 0.0;
    double MisL3Sx = 0.0;
    double MisL4Sx = 0.0;
    double MisL1Dx = 0.0;
    double MisL2Dx = 0.0;
    double MisL3Dx = 0.0;
    double MisL4Dx = 0.0;

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // The text fields and the baud rate come first, then the twelve measures, each under a key
    // equal to its member name.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        io.Testo("Porta", r.Porta);
        io.Testo("ChrDistSx", r.ChrDistSx);
        io.Testo("ChrDistDx", r.ChrDistDx);
        io.Intero("BaudRate", r.BaudRate);
        // All twelve measures are doubles, so swapping two members compiles. Because import and
        // export share this list, a swap would also survive a save and reload unnoticed, while
        // older files would load the two values exchanged.
        io.Reale("MisH1Sx", r.MisH1Sx);
        io.Reale("MisH2Sx", r.MisH2Sx);
        io.Reale("MisH1Dx", r.MisH1Dx);
        io.Reale("MisH2Dx", r.MisH2Dx);
        io.Reale("MisL1Sx", r.MisL1Sx);
        io.Reale("MisL2Sx", r.MisL2Sx);
        io.Reale("MisL3Sx", r.MisL3Sx);
        io.Reale("MisL4Sx", r.MisL4Sx);
        io.Reale("MisL1Dx", r.MisL1Dx);
        io.Reale("MisL2Dx", r.MisL2Dx);
        io.Reale("MisL3Dx", r.MisL3Dx);
        io.Reale("MisL4Dx", r.MisL4Dx);
    }

    // An exact comparison of all members: a measure that differs only in its last digit makes two
    // settings unequal.
    bool operator==(const TDspVendemmiatriceDev&) const = default;
};

} // namespace velkor

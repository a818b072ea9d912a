// Settings of the Industry 4.0 layer: the sensor boards (two per tool
// configuration: board 0 on the implement, board 1 in the tractor box), the
// automatic implement cylinder and the five implement models.
//
// The implement-model records also read their keys under the older names,
// without the leading "Ind" ("Fresa_SecAttesa" for "IndFresa_SecAttesa"),
// when the new name is missing; they always write the new names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ini_file.h"

namespace velkor {

// One sensor board. Most sensor ranges are pairs: element 0 for one
// communication mode of the board, element 1 for the other (ModComunicaz),
// stored as one key "a;b".
class TIndustria40Dev {
public:
    // The two boards can share one section because their prefixes differ: "Industria40_Cmd1" and
    // "Industria40Box_Cmd1" are separate keys.
    static constexpr std::string_view kPrefisso = "Industria40";
    static constexpr std::string_view kPrefissoBox = "Industria40Box";
    using Coppia = std::array<std::int32_t, 2>;

    // Tag 0: the implement board; tag 1: the tractor box, which starts with
    // the box's own address, command and pressure range.
    explicit TIndustria40Dev(int Tag = 0);

    // This default, Cmd1 and MaxBarPress are the values the constructor replaces for tag 1; the
    // rest are common to both boards.
    std::string Indirizzo1 = "192.168.1.201";
    std::string Indirizzo2;
    std::string Porta1 = "COM2";
    std::string Porta2;
    std::string Cmd1 = "01";
    std::string Cmd2;
    std::string CmdIncl1 = "00X";
    std::string CmdIncl2;
    std::int32_t BaudRate1 = 115200;
    std::int32_t BaudRate2 = 115200;
    std::int32_t Attesa1 = 200;
    std::int32_t Attesa2 = 200;
    std::int32_t VoltAttiva = 11;
    std::int32_t SecondiContatore = 60;
    // Selects which element of the pairs below applies, so a change of mode needs no change to the
    // stored ranges.
    std::int32_t ModComunicaz = 0;
    // Each centre lies midway between its limits in both modes: 250 and 750 give 500, 12500 and
    // 37500 give 25000.
    Coppia BollaDX{500, 25000};
    Coppia MinBollaDX{250, 12500};
    Coppia MaxBollaDX{750, 37500};
    Coppia BollaDY{500, 25000};
    Coppia MinBollaDY{250, 12500};
    Coppia MaxBollaDY{750, 37500};
    // The second mode does not start at zero: its default range is 10000 to 50000, against 0 to
    // 1000 for the first. A value from one mode therefore can't be converted to the other by a
    // plain factor.
    Coppia MinPressostato{0, 10000};
    Coppia MaxPressostato{1000, 50000};
    Coppia MinProssimetro{0, 10000};
    Coppia MaxProssimetro{1000, 50000};
    Coppia MinUltrasuoni{0, 10000};
    Coppia MaxUltrasuoni{1000, 50000};
    Coppia MinInclinometro{0, 10000};
    Coppia MaxInclinometro{1000, 50000};
    // These two are single factors and not limits, but they too depend on the mode and so are kept
    // as pairs.
    Coppia FlussoSuLitri{65, 1015};
    Coppia TensioneSuVolt{250, 4065};
    double BollaDblDX = 0.0;
    double BollaDblDY = 0.0;
    double MinBarPress = 0.0;
    // The box default is 250.0, set by the constructor and again by Importa for tag 1.
    double MaxBarPress = 2.0;
    double MinInclinDouble = 0.0;
    double MaxInclinDouble = 90.0;
    double MinTemperatura = 10.0;
    double MaxTemperatura = 100.0;
    bool InvBollaDX = false;
    bool InvBollaDY = false;
    bool PressostatoInBar = false;
    bool ContatoreGiri = true;

    // Board 1 first puts back its three box defaults (address, Cmd1,
    // MaxBarPress), which stand for keys the box section lacks.
    void Importa(const IniFile& FInf, std::string_view Sez, int Tag);
    // The tag picks the prefix only; the values written are those of this record, whichever board
    // it was built for.
    void Esporta(IniFile& FInf, std::string_view Sez, int Tag) const;

    // Any tag other than 1 gives the implement prefix, in line with the constructor, which treats
    // just 1 as the box. The returned view points to a constant and stays valid.
    static std::string_view Prefisso(int Tag) { return Tag == 1 ? kPrefissoBox : kPrefisso; }

    // Besides the text, integer, real and boolean calls, Io must offer Coppia for the two-element
    // ranges.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        io.Testo("Indirizzo1", r.Indirizzo1);
        io.Testo("Indirizzo2", r.Indirizzo2);
        io.Testo("Porta1", r.Porta1);
        io.Testo("Porta2", r.Porta2);
        io.Testo("Cmd1", r.Cmd1);
        io.Testo("Cmd2", r.Cmd2);
        io.Testo("CmdIncl1", r.CmdIncl1);
        io.Testo("CmdIncl2", r.CmdIncl2);
        io.Intero("BaudRate1", r.BaudRate1);
        io.Intero("BaudRate2", r.BaudRate2);
        io.Intero("Attesa1", r.Attesa1);
        io.Intero("Attesa2", r.Attesa2);
        io.Intero("VoltAttiva", r.VoltAttiva);
        io.Intero("SecondiContatore", r.SecondiContatore);
        io.Intero("ModComunicaz", r.ModComunicaz);
        // Both elements travel in one key, so the default here is stored as "500;25000". This
        // Coppia is a method of Io and does not clash with the type alias of the same name.
        io.Coppia("BollaDX", r.BollaDX);
        io.Coppia("MinBollaDX", r.MinBollaDX);
        io.Coppia("MaxBollaDX", r.MaxBollaDX);
        io.Coppia("BollaDY", r.BollaDY);
        io.Coppia("MinBollaDY", r.MinBollaDY);
        io.Coppia("MaxBollaDY", r.MaxBollaDY);
        io.Coppia("MinPressostato", r.MinPressostato);
        io.Coppia("MaxPressostato", r.MaxPressostato);
        io.Coppia("MinProssimetro", r.MinProssimetro);
        io.Coppia("MaxProssimetro", r.MaxProssimetro);
        io.Coppia("MinUltrasuoni", r.MinUltrasuoni);
        io.Coppia("MaxUltrasuoni", r.MaxUltrasuoni);
        io.Coppia("MinInclinometro", r.MinInclinometro);
        io.Coppia("MaxInclinometro", r.MaxInclinometro);
        io.Coppia("FlussoSuLitri", r.FlussoSuLitri);
        io.Coppia("TensioneSuVolt", r.TensioneSuVolt);
        io.Reale("BollaDblDX", r.BollaDblDX);
        io.Reale("BollaDblDY", r.BollaDblDY);
        io.Reale("MinBarPress", r.MinBarPress);
        io.Reale("MaxBarPress", r.MaxBarPress);
        io.Reale("MinInclinDouble", r.MinInclinDouble);
        io.Reale("MaxInclinDouble", r.MaxInclinDouble);
        io.Reale("MinTemperatura", r.MinTemperatura);
        io.Reale("MaxTemperatura", r.MaxTemperatura);
        io.Booleano("InvBollaDX", r.InvBollaDX);
        io.Booleano("InvBollaDY", r.InvBollaDY);
        io.Booleano("PressostatoInBar", r.PressostatoInBar);
        io.Booleano("ContatoreGiri", r.ContatoreGiri);
    }

    // Compares the elements of both modes, so records that differ only in the mode not in use
    // still count as different.
    bool operator==(const TIndustria40Dev&) const = default;
};

// Automatic implement cylinder (meanings as for the crawler steering device).
class TIndustria40AutoDev {
public:
    // Begins like the board prefixes but ends differently, so the cylinder's "SecAttesa" can't
    // meet a board key.
    static constexpr std::string_view kPrefisso = "Industria40Auto";

    // The timer and proportional limits form two separate groups. In each, the default Val equals
    // the default Max: 100 for the timer and 600 for the proportional one.
    std::int32_t LimiteTimerMinPos = 0;
    std::int32_t LimiteTimerMaxPos = 100;
    std::int32_t LimitePropValPos = 600;
    std::int32_t LimitePropMinPos = 0;
    std::int32_t LimitePropMaxPos = 600;
    std::int32_t LimiteTimerValPos = 100;
    // The default lies well above the timer maximum of 100, while the proportional counterpart
    // equals its maximum of 600.
    std::int32_t LimiteTimerLimPos = 999;
    std::int32_t LimitePropLimPos = 600;
    double SecAttesa = 0.1;
    // The default travel is 0 to 30 cm, kept as real numbers unlike the integer limits above.
    double LimiteMinPos = 0.0; // cm
    double LimiteMaxPos = 30.0;
    bool PropPos = false;
    bool InvertiPos = false;

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // Integers go first, then reals, then booleans, which is not a requirement of the reader but
    // fixes the order in which the calls are made.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        io.Intero("LimiteTimerMinPos", r.LimiteTimerMinPos);
        io.Intero("LimiteTimerMaxPos", r.LimiteTimerMaxPos);
        io.Intero("LimitePropValPos", r.LimitePropValPos);
        io.Intero("LimitePropMinPos", r.LimitePropMinPos);
        io.Intero("LimitePropMaxPos", r.LimitePropMaxPos);
        io.Intero("LimiteTimerValPos", r.LimiteTimerValPos);
        io.Intero("LimiteTimerLimPos", r.LimiteTimerLimPos);
        io.Intero("LimitePropLimPos", r.LimitePropLimPos);
        io.Reale("SecAttesa", r.SecAttesa);
        io.Reale("LimiteMinPos", r.LimiteMinPos);
        io.Reale("LimiteMaxPos", r.LimiteMaxPos);
        io.Booleano("PropPos", r.PropPos);
        io.Booleano("InvertiPos", r.InvertiPos);
    }

    bool operator==(const TIndustria40AutoDev&) const = default;
};

// Rotary tiller.
class TIndFresaDev {
public:
    // Must keep its leading "Ind", since the older key names are formed by dropping it.
    static constexpr std::string_view kPrefisso = "IndFresa";

    double SecAttesa = 1.0;

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // A single key, but with the same shape as the larger records so that Importa and Esporta look
    // alike everywhere.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        io.Reale("SecAttesa", r.SecAttesa);
    }

    bool operator==(const TIndFresaDev&) const = default;
};

// Planter.
class TIndPiantatriceDev {
public:
    // The older form of a key here is, for example, "Piantatrice_LarghezzaBarra".
    static constexpr std::string_view kPrefisso = "IndPiantatrice";

    // The fruit trolley has a field and key of the same name with a default of 1000; the prefixes
    // keep the two apart.
    std::int32_t MinValorePress = 48;
    double LarghezzaBarra = 8.0;

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // Self is const on saving, so the same two calls can read from a record that must not change.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        io.Intero("MinValorePress", r.MinValorePress);
        io.Reale("LarghezzaBarra", r.LarghezzaBarra);
    }

    bool operator==(const TIndPiantatriceDev&) const = default;
};

// Fruit-harvest trolley.
class TIndRaccogliFruttaDev {
public:
    // The older keys of this record begin with "RaccogliFrutta_".
    static constexpr std::string_view kPrefisso = "IndRaccogliFrutta";

    // The default gross window spans 6000 to 12000, so the upper limit is twice the lower one.
    std::int32_t MinLordo = 6000;
    std::int32_t MaxLordo = 12000;
    std::int32_t MinValorePress = 1000;
    std::int32_t DiffValoriPeso = 400;
    // An integer setting stored apart from the real PuntiSuKili below; changing one does not
    // recalculate the other.
    std::int32_t NettoPtSuKg = 1600;
    std::int32_t VariazNetto = 800;
    double PuntiSuKili = 8.0;
    // A fraction, so it has to go through Reale; an integer call would lose the 0.6.
    double RapportoAree = 0.6;
    bool RegistraPesata = true;

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // Shared by both directions; a field added to the trolley needs its line here as well as a
    // default above.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        io.Intero("MinLordo", r.MinLordo);
        io.Intero("MaxLordo", r.MaxLordo);
        io.Intero("MinValorePress", r.MinValorePress);
        io.Intero("DiffValoriPeso", r.DiffValoriPeso);
        io.Intero("NettoPtSuKg", r.NettoPtSuKg);
        io.Intero("VariazNetto", r.VariazNetto);
        io.Reale("PuntiSuKili", r.PuntiSuKili);
        io.Reale("RapportoAree", r.RapportoAree);
        io.Booleano("RegistraPesata", r.RegistraPesata);
    }

    bool operator==(const TIndRaccogliFruttaDev&) const = default;
};

// Round baler.
class TIndRotopressaDev {
public:
    // Separates this record from the grape harvester, which uses the same two key names.
    static constexpr std::string_view kPrefisso = "IndRotopressa";

    // Both waits start at zero, unlike the tiller's single wait of 1.0.
    double SecAttesa1 = 0.0;
    double SecAttesa2 = 0.0;

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // The 1 and 2 in the keys belong to the names themselves and are not array numbers.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        io.Reale("SecAttesa1", r.SecAttesa1);
        io.Reale("SecAttesa2", r.SecAttesa2);
    }

    bool operator==(const TIndRotopressaDev&) const = default;
};

// Grape harvester.
class TIndVendemmiatriceDev {
public:
    // With this prefix "SecAttesa1" is stored as "IndVendemmiatrice_SecAttesa1", so the baler's
    // value is left alone.
    static constexpr std::string_view kPrefisso = "IndVendemmiatrice";

    // Same fields and defaults as the baler, yet a distinct type, so the two can't be assigned or
    // compared by mistake.
    double SecAttesa1 = 0.0;
    double SecAttesa2 = 0.0;

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // Independent of the baler's list; a key added there does not appear here.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        io.Reale("SecAttesa1", r.SecAttesa1);
        io.Reale("SecAttesa2", r.SecAttesa2);
    }

    bool operator==(const TIndVendemmiatriceDev&) const = default;
};

} // namespace velkor

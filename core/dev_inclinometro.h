// Settings of the implement inclinometer read by the inclinometer manager.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ini_file.h"

namespace velkor {

// Holds two sets of axis settings, the second marked by a "2" in the name. The letter pairs and
// the integer ranges exist just once, without a second set.
class TInclinometroDev {
public:
    // Keeps these keys apart from the autosteer ones, which use many of the same names, such as
    // "ChrBollaDX".
    static constexpr std::string_view kPrefisso = "Inclinometro";

    std::string Porta = "COM2";
    std::string ChrBollaDX = "0";
    std::string ChrBollaDY = "0";
    std::string AsxBollaDX = "X";
    std::string AsxBollaDY = "Y";
    // The second set differs from the first in its default channel text, "1" in place of "0"; the
    // axis letters are the same.
    std::string ChrBolla2DX = "1";
    std::string ChrBolla2DY = "1";
    std::string AsxBolla2DX = "X";
    std::string AsxBolla2DY = "Y";
    std::string LtrSxBollaDX = "A";
    std::string LtrDxBollaDX = "Z";
    std::string LtrSxBollaDY = "B";
    std::string LtrDxBollaDY = "Z";
    // Speeds of the two protocols.
    std::array<std::int32_t, 2> BaudRate{115200, 9600};
    // The default centre lies midway between its limits: (12500 + 37500) / 2 = 25000, or 12500 to
    // either side. The three values are stored separately, so moving one leaves the others as they
    // are.
    std::int32_t BollaDX = 25000;
    std::int32_t MinBollaDX = 12500;
    std::int32_t MaxBollaDX = 37500;
    std::int32_t BollaDY = 25000;
    std::int32_t MinBollaDY = 12500;
    std::int32_t MaxBollaDY = 37500;
    double BollaDblDX = 0.0;
    double BollaDblDY = 0.0;
    double BollaDbl2DX = 0.0;
    double BollaDbl2DY = 0.0;
    // In both sets DX starts enabled and DY disabled, unlike the autosteer record, where both
    // start enabled.
    bool UsaBollaDX = true;
    bool UsaBollaDY = false;
    bool InvBollaDX = false;
    bool InvBollaDY = false;
    bool UsaBolla2DX = true;
    bool UsaBolla2DY = false;
    bool InvBolla2DX = false;
    bool InvBolla2DY = false;

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // Used for loading and saving alike; a field and its key are tied together only here.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        io.Testo("Porta", r.Porta);
        io.Testo("ChrBollaDX", r.ChrBollaDX);
        io.Testo("ChrBollaDY", r.ChrBollaDY);
        io.Testo("AsxBollaDX", r.AsxBollaDX);
        io.Testo("AsxBollaDY", r.AsxBollaDY);
        io.Testo("ChrBolla2DX", r.ChrBolla2DX);
        io.Testo("ChrBolla2DY", r.ChrBolla2DY);
        io.Testo("AsxBolla2DX", r.AsxBolla2DX);
        io.Testo("AsxBolla2DY", r.AsxBolla2DY);
        io.Testo("LtrSxBollaDX", r.LtrSxBollaDX);
        io.Testo("LtrDxBollaDX", r.LtrDxBollaDX);
        io.Testo("LtrSxBollaDY", r.LtrSxBollaDY);
        io.Testo("LtrDxBollaDY", r.LtrDxBollaDY);
        // The "_2" ending marks the second array element, whereas the "2" inside names like
        // "ChrBolla2DX" marks the second axis set.
        io.Intero("BaudRate", r.BaudRate[0]);
        io.Intero("BaudRate_2", r.BaudRate[1]);
        io.Intero("BollaDX", r.BollaDX);
        io.Intero("MinBollaDX", r.MinBollaDX);
        io.Intero("MaxBollaDX", r.MaxBollaDX);
        io.Intero("BollaDY", r.BollaDY);
        io.Intero("MinBollaDY", r.MinBollaDY);
        io.Intero("MaxBollaDY", r.MaxBollaDY);
        io.Reale("BollaDblDX", r.BollaDblDX);
        io.Reale("BollaDblDY", r.BollaDblDY);
        io.Reale("BollaDbl2DX", r.BollaDbl2DX);
        io.Reale("BollaDbl2DY", r.BollaDbl2DY);
        io.Booleano("UsaBollaDX", r.UsaBollaDX);
        io.Booleano("UsaBollaDY", r.UsaBollaDY);
        io.Booleano("InvBollaDX", r.InvBollaDX);
        io.Booleano("InvBollaDY", r.InvBollaDY);
        io.Booleano("UsaBolla2DX", r.UsaBolla2DX);
        io.Booleano("UsaBolla2DY", r.UsaBolla2DY);
        io.Booleano("InvBolla2DX", r.InvBolla2DX);
        io.Booleano("InvBolla2DY", r.InvBolla2DY);
    }

    bool operator==(const TInclinometroDev&) const = default;
};

} // namespace velkor

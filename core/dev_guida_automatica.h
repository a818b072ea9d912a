// Autosteer settings of a tool configuration: ports and speeds of the motor
// driver, the steering-angle sensor and the autosteer inclinometer, the
// sensor calibration, the control law's band and command range, the wheel
// limits and the options. Two-element arrays: element 0 serves angle-sensor
// type A, element 1 type B, stored under the key and the key + "_2".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ini_file.h"

namespace velkor {

// Autosteer values with their defaults, moved to and from the configuration by Campi. A field left
// out of Campi would still take part in comparison but would not survive a save and reload.
class TGuidaAutomaticaDev {
public:
    // Put in front of the keys, so that names such as "Porta" and "BaudRate" can also be used by
    // other device records in the same section.
    static constexpr std::string_view kPrefisso = "GuidaAuto";

    std::string Porta = "COM2";
    std::string PortaSensAng = "COM3";
    std::string PortaInclin;
    std::string CmdUsbSensAng;
    // Kept as text, like the axis letters below, so "0" here is a character string and not a
    // number.
    std::string ChrBollaDX = "0";
    std::string ChrBollaDY = "0";
    std::string AsxBollaDX = "X";
    std::string AsxBollaDY = "Y";
    std::string FileName;
    std::int32_t BaudRate = 115200;
    std::int32_t BaudRateInclin = 115200;
    std::int32_t TypeSensAng = 0;
    std::int32_t MillisecAttesa = 50;
    // Minimum and maximum start out equal, so the default command range is the single value 100.
    std::int32_t ComMinimo = 100;
    std::int32_t ComMassimo = 100;
    std::int32_t ComAccelerate = 20;
    std::int32_t ComRidPercentage = 10;
    std::int32_t ComRun = 2000;
    std::int32_t VolRidPercentage = 10;
    // The default speed depends on the sensor type: 115200 for element 0 and 9600 for element 1.
    std::array<std::int32_t, 2> BaudRateSensAng{115200, 9600};
    // The defaults of the two types are on very different scales, so the limits, the middle value
    // and the channel must be taken with the same index.
    std::array<std::int32_t, 2> VolUsbMinimo{400, 30000};
    std::array<std::int32_t, 2> VolUsbMassimo{2800, 110000};
    // The defaults are the midpoints of the ranges above: (400 + 2800) / 2 = 1600 and (30000 +
    // 110000) / 2 = 70000. The middle is stored as its own key, so changing a limit does not move
    // it.
    std::array<std::int32_t, 2> VolUsbMedio{1600, 70000};
    std::array<std::int32_t, 2> VolUsbCanale{4, 0};
    // The default band runs from 0.05 to 0.5.
    double VicinanzaMin = 0.05;
    double VicinanzaMax = 0.5;
    double VicinanzaDir = 10.0;
    double ComRidSpeedMin = 2.0;
    double ComRidSpeedMax = 20.0;
    double LimiteGradi = 10.0;
    double VolRidSpeedMin = 2.0;
    double VolRidSpeedMax = 20.0;
    double BollaDblDX = 0.0;
    double BollaDblDY = 0.0;
    double Ampere = 4.0;
    bool ComInverti = false;
    bool VolInverti = false;
    bool UsaBollaDX = true;
    bool UsaBollaDY = true;
    bool InvBollaDX = false;
    bool InvBollaDY = false;
    bool VediMsg = false;
    bool SendInfo = false;

    void Importa(const IniFile& FInf, std::string_view Sez);
    void Esporta(IniFile& FInf, std::string_view Sez) const;

    // One list for both directions. Self becomes const for saving, and Io decides whether a call
    // fills the field or writes it.
    template <class Io, class Self>
    static void Campi(const Io& io, Self& r)
    {
        io.Testo("Porta", r.Porta);
        io.Testo("PortaSensAng", r.PortaSensAng);
        io.Testo("PortaInclin", r.PortaInclin);
        io.Testo("CmdUsbSensAng", r.CmdUsbSensAng);
        io.Testo("ChrBollaDX", r.ChrBollaDX);
        io.Testo("ChrBollaDY", r.ChrBollaDY);
        io.Testo("AsxBollaDX", r.AsxBollaDX);
        io.Testo("AsxBollaDY", r.AsxBollaDY);
        io.Testo("FileName", r.FileName);
        io.Intero("BaudRate", r.BaudRate);
        // Element 0 keeps the plain key and element 1 takes the "_2" ending. Swapping the indexes
        // would give each sensor type the other's speed.
        io.Intero("BaudRateSensAng", r.BaudRateSensAng[0]);
        io.Intero("BaudRateSensAng_2", r.BaudRateSensAng[1]);
        io.Intero("BaudRateInclin", r.BaudRateInclin);
        io.Intero("TypeSensAng", r.TypeSensAng);
        io.Intero("MillisecAttesa", r.MillisecAttesa);
        io.Intero("ComMinimo", r.ComMinimo);
        io.Intero("ComMassimo", r.ComMassimo);
        io.Intero("ComAccelerate", r.ComAccelerate);
        io.Intero("ComRidPercentage", r.ComRidPercentage);
        io.Intero("ComRun", r.ComRun);
        io.Intero("VolRidPercentage", r.VolRidPercentage);
        // The four values of element 0 come first and those of element 1 follow, so the array
        // order is not the key order.
        io.Intero("VolUsbMinimo", r.VolUsbMinimo[0]);
        io.Intero("VolUsbMassimo", r.VolUsbMassimo[0]);
        io.Intero("VolUsbMedio", r.VolUsbMedio[0]);
        io.Intero("VolUsbCanale", r.VolUsbCanale[0]);
        io.Intero("VolUsbMinimo_2", r.VolUsbMinimo[1]);
        io.Intero("VolUsbMassimo_2", r.VolUsbMassimo[1]);
        io.Intero("VolUsbMedio_2", r.VolUsbMedio[1]);
        io.Intero("VolUsbCanale_2", r.VolUsbCanale[1]);
        io.Reale("VicinanzaMin", r.VicinanzaMin);
        io.Reale("VicinanzaMax", r.VicinanzaMax);
        io.Reale("VicinanzaDir", r.VicinanzaDir);
        io.Reale("ComRidSpeedMin", r.ComRidSpeedMin);
        io.Reale("ComRidSpeedMax", r.ComRidSpeedMax);
        io.Reale("LimiteGradi", r.LimiteGradi);
        io.Reale("VolRidSpeedMin", r.VolRidSpeedMin);
        io.Reale("VolRidSpeedMax", r.VolRidSpeedMax);
        io.Reale("BollaDblDX", r.BollaDblDX);
        io.Reale("BollaDblDY", r.BollaDblDY);
        io.Reale("Ampere", r.Ampere);
        io.Booleano("ComInverti", r.ComInverti);
        io.Booleano("VolInverti", r.VolInverti);
        io.Booleano("UsaBollaDX", r.UsaBollaDX);
        io.Booleano("UsaBollaDY", r.UsaBollaDY);
        io.Booleano("InvBollaDX", r.InvBollaDX);
        io.Booleano("InvBollaDY", r.InvBollaDY);
        io.Booleano("VediMsg", r.VediMsg);
        io.Booleano("SendInfo", r.SendInfo);
    }

    // Compares all fields exactly, doubles included, so the smallest numeric change makes two
    // records differ.
    bool operator==(const TGuidaAutomaticaDev&) const = default;
};

} // namespace velkor

// Records of the second and third antennas, of the heading and pitch given by
// a dual-antenna receiver, of the receiver's tilt and of the heading
// alignment procedure. Angles in gon (400 a turn, clockwise from north),
// positions in plane metres.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace velkor {

class TStatoGPS;

// Second or third antenna.
class TDoppiaAnt {
public:
    double Est = 0.0;
    double Nord = 0.0;
    double Quota = 0.0;
    double QSLM = 0.0;
    double DEllis = 0.0;
    double Direz = 0.0;
    double Rotaz = 0.0;
    double RMSLat = 0.0;
    double RMSLon = 0.0;
    double Direzione = 0.0;   // gon: the line between the antennas
    double DistRidotta = 0.0; // horizontal distance between the antennas
    double DislIniz = 0.0;    // raw height difference
    double DistIniz = 0.0;    // slope distance
    double InclIniz = 0.0;    // gon
    double Dislivello = 0.0;  // the same after the configured offset
    double Distanza = 0.0;
    double Inclinazione = 0.0;
    std::uint8_t NavValid = 0;
    bool Attivo = false;
    bool Preciso = false;
    bool IsFixed = false;

    // Geometry of this antenna against the main one (its EstGPSLat,
    // NordGPSLat and Quota). A height difference as large as the slope
    // distance, or no distance at all, gives inclination 0.
    void Elaborazione(const TStatoGPS& principale);
    // Second antenna: Elaborazione, then the height difference less the
    // configured offset between antennas 1 and 2.
    void ElabConDislOffset(const TStatoGPS& principale, double offsetDislivello);
    // Third antenna: Elaborazione, then the inclination less the configured
    // inclination offset between antennas 1 and 3 (gon).
    void ElabConInclOffset(const TStatoGPS& principale, double offsetInclinazione);

    bool operator==(const TDoppiaAnt&) const = default;
};

// Heading from a dual-antenna receiver (the layout both receiver families
// share).
struct THeadingRicevitore {
    bool Attivo = false;
    double In_DistanzaMR = 0.0;
    double In_Direz = -100.0; // gon; -100 means none
    double In_DirezRMS = 200.0;
    double In_Inclin = 0.0;
    double In_InclinRMS = 200.0;
    bool ConfRicev = true;
    std::string CfgCommand;
    std::string CfgPort;
    std::string CfgSpeed;
    std::string Status;

    bool operator==(const THeadingRicevitore&) const = default;
};

struct TNovatelAlign : THeadingRicevitore {
    TNovatelAlign()
    {
        CfgCommand = "ALIGNAUTOMATION ENABLE";
        CfgPort = "COM1";
        CfgSpeed = "230400";
    }
};

struct TUnicoreHeading : THeadingRicevitore {
    TUnicoreHeading()
    {
        CfgPort = "COM3";
        CfgSpeed = "230400";
        Status = "None";
    }
};

// Tilt reported by the receiver.
struct TNovatelIncl {
    double In_InclLater = 0.0;
    double In_InclAvIn = 0.0;
    bool In_OkLater = false;
    bool In_OkAvIn = false;
    bool Attivo = false;

    bool operator==(const TNovatelIncl&) const = default;
};

// State of the heading and pitch alignment procedure.
struct CAlignAdj {
    std::int32_t Modal = 0;
    std::int32_t PWNumCamp = 0;
    std::int32_t PWDataPack = 0;
    double PWDataSum = 0.0;
    double PWEstI = 0.0;
    double PWNordI = 0.0;
    double PWEstF = 0.0;
    double PWNordF = 0.0;
    double PWDistanzaMin = 0.0;
    double PWEstLast = 0.0;
    double PWNordLast = 0.0;
    platform::Tick PWLastTime = 0;
    double PWSqmSum = 0.0;
    double PWDataMed1 = 0.0;
    double PWDataMed2 = 0.0;
    double OriginalValue = 0.0;
    bool Finished = false;
    double InizDirCent = 0.0;

    bool operator==(const CAlignAdj&) const = default;
};

} // namespace velkor

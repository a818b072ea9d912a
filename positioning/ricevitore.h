// What the terminal knows of the receiver in use: the model text the
// operator chose for the current tool configuration (GPSModelView) and what
// the receiver said about itself (Modello and Capacity, from its VERSION
// reply or its proprietary sentences). The queries turn them into the flags
// and numbers the channels, the set-up scripts, the parser, the display and
// the autosteer use.
//
// RicevitoreCorrente is one reading of both texts: take it once per cycle
// (or per opening) and ask it everything; the texts are short, the queries
// are substring searches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velkor {

class TAttrezzo;
class GnssState;

// Receiver family from the reported model: 1 NovAtel-type ("OEM", "M6XV",
// "L6", "COM"), 2 second command family ("UB"), 3 "SSII", 4 "MB2", 0 not
// known yet.
int FamigliaRicevitore(std::string_view Modello);

struct RicevitoreCorrente {
    std::string ModelView;     // GPSModelView of the current tool configuration, upper-cased
    std::int32_t GPSFrequency = 1; // its configured output rate, as stored
    std::string Modello;       // as the receiver reported it
    std::string Capacity;

    // The current tool configuration's model text and rate (empty and 1
    // without a configuration) and the receiver's report.
    static RicevitoreCorrente Leggi(const TAttrezzo& attrezzo, const GnssState& gnss);
    // From the texts themselves (the model text is upper-cased here).
    static RicevitoreCorrente Da(std::string_view modelView, std::int32_t frequenza, std::string_view modello,
                                 std::string_view capacity);

    bool CurrentGPS_B_Unicore() const;
    bool CurrentGPS_M_Unicore() const;
    bool CurrentGPS_C_ComNav() const;
    bool CurrentGPS_B_ComNav() const;
    bool CurrentGPS_T_ComNav() const;
    bool CurrentGPS_D_Novatel() const;
    bool CurrentGPS_E_Antenna() const;
    bool CurrentGPSUblox() const;
    bool CurrentGPSIsRTK() const;
    bool CurrentGPSUsePreciseDir() const; // two antennas give the direction
    bool CurrentGPSNoComm() const;        // the receiver takes no commands

    // The configured output rate, at least 1.
    int CurrentGPSFrequency() const;
    // The family of the reported model (FamigliaRicevitore).
    int CurrentGPSReceiver() const;
    // The highest output rate in Hz the reported receiver supports.
    int CurrentGPSOutputFreq() const;
    // Colour (0x00BBGGRR) of a horizontal RMS value: white up to the first
    // threshold, maroon above it, red above the second. Thresholds 0.07 and
    // 0.15 for a two-antenna model that is not "E ANTENNA", else 5 and 8.
    std::uint32_t RicevitoreTipoRMS(double RmsH) const;

private:
    bool contiene(std::string_view parola) const;
};

} // namespace velkor

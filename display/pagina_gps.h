// The GNSS information page (FormVirtual 2): every value the main receiver
// reports as lines of text, and the satellite sky plot, one over the other
// (a touch on the page swaps which is on top). Opening the page asks the
// receiver for the extra logs that feed it, closing it switches the
// satellite sentences off again; the requests are queued on the main
// channel and sent by its reader thread at the channel's pace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/canali.h"
#include "core/gnss_state.h"
#include "display/draw_surface.h"

namespace velkor {

// Fix quality in words: 0 "Not valid" (translated), 1 "Fix", 2 "DGPS", 3
// "Unknown" (translated), 4 "RTK Fixed", 5 "RTK Float", 6 "Dead Reck Mode",
// 7 "User Fix", 8 "Simulator Mode", 9 "SBAS", else "None data received".
std::string TipoNav2LongStr(int NavValid);
// The short upper-case form: "NONE", "FIX", "DGPS", "???", "OK", "FLOAT",
// "DRM", "USER", "SIM", "SBAS", else empty.
std::string TipoNav2Str(int NavValid);
// The dual-antenna solution status: "None", else the status of the active
// solution (the second receiver's wins); "NARROW_INT" and "L1_INT" are "OK".
std::string TipoDbl2Str(const THeadingRicevitore& AlignNov, const THeadingRicevitore& HeadingU);

// Degrees, minutes and seconds of a latitude or longitude: "45° 30' 0.0000\"".
// The sign stands before the degrees, also for a value between -1 and 0.
std::string GradiMinutiSecondi(double gradi);

// The receiver requests of the page, by receiver family (1 NovAtel-type, 2
// Unicore-type, 3 ComNav-type; none for the others).
std::vector<std::string> ComandiRichiestaInfo(int famiglia, bool extendedMode);
std::vector<std::string> ComandiBloccaInfo(int famiglia);
// Queued on the channel (GPS1), behind what waits there already.
void RichiestaInfoSpecialiFV(TZRCanalCom& GPS1, int famiglia, bool extendedMode);
void BloccaInfoSpecialiFV(TZRCanalCom& GPS1, int famiglia);

// What the page shows besides the GNSS state.
struct DatiPaginaGPS {
    GnssRecords R;                 // the state, satellite tables included
    bool Vivo = true;              // a valid sentence came less than 2 s ago
    int Famiglia = 0;              // CurrentGPSReceiver
    bool Ublox = false;            // CurrentGPSUblox
    bool PreciseDir = false;       // CurrentGPSUsePreciseDir
    bool ExtendedMode = false;
    bool DebugMode = false;
    bool Lavoro = false;           // a job is open
    int RiposAttivo = 0;           // local repositioning: 0 off, 1, 2
    double RiposE_Orig = 0.0, RiposN_Orig = 0.0, RiposE_Calc = 0.0, RiposN_Calc = 0.0;
    // The NTRIP client's state as the program words it, one line each;
    // empty: no client.
    std::vector<std::string> Ntrip;
};

// The text lines of the page, in order.
std::vector<std::string> RigheGPSInfo(const DatiPaginaGPS& d);

// One satellite symbol as drawn.
struct SimboloSatellite {
    enum class Forma { Nessuna, Cerchio, Rettangolo, Quadrato, Stella };
    Forma forma = Forma::Nessuna;
    std::uint32_t Riempimento = 0; // 0x00BBGGRR
    std::uint32_t Penna = 0;
    std::string Etichetta;
};
SimboloSatellite SimboloSat(std::string_view Codice, double SNR, double Elev, double MinElev, bool vivo);

// The page: title, text lines and sky plot in the order PrioritySat asks
// (1: the sky plot over the text).
void DisegnaGPSInfoFV(DrawSurface& s, const DatiPaginaGPS& d, int PrioritySat);

} // namespace velkor

// The overlays drawn over the map scene on the map page, in pixels of the
// map panel: the framed message box, the compass, the tilt axes and the
// out-of-field warning.
//
// Runs on the drawing thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/messaggio_inquadrato.h"
#include "display/draw_surface.h"
#include "display/image32.h"
#include "platform/clock.h"

namespace velkor {

// ---- framed message

// The message's time is over: Durata > 0 and more than Durata seconds of
// the monotonic clock since it was posted (midnight changes nothing).
bool MessaggioScaduto(const RMessageRect& m, platform::Tick ora);

// The box of a message: its lines (empty ones dropped), size and place.
struct BoxMessaggio {
    std::vector<std::string> Righe;
    int Left = 0, Top = 0, W = 0, H = 0;
    int AltezzaFont = 10;
    // RectW, RectH to keep for the next frame.
    int TieniW = 0, TieniH = 0;
};
// `larghezza` measures one line in pixels; `pannello` is the map panel;
// iconaW/H the warning picture's size.
BoxMessaggio CalcolaBoxMessaggio(const RMessageRect& m, const TRect& pannello, int iconaW, int iconaH,
                                 const std::function<double(const std::string&)>& larghezza);

// DisegnaMessaggioAlto: times the message out, draws its box and writes
// back the size to keep. `icona` may be null.
void DisegnaMessaggioAlto(DrawSurface& s, MessaggioInquadratoBox& box, platform::Tick ora, const Image32* icona);

// ---- compass

struct DatiBussola {
    double Pos_Direz = 0.0;          // frame heading (mathematical radians)
    double DirezGon = 0.0;           // the GNSS heading (gon), written in degrees
    bool PreciseDir = false;         // a dual-antenna heading
    std::optional<double> DirezRMS;  // of an active dual-antenna solution
    std::optional<double> InclinGon; // its roll (gon) and RMS
    double InclinRMS = 200.0;
    // Tilts (degrees) with their states (1 valid, -1 not valid, 0 none).
    bool Inclinazioni = false;
    double InclX = 0.0, InclY = 0.0;
    int OkX = 0, OkY = 0;
    // The A-B arrow: a job in the rotated view of a mode that has a line.
    std::optional<double> DirezioneAB;
    int TraspPass = 150;
};

// 2 with a tilt source, 1 with a dual-antenna heading, else 0 (small).
int TipoBussola(const DatiBussola& d);
// The quality colour by RMS: red from 3, yellow from 1, green below.
std::uint32_t ColoreQualita(double rms);
// The heading text: degrees from gon, "%.0f" and "°".
std::string TestoDirezione(double gon);

void DisegnaBussola(DrawSurface& s, const DatiBussola& d);

// ---- tilt axes

struct AsseInclinato {
    double Gradi = 0.0;
    int Stato = 0;  // 1 valid, -1 not valid, 0 none
};
struct DatiAssi {
    AsseInclinato TracX, TracY, ToolX, ToolY;
    bool RicevitoreSuAttrezzo = false;
    // The excavator is enabled: its tilt pictures replace the axes.
    bool Escavatore = false;
};
// The tractor's and the implement's tilt axes across the map; with the
// excavator, DisegnaAssiEscavatore instead.
void DisegnaAssiInclinati(DrawSurface& s, const DatiAssi& d);
// The excavator seen from behind (lateral tilt) and from the side
// (longitudinal tilt), each turned by its tilt (at most 45 degrees), red
// where the axis reading is poor; the implement's two tilts as turned gauges
// with their values in degrees. An axis without a reading draws nothing.
void DisegnaAssiEscavatore(DrawSurface& s, const DatiAssi& d);
// The turn of an excavator picture: the tilt in radians within +-pi/4.
double AngoloEscavatore(double gradi);

// ---- out-of-field warning

// True when the work point lies at least RaggioCampo (>= 1e-7 m) from the
// field centre.
bool MacchinaFuoriRaggio(double RaggioCampo, double EstCentro, double NordCentro, double lavE, double lavN);
void DisegnaMacchinaFuoriRaggio(DrawSurface& s, const Image32* icona, const std::string& MachineOut,
                                const std::string& RangeField);

} // namespace velkor

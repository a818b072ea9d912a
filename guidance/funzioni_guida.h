// Guidance helpers every mode shares: the direction of the pass nearest to
// the machine and the mean direction of the track at a recorded point, the
// travel sense around a recorded contour, area and perimeter of a point
// list, whether the DXF mode is active, the state of a job file on disk, the
// pass colour schemes, and the cleaning of a recorded pass or contour
// (loops cut out, close points thinned, open ends extended to the field
// contour).
//
// The heading and angle routines are in guidance/direzioni.h, the
// worked-ground test in guidance/passate_lavorate.h; the size of a screen
// rectangle (RectWidth, RectHeight) in core/rettangoli.h.
//
// The routines read the job: the caller holds the job lock (shared for the
// readers, exclusive for OttimizzaPassata on a list of the job) or works on
// a job that is not shared.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/lavoro.h"

namespace velkor {

// Direction (radians) of the pass whose segment PT1–PT2 lies nearest the
// work point (only passes nearer than 1000 m; on equal distances the later
// pass); without such a pass the direction from point A to point B; without
// a job `dirCorrente` (VKTrovaDirCorrente).
double VKAngoloFilaVicina(const TWork* Work, double EstLav, double NordLav, double dirCorrente);

// Mean direction (radians, [0, 2π)) of the track at point i: the mean of the
// direction from the nearest point of the same pass behind it that is at
// least `precPtDistMin` away and the direction to such a point ahead; with
// one of them only, that one; with none, the point's own heading. 0 without
// points or for an index outside the track.
double TrovaDirezioneMediaPt(const TWork& Work, std::int64_t i, double precPtDistMin);

// The job's recorded points (all of them, or those from `primo` to
// `ultimo`) run clockwise around the area they enclose.
bool VKSensoPercContornoOrario(const TWork& Work);
bool VKSensoPercContornoOrario2(const TWork& Work, std::int64_t primo, std::int64_t ultimo);

// Area (m²) and perimeter (m) of a point list taken as a closed ring (the
// last point joined back to the first). Both 0 for an empty list.
struct AreaPerimetro {
    double Area = 0.0;
    double Perimetro = 0.0;
};
AreaPerimetro VKCalcolaAreaPerim(const std::vector<TPunti>& punti);

// A job is open and it has an imported DXF drawing.
bool VKModalitaDXFAttiva(const TWork* Work);

// State of a job file: −1 demo job, 0 not started (also when points are
// required and fewer than two are recorded, and for a file that cannot be
// read), 1 running, 2 finished; from [STATUS] WORKMOD and WSTEP by the
// job's mode.
int VKModInizioFine(const std::filesystem::path& file, bool puntiRichiesti);

// The state (0 not started, 1 running, 2 finished) of a job of mode `modo`
// in phase `fase` ([STATUS] WORKMOD and WSTEP).
int StatoDaModoFase(int modo, int fase);

// Running and finished colours (0x00BBGGRR) of pass colour scheme 0 to 7;
// any other scheme leaves both as they are.
void VKImpostaColorePassata(int schema, std::int32_t& coloreCorrente, std::int32_t& coloreFinito);

// What the cleaning of a pass reads besides the list.
struct ContestoOttimizza {
    double PrecOttimizzaPass = 1.0; // m; below 0: the loop window is the whole list
    bool ContornoAMano = false;
    std::int32_t Modalita = 0;      // the job's mode
    double PrecPtDistMin = 0.2;     // m
    const std::vector<TPunti>* Contorno = nullptr; // the field contour (LContInt)
};

// Cleans a recorded pass or contour in place: small loops (two segments
// crossing within a window of points) are cut out, points closer than
// |PrecOttimizzaPass| to a point just before them are dropped, and an open
// list (ends farther apart than |PrecOttimizzaPass|) is extended at both
// ends to the field contour when Prolunga is 1, 2 or 3 (which points give
// the direction; any other non-zero value counts as 2): each end moves to
// the nearest crossing of the contour along a 10 km ray. True when a loop
// was cut out.
bool OttimizzaPassata(std::vector<TPunti>& Fil, int Prolunga, const ContestoOttimizza& ctx);

} // namespace velkor

// Field contour geometry shared by the two modes that begin a job by
// driving round the field (free passes, mode 4; AB inside a contour, mode
// 3): the ring test, the start-zone watch of a ring being driven, the inner
// and outer contour rings with area and perimeter, the guidance line inside
// the last finished ring, and the free passes offset from a driven run.
//
// Everything here reads a job and builds its results aside: the caller
// holds the job lock (shared is enough) while building and swaps the
// results into the job under an exclusive hold. Angles are mathematical
// radians (0 east, counter-clockwise); point headings (TPunti::Dir) are gon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/lavoro.h"
#include "guidance/funzioni_guida.h"

namespace velkor {

// A point with only its plane position, height and heading (gon) set.
TPunti PuntoContorno(double E, double N, double Q = 0.0, double dirGon = 0.0);

// The point (PEst, PNord) lies inside the closed ring LCont or on its
// border (within 1e-7 m); the half-open crossing rule, so a vertex on the
// horizontal line through the point counts once. Always true for a job
// without contour (`senzaContorno`).
bool VKModFreeContDentro(const std::vector<TPunti>& LCont, bool senzaContorno, double PEst, double PNord);

// ---- the start zone of a ring being driven

// What one step of the start-zone watch asks for.
enum class EsitoZona {
    Nulla,
    PrimoAnello,   // the first ring record made (yellow marker at its start)
    Uscita,        // the machine left the zone (aqua marker)
    Rientro,       // back in the zone for the first time: beep, zoom, bar
    AncoraDentro,  // still back in the zone: beep every 2 s, the bar again
};

// One step of the start-zone watch on the ring records `anelli` (changed in
// place): a first record from the last track point `ultimo` (index
// `indiceUltimo`) when there is none; else the zone of radius
// 3 x `largMax` round the last record's First, left strictly beyond it and
// entered again strictly within it.
EsitoZona PassoZonaPartenza(std::vector<TFile>& anelli, const TPunti& ultimo, std::int64_t indiceUltimo,
                            double E, double N, double largMax);

// ---- the contour rings

// Parameters of the ring construction.
struct ParametriAnelli {
    double PrecPtDistMin = 0.2; // for the mean direction at a point
    ContestoOttimizza Ottimizza; // loop removal (no extension)
};

struct AnelliContorno {
    std::vector<TPunti> Int; // inner ring (closed)
    std::vector<TPunti> Est; // outer ring (closed)
    std::int64_t IndexPrimoPtCont = 0; // first point of the last loop
    bool ContOrario = false;
    AreaPerimetro Misure; // of the outer ring
};

// The inner ring half a width inside the border, the outer half a width
// outside (0 outside for a first pass worked with half the boom on the
// outer side, unless the boom has a centre section), from the track of `w`
// and its ring records: one ring follows the whole track; with several
// rings the inner ring follows the last loop and the outer the first ring.
// nullopt below 3 track points.
std::optional<AnelliContorno> CalcolaAnelliContorno(const TWork& w, const ParametriAnelli& p);

// The start of the last loop of the track (the walk back from the end
// through the zone of 3 x `largMax` round the last point).
std::int64_t InizioUltimoGiro(const TWork& w, double largMax);

// ---- passes from a driven run

// Offsets `dist` metres along h(i) + `lato` (radians, h the mean direction
// of the track at i) of the track points [da, a], with the heading of each
// point turned by `giroGon`; when `chiuso`, a copy of the first at the end
// with the last point's heading. The loops are cut out afterwards by the
// caller.
std::vector<TPunti> OffsetTraccia(const TWork& w, std::int64_t da, std::int64_t a, double dist, double lato,
                                  double giroGon, bool chiuso, double precPtDistMin);

// `OttimizzaPassata`(list, `prolunga`), then while it cut a loop, again
// with no extension, at most 10 more times.
void PulisciPassata(std::vector<TPunti>& lista, int prolunga, const ContestoOttimizza& ctx);

// The guidance line inside the last finished ring (records `LPassateCont`):
// nullopt when the ring has fewer than 4 points (the list is then left
// empty by the caller). `numero` is the new pass's number, (E, N, Q, gon)
// the work point put at its front.
std::optional<TFile> CalcolaLineaAnello(const TWork& w, std::int32_t numero, double precPtDistMin,
                                        const ContestoOttimizza& ott, double E, double N, double Q, double gon);

// Start index of the ring the guidance line follows.
std::int64_t InizioAnelloFinito(const std::vector<TFile>& anelli);

// ---- free passes

// What the free passes are built with.
struct ParametriFileFree {
    std::int32_t SecondForAggancio = 1;
    std::int32_t IntervalRecord = 2;
    bool FaiCont_Free = false;
    double PrecPtDistMin = 0.2;
    std::int32_t Pass_ExtensionMode = 0;
    ContestoOttimizza Ottimizza;
    // The fictitious pass lies 10 km east of these.
    double EstGPSCentro = 0.0, NordGPSCentro = 0.0;
    double EstLav = 0.0, NordLav = 0.0;
    // The next pass number (the mode's counter).
    std::function<std::int32_t()> NuovoNome;
};

// The number of points a hook attempt records: SecondForAggancio div
// IntervalRecord. A recording interval of 0 or below records at every fix,
// so the attempt is counted as one point a second; never below 0.
std::int64_t PuntiTentativo(std::int32_t SecondForAggancio, std::int32_t IntervalRecord);

struct FileFree {
    enum class Esito {
        PocoPunti,  // fewer than 3 track points: "Cannot create new row"
        Cancellata, // too short a run: its points go (from `Da`), passes kept
        Invariate,  // nothing changes
        Nuove,      // `File` replaces the list
    };
    Esito Cosa = Esito::Invariate;
    std::size_t Da = 0;
    std::vector<TFile> File;
};

// VKModFreeContCreaFile on `w`: the source run is the last run of points of
// one pass (`IndexPrimoPtCont` -1) or the track from IndexPrimoPtCont on;
// `ForceSide` 0 both sides, +1 right only, -1 left only.
FileFree CalcolaFileFree(const TWork& w, std::int64_t IndexPrimoPtCont, int ForceSide, const ParametriFileFree& p);

// The fictitious pass: number `num`, A = B and its two points 10 km east.
TFile FilaFittizia(const TDatiAttrezzo& tool, std::int32_t num, double EstGPSCentro, double NordGPSCentro,
                   double EstLav, double NordLav);

// ---- nearest pass and point

// Nearest point of the point list `P` from (E, N): the distance (-1 with
// fewer than 2 points), the foot on the nearest segment's line and that
// segment's direction along the travel (look-ahead along `dirCorrente` by
// 10 x `prolunga`).
struct PuntoVicino {
    double Distanza = -1.0;
    double X = 0.0, Y = 0.0;
    double DirTratto = 0.0;
};
PuntoVicino PuntoListaVicino(const std::vector<TPunti>& P, double E, double N, double dirCorrente, double prolunga);

// VKModFreeContFilaVicina: nearest pass (by its point list) from the work
// point; IndFila -1 and distance -1 when no pass has two points.
struct FilaFreeVicina {
    int IndFila = -1;
    int P1oP2 = 1;
    double Distanza = -1.0;
};
FilaFreeVicina VKModFreeContFilaVicina(const std::vector<TFile>& LFile, double E, double N, bool SoloPassateNonFatte);

// List position of pass number `Codice`, or -1.
int VKModFreeContTrovaIndiceFila(const std::vector<TFile>& LFile, std::int32_t Codice);

} // namespace velkor

// Geometry the guidance modes share beyond the single pass: the turn curve
// that joins the end of one pass to the neighbouring one (two circular arcs
// with the machine's least turning radius, optionally pushed out into the
// headland and moved to where the machine is), the curve shown when the
// machine leaves a pass, and the crossings of a line with the field contour.
//
// Angles are mathematical radians (0 east, counter-clockwise). Curve points
// are TPunti with only Est and Nord set.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/lavoro.h"
#include "core/lavoro_corrente.h"

namespace velkor {

// What the turn curves read of the machine, taken once for the cycle.
struct ContestoCurva {
    double EstGPSCentro = 0.0;  // antenna centre (TStatoGPS)
    double NordGPSCentro = 0.0;
    double DirTrattore = 0.0;   // VKTrovaDirTrattore
    double RaggioSM = 1.0;      // least turning radius of the current implement, m
    int PiantaPaliPassate = 1;  // VKPiantaPaliPassate (pile modes)
};

// Arc step of the turn curves, and the steps an arc may take at most.
inline constexpr int kDivisioniMezzoGiro = 32;
inline constexpr int kPassiMassimiArco = 100;

// Appends a point with the given east and north to the curve being built.
void AggPTCurva(std::vector<TPunti>& LCurva, double Est, double Nord);

// Builds the turn from the end of pass Fila1 nearest to (XInt, YInt) to the
// matching end of pass Fila2 (indexes of Work.LFile) and appends its points
// to LCurva, in plane coordinates: two arcs of the least turning radius (the
// second with the radius that closes the curve), pushed `Prolunga` metres
// into the headland with straight run-out and run-in, and with PosTrac set
// shifted so that it passes through the machine. False, and nothing
// appended, when an index is outside the passes.
//
// Passes closer than twice the least turning radius keep this construction;
// it then gives a curve with a jump (see the closing notes of the tests).
bool VKTrovaCurva(const TWork& Work, int Fila1, int Fila2, int PosTrac, std::vector<TPunti>& LCurva, double Prolunga,
                  double XInt, double YInt, const ContestoCurva& ctx);

// Shifts a curve still in local coordinates (y along `dirCurva`, x to its
// right, from the origin) along y so that it passes through the machine:
// the first segment met by the line through the machine at `dirCurva` gives
// the shift, negative when that meeting point lies ahead of the machine
// (heading `dirMacchina`). Unshifted when no segment is met.
void CalcoloSpostamento(std::vector<TPunti>& LCurva, double xOrig, double yOrig, double dirCurva, double xMacchina,
                        double yMacchina, double dirMacchina);

// The curve shown when the machine leaves a pass: on an unhook (StatoAggancio
// −1), outside the DXF mode and the modes that draw curves of their own, the
// first pair of neighbouring passes whose line lies nearer than the tool
// width to the antenna centre gets its turn curve in Work.CurvaSgan (emptied
// first whenever the hook state changed). Changes a list the drawing reads:
// the job lock exclusive, or the job not shared.
void VKCalcolaCurvaScancio(TWork& Work, const ContestoCurva& ctx);
// The same on the open job: checks under a shared hold whether there is
// anything to do, and does it with the drawing paused. Call it without
// holding the job lock shared.
void VKCalcolaCurvaScancio(LavoroCorrente& lavoro, const ContestoCurva& ctx);

// Where the line through (X1, Y1) and (X2, Y2) crosses the closed contour
// (its edges, then the last point back to the first). Each crossing once,
// by the half-open rule: a contour vertex on the line counts as lying on the
// line's right-hand side, so a crossing through a vertex is reported once,
// and a stretch of contour along the line counts as lying right of it.
// Crossings closer than 1e-7 m to each other are merged so that the count
// keeps its parity: a line that only touches the contour at a vertex
// reports nothing there. With `ordina` the points are sorted
// along the line: Dir holds the distance from (X1, Y1), negative behind it.
// Empty when the two points coincide or the contour has fewer than two.
void TrovaIntersezioniCont(std::vector<TPunti>& Lista, bool ordina, double X1, double Y1, double X2, double Y2,
                           const std::vector<TPunti>& contorno);

} // namespace velkor

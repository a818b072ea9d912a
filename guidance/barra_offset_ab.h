// The offset bar of the straight passes: shifts the passes sideways, to
// follow a field edge or to correct a drift. When the bar opens, the
// machine's distance from the reference pass is measured; while the
// operator adjusts, the re-laid passes are drawn as a preview ("OFFSET"
// line objects); on confirmation they replace the open passes.
//
// Two ways of laying: through the point where the machine stood when the bar
// opened (lock off), or every |OffSetLarg| from the base pass or from a
// stored reference line (lock on). A positive OffSetLarg always shifts to the
// machine's right as it stood when the bar opened.
//
// The new pass list is built aside and put in place in one swap, only once
// it is complete: a recalculation that finds no base pass leaves the job as
// it was.
//
// The caller holds the job lock exclusive (the drawing paused) when
// applying; a preview only writes the job's offset fields and the stored
// reference line, and the map objects.
#pragma once

#include <cstdint>
#include <vector>

#include "core/elementi_mappa.h"
#include "core/lavoro.h"

namespace velkor {

inline constexpr double kSpessoreOffset = 3.0;
inline constexpr std::int32_t kColoreLineaOffset = 255;
inline constexpr std::int32_t kColorePasseOffset = 42495; // orange

// What the recalculation reads besides the job.
struct ParametriOffsetAB {
    double OffSetLarg = 0.0;     // m; the bar's value
    int NFilePredette = 30;      // passes laid on each side
    double PrecPtDistMin = 0.2;  // m; "on a pass" tolerance
    double DimFileProlunga = 1000.0; // m the drawn lines are extended by
    double EstLav = 0.0;         // the work point now
    double NordLav = 0.0;
    bool Segmento = false;       // a job with an imported drawing
};

enum class EsitoOffsetAB {
    Fatto,          // preview drawn or passes re-laid
    NessunaPassata, // empty list: "Err" flashed, nothing changed
    NessunaBase,    // no base pass found: nothing changed
};

// Re-lays (Anteprima false) or previews (true) the straight passes. The
// preview objects go to `oggetti` when given (all "OFFSET" objects are
// replaced at once).
EsitoOffsetAB VKModPtABRicalcolaFile(TWork& Work, bool Anteprima, const ParametriOffsetAB& p, CElemVK* oggetti);

// What opening the bar measures, written into the job: the pass the offset
// is measured from (the last finished one, else the reference pass), the
// start point and its projection, the signed distance OffSetVal (positive
// when the machine stands to the right of the pass seen along it, with the
// sign turned when the machine heads against the pass) and the heading.
// False when there is no pass to measure from (nothing changes).
bool ApriOffsetAB(TWork& Work, double EstLav, double NordLav, double dirCorrente);
// The same measure from the pass at list position `IndFila` (false when
// there is no such pass).
bool ApriOffsetDaFila(TWork& Work, int IndFila, double EstLav, double NordLav, double dirCorrente);

// The line (E1, N1)-(E2, N2) extended by `prolunga` beyond both ends as one
// "OFFSET" object.
ROgg LineaOffset(std::int32_t colore, std::int32_t alpha, double E1, double N1, double E2, double N2,
                 double prolunga);

} // namespace velkor

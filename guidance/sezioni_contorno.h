// The section check at the field contour, shared by the AB-inside-a-contour
// mode (3) and the free passes (4): a section goes off over worked ground
// (unless PassOverlap), outside the inner ring, or when the box holds it
// closed; the area limit runs with it. The worked ground and the ring are
// tested through their indexes, with the answers of the plain scans.
#pragma once

#include <atomic>
#include <functional>

#include "core/gnss_state.h"
#include "core/lavoro.h"
#include "guidance/modo_ab.h"
#include "guidance/passate_contorno.h"
#include "guidance/passate_lavorate.h"

namespace velkor {

class SezioniPubblicate;

struct EsitoSezioniContorno {
    bool NessunaFila = false;  // no pass: every section forced closed while unhooked
    bool SenzaSezioni = false; // a pass without section records
};

// The area limit: true when the limit was reached just now (then
// LimitPercSuperata is set and every section must close).
bool GestLimitPercArea(int LimitPercArea, int useLimitPercArea, double AreaFatta, double Area,
                       std::atomic<bool>& LimitPercSuperata);

// What one check works with; the indexes belong to the mode and are used
// only from the computation thread.
struct ControlloSezioniContorno {
    const ContestoAB* C = nullptr;
    SezioniPubblicate* Live = nullptr;
    IndicePassate* Passate = nullptr;
    IndiceAnello* Anello = nullptr; // rebuilt here when the ring changed
    // The pass the check follows (its list position, -1 none).
    std::function<int(const TWork& w, double E, double N)> Fila;
    double Dir = 0.0; // the current heading (radians)
};

// VKModDrittoCont_IsSectionsDentroCont. A pass without section records is
// only reported: the caller decides (the free mode hands it to the box).
EsitoSezioniContorno VKModDrittoCont_IsSectionsDentroCont(const ControlloSezioniContorno& k, const GnssSnapshot& g);

} // namespace velkor

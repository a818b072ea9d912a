// Whether a point lies over ground already treated: over one of the
// quadrilaterals that the treated strips of the recorded track sweep between
// two consecutive points of a pass.
//
// The section check asks this for every section, every 5 ms, over a track of
// up to hundreds of thousands of points, so the quadrilaterals are kept in a
// uniform grid as the points are recorded (IndicePassate). The plain scan
// over the whole track stays as the reference: both use the same
// quadrilaterals and the same point-in-quadrilateral test, so the index
// answers exactly as the scan does.
//
// The predicate, for a job that is hooked (Agganciato > 0):
// - the segments join points k and k+1; the newest one (between the last two
//   points) is left out while the speed is not negative, so the strip just
//   laid behind the boom does not switch it off; in reverse it counts;
// - a segment counts when both points belong to the same pass and point k's
//   phase is not 0;
// - each "start;end" strip of point k's treated-strip text sweeps the
//   quadrilateral k + e·r(k), k + s·r(k), k+1 + s·r(k+1), k+1 + e·r(k+1),
//   r(j) the unit vector to the right of point j's heading;
// - the point is inside a quadrilateral by the half-open crossing rule (an
//   odd number of its edges met to the right of the point), which also
//   answers for the bow-tie a sharp turn between two points gives; a point
//   on the edge two consecutive quadrilaterals share lies in exactly one;
// - a quadrilateral with a corner that is not a number covers nothing.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/lavoro.h"

namespace velkor {

// The plain scan over the whole track. The caller holds the job lock
// (shared is enough).
bool VKSezioneDentroPassataScansione(const TWork* Work, double Est, double Nord, double Velocita);

// The worked quadrilaterals of one job's track in a uniform grid. Used by
// one thread (the computation thread); it follows the track as points are
// appended and rebuilds itself from the first changed point when points
// already indexed were changed or removed, or when another job comes.
class IndicePassate {
public:
    explicit IndicePassate(double latoCella = 10.0);

    // Brings the index up to the job's track. The caller holds the job lock
    // (shared is enough).
    void Aggiorna(const TWork& Work);

    std::size_t PuntiIndicizzati() const { return fonti_.size(); }
    std::size_t Quadrilateri() const { return quads_.size(); }

private:
    friend bool VKSezioneDentroPassata(IndicePassate& indice, const TWork* Work, double Est, double Nord,
                                       double Velocita);

    // What the predicate reads of one point.
    struct Fonte {
        double Est = 0.0;
        double Nord = 0.0;
        double Dir = 0.0;
        std::int32_t Fila = 0;
        bool FaseAttiva = false;
        const std::string* Strisce = nullptr; // the point's interned strip text

        bool operator==(const Fonte&) const = default;
    };
    struct Quad {
        double x[4];
        double y[4];
        std::uint32_t seg; // segment k: points k and k+1
    };

    static Fonte fonteDi(const TPunti& p);
    const std::vector<std::pair<double, double>>& strisce(const std::string* testo);
    void troncaA(std::size_t punti);
    void aggiungiSegmento(std::size_t k);
    void registra(std::uint32_t id);
    bool dentro(double Est, double Nord, std::int64_t segMassimo) const;
    std::int64_t cella(double v, double origine) const;
    static std::uint64_t chiave(std::int64_t ix, std::int64_t iy);

    double lato_;
    std::uint64_t generazione_ = 0;
    double x0_ = 0.0;
    double y0_ = 0.0;
    std::vector<Fonte> fonti_;
    std::vector<Quad> quads_;
    std::vector<std::uint32_t> primoQuadDelSegmento_; // segment k's quads start here
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> celle_;
    std::vector<std::uint32_t> grandi_; // quadrilaterals too large for the grid
    std::unordered_map<const std::string*, std::vector<std::pair<double, double>>> cacheStrisce_;
};

// The point lies over ground already treated; the index is brought up to
// the track first. The caller holds the job lock (shared is enough).
bool VKSezioneDentroPassata(IndicePassate& indice, const TWork* Work, double Est, double Nord, double Velocita);

} // namespace velkor

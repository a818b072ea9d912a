// A uniform grid over the boxes of a layer's items (DXF entities, piles,
// point notes), made once when the items change, so that a frame visits
// only the items whose box reaches into the view instead of every item of
// the job. Items whose box spans many cells are kept apart and tested one by
// one (a handful of long lines across the field).
//
// Runs on the drawing thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/scena_mappa.h"

namespace velkor {

class GrigliaBox {
public:
    // Boxes in plane metres; item i is boxes[i]. Boxes that are not finite
    // are never visited.
    void Costruisci(const std::vector<Extent>& boxes);

    // Calls f(i) once for every item whose box meets `vista`, in increasing
    // order of i (the drawing keeps the list's order).
    template <class F>
    void Visita(const Extent& vista, F&& f)
    {
        trovati_.clear();
        raccogli(vista);
        for (const std::uint32_t i : trovati_)
            f(static_cast<std::size_t>(i));
    }

    std::size_t Voci() const { return boxes_.size(); }

private:
    void raccogli(const Extent& vista);

    std::vector<Extent> boxes_;
    std::vector<std::vector<std::uint32_t>> celle_;
    std::vector<std::uint32_t> grandi_;
    std::vector<std::uint32_t> visto_;
    std::vector<std::uint32_t> trovati_;
    std::uint32_t turno_ = 0;
    double x0_ = 0.0, y0_ = 0.0, lato_ = 1.0;
    int nx_ = 0, ny_ = 0;
};

// The plane-metre box the map panel shows this frame (the four corners of
// the view turned back when the view is turned), widened by `margine`
// metres on every side.
Extent VistaInPiano(DrawSurface& s, const ContestoScena& c, double margine);

// A point of plane metres in the coordinates the scene draws in this frame.
inline ViewPoint InDisegno(const ContestoScena& c, double est, double nord)
{
    return c.TipoCoord != 0 ? c.Vista.DaPiano(est, nord) : ViewPoint{est, nord};
}

} // namespace velkor

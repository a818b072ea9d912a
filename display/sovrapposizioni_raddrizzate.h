// What the straightened view draws over the pass lines: the distance to the
// nearest pass (the counter text and a red perpendicular), the interior of
// a recorded field contour, the two side rows of a free pass driven without
// a contour, the inner and outer contour borders (also north-up) and the
// reference lines of the autosteer simulator.
//
// All draw in the straightened frame of the scene's context (ContestoScena::
// Vista), except the contour borders north-up. Runs on the drawing thread
// with the job lock held shared.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/lavoro.h"
#include "display/draw_surface.h"
#include "display/scena_mappa.h"

namespace velkor {

// ---------------------------------------------------------------------------
// Distance to the nearest pass

struct DatiScrittaDistanza {
    // [LOOK] InfoWriteDistABD: 0 only while not hooked, 1 never, 2 always.
    int ScrittaDist = 0;
    bool DisabledTrackM3 = false;
    double VKSpessLinePassAgganc = 2.8;
    // While the plot seeder runs, the text is its distance to the next plot
    // separator ahead (metres; nullopt when there is none) and nothing else
    // is drawn.
    bool SeminatriceParcelle = false;
    std::function<std::optional<double>(double est, double nord, double dir)> DistanzaParcellaSuccessiva;
};

// The counter text of the frame (empty: none) after drawing the
// perpendicular: only in the guided phase of the job's mode and while the
// offset panel is hidden. The nearest pass is taken by line distance (by
// segment distance in a job with a DXF reference file), the later of equal
// ones; nothing below 0.01 m or above 1000 m. The arrow points to the side
// the pass lies on as the driver sees it: "< 1.25 m" or "1.25 m >".
std::string FaiScrittaDistanza(DrawSurface& s, const ContestoScena& c, const DatiScrittaDistanza& d);

// ---------------------------------------------------------------------------
// Contour interior and side rows

// The contour's interior polygon (points of pass -1 moved half the working
// width to the right of their heading), kept in plane metres from frame to
// frame: the track only grows at its end, and points rewritten are read
// again from the first changed one.
class InternoContorno {
public:
    // Fills the interior with the background colour, opaque, when its box
    // meets the view (zoomed in inside the field every vertex lies outside
    // the picture, and the interior covers it all).
    void VKModFreeContDisegnaInternoBianco(DrawSurface& s, const ContestoScena& c);

    // The polygon of the last call, plane metres (for tests).
    const std::vector<double>& Vertici() const { return xy_; }

private:
    void aggiorna(const TWork& w);

    std::uint64_t generazione_ = 0;
    std::size_t letti_ = 0;
    double larghezza_ = 0.0;
    std::vector<double> xy_;
    std::vector<std::size_t> daPunto_;  // the track point of each vertex
    double minE_ = 0.0, minN_ = 0.0, maxE_ = 0.0, maxN_ = 0.0;
    std::vector<double> pixel_;
};

// The two side rows, a working width left and right of the current pass,
// while it is hooked or being hooked; numbered with the next two pass
// numbers when the job has passes.
void VKModFreeContDisegnaFilaLateraleRaddrizzate(DrawSurface& s, const ContestoScena& c, double SpessLinePassCorr);

// ---------------------------------------------------------------------------
// Contour borders

// The border polyline (not closed): Tipo 1 inner (orange), otherwise outer
// (aquamarine); in the straightened frame `vista`, plane metres when null.
// Nothing for two points or fewer.
void DisegnaBordiCont(DrawSurface& s, const std::vector<TPunti>& LCont, int Tipo, const RotatedView* vista);

// ---------------------------------------------------------------------------
// Autosteer simulator

struct DatiSimulatore {
    std::int32_t NumFila = -1;   // the reference pass (index in LFile), -1 none
    double DistFilaMin = 0.0;    // metres
    double DistFilaMax = 0.0;
    double DistFilaDir = 0.0;    // radians
    bool TracDestra = false;
    double DimFileProlunga = 1000.0;
    double VKSpessLinePassAgganc = 2.8;
};

// The reference pass (red), its offsets by the near limits (orange) and the
// far limits (olive), lengthened across the view, and the steering line
// (green) from the antenna centre to the reference line with its angle in
// degrees.
void DisegnaLineeSimulatore(DrawSurface& s, const ContestoScena& c, const DatiSimulatore& d);

} // namespace velkor

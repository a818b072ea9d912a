/*
 * Files boxes into a grid of square cells and finds those that meet a view rectangle. Costruisci
 * enters each finite box in the cells it covers, or in a separate list when it covers too many.
 * raccogli takes candidates from the cells under the view, tests their exact boxes and leaves
 * sorted indices for Visita. The grid works on its own copy of the boxes, so a change in them
 * needs a new Costruisci. VistaInPiano computes a frame's view rectangle in plane metres.
 */
#include "display/griglia_box.h"

#include <algorithm>
#include <cmath>

namespace velkor {

namespace {

constexpr int kCelleMassime = 256;   // cells per side at most
constexpr long kCelleGrandi = 64;    // a box over more cells than this is tested alone

bool boxFinito(const Extent& b)
{
    return std::isfinite(b.MinX) && std::isfinite(b.MinY) && std::isfinite(b.MaxX) && std::isfinite(b.MaxY);
}

} // namespace

void GrigliaBox::Costruisci(const std::vector<Extent>& boxes)
{
    boxes_ = boxes;
    celle_.clear();
    grandi_.clear();
    visto_.assign(boxes_.size(), 0);
    turno_ = 0;
    nx_ = ny_ = 0;
    bool primo = true;
    Extent tutto;
    for (const Extent& b : boxes_) {
        if (!boxFinito(b))
            continue;
        if (primo)
            tutto = b;
        else
            tutto.Allarga(b);
        primo = false;
    }
    // Without a finite box nx_ stays 0, which raccogli takes as an empty grid.
    if (primo)
        return;
    const double larg = std::max(tutto.MaxX - tutto.MinX, tutto.MaxY - tutto.MinY);
    // Roughly one cell per box: 100 boxes over a 500 m square give 10 cells of 50 m a side. The +
    // 1 below adds an eleventh for boxes lying exactly on the far edge.
    const int lati = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(boxes_.size()))), 1, kCelleMassime);
    lato_ = larg > 0.0 ? larg / lati : 1.0;
    x0_ = tutto.MinX;
    y0_ = tutto.MinY;
    nx_ = std::clamp(static_cast<int>((tutto.MaxX - x0_) / lato_) + 1, 1, kCelleMassime + 1);
    ny_ = std::clamp(static_cast<int>((tutto.MaxY - y0_) / lato_) + 1, 1, kCelleMassime + 1);
    celle_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_), {});
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const Extent& b = boxes_[i];
        if (!boxFinito(b))
            continue;
        const int cx0 = std::clamp(static_cast<int>((b.MinX - x0_) / lato_), 0, nx_ - 1);
        const int cx1 = std::clamp(static_cast<int>((b.MaxX - x0_) / lato_), 0, nx_ - 1);
        const int cy0 = std::clamp(static_cast<int>((b.MinY - y0_) / lato_), 0, ny_ - 1);
        const int cy1 = std::clamp(static_cast<int>((b.MaxY - y0_) / lato_), 0, ny_ - 1);
        if (static_cast<long>(cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kCelleGrandi) {
            grandi_.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        for (int y = cy0; y <= cy1; ++y)
            for (int x = cx0; x <= cx1; ++x)
                celle_[static_cast<std::size_t>(y) * nx_ + x].push_back(static_cast<std::uint32_t>(i));
    }
}

// Appends to trovati_, which the caller must have emptied.
void GrigliaBox::raccogli(const Extent& v)
{
    if (nx_ == 0 || !boxFinito(v))
        return;
    // Stamping each query with a new number avoids clearing visto_ every time. When the counter
    // wraps to 0, old stamps could match again, so they are wiped.
    if (++turno_ == 0) {
        std::fill(visto_.begin(), visto_.end(), 0);
        turno_ = 1;
    }
    const auto incontra = [&v](const Extent& b) {
        return b.MaxX >= v.MinX && b.MinX <= v.MaxX && b.MaxY >= v.MinY && b.MinY <= v.MaxY;
    };
    // Clamped while still a double, because a far view edge may not fit in an int.
    const auto cella = [this](double d, int n) {
        const double k = std::floor(d / lato_);
        return static_cast<int>(std::clamp(k, 0.0, static_cast<double>(n - 1)));
    };
    if (v.MaxX >= x0_ && v.MaxY >= y0_ && v.MinX <= x0_ + nx_ * lato_ && v.MinY <= y0_ + ny_ * lato_) {
        const int cx0 = cella(v.MinX - x0_, nx_);
        const int cx1 = cella(v.MaxX - x0_, nx_);
        const int cy0 = cella(v.MinY - y0_, ny_);
        const int cy1 = cella(v.MaxY - y0_, ny_);
        for (int y = cy0; y <= cy1; ++y)
            for (int x = cx0; x <= cx1; ++x)
                for (const std::uint32_t i : celle_[static_cast<std::size_t>(y) * nx_ + x])
                    if (visto_[i] != turno_) {
                        visto_[i] = turno_;
                        if (incontra(boxes_[i]))
                            trovati_.push_back(i);
                    }
    }
    // These indices are in no cell, so they need no stamp against duplicates.
    for (const std::uint32_t i : grandi_)
        if (incontra(boxes_[i]))
            trovati_.push_back(i);
    std::sort(trovati_.begin(), trovati_.end());
}

Extent VistaInPiano(DrawSurface& s, const ContestoScena& c, double margine)
{
    const TVista& v = s.Vista();
    const double maxX = v.MinX + v.Wd * v.Rapporto;
    const double maxY = v.MinY + v.Hd * v.Rapporto;
    Extent e{v.MinX, v.MinY, maxX, maxY};
    if (c.TipoCoord != 0) {
        const ViewPoint p[4] = {c.Vista.APiano(v.MinX, v.MinY), c.Vista.APiano(maxX, v.MinY),
                                c.Vista.APiano(v.MinX, maxY), c.Vista.APiano(maxX, maxY)};
        // Turning can change which corner is lowest or leftmost, so the box grows from one corner
        // over all four.
        e = Extent::Punto(p[0].x, p[0].y);
        for (const ViewPoint& q : p)
            e.Allarga(q.x, q.y);
    }
    e.MinX -= margine;
    e.MinY -= margine;
    e.MaxX += margine;
    e.MaxY += margine;
    return e;
}

} // namespace velkor

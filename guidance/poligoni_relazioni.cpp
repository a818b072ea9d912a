// Relations between two polygons: order of the vertices, comparison,
// inside/outside and crossing tests, border crossings, islands joined into
// the border, and the common parts of two polygons.
//
// The common parts are computed by Boost.Geometry: the traced walk along
// the two borders that this routine once did could loop for ever on
// touching borders and dropped parts after a thin one. The relations in
// front of it (equal, inside, apart) keep their own 1e-7 m rules.
#include "guidance/poligoni.h"

#include <algorithm>
#include <cmath>
#include <exception>

#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>

#include "core/funzioni_math.h"

namespace velkor {

namespace {

constexpr double kRelTol = kGeometryTolerance;

bool relSamePoint(const RPVertex& a, double x, double y)
{
    return Distanza2D(a.X, a.Y, x, y) < kRelTol;
}

// Vertices that count as the polygon's own: the closing one repeats the
// first and is left out.
std::size_t relOwnVertexCount(const std::vector<RPVertex>& v)
{
    if (v.size() >= 2 && relSamePoint(v.front(), v.back().X, v.back().Y))
        return v.size() - 1;
    return v.size();
}

// Every edge of the polygon and of its islands, as index pairs of a ring.
template <class F>
void relForEachEdge(const CPolig& p, bool conIsole, F&& f)
{
    for (std::size_t i = 0; i + 1 < p.Vert.size(); ++i)
        f(p.Vert[i], p.Vert[i + 1]);
    if (conIsole)
        for (const CPolig& isola : p.Isle)
            for (std::size_t i = 0; i + 1 < isola.Vert.size(); ++i)
                f(isola.Vert[i], isola.Vert[i + 1]);
}

namespace bg = boost::geometry;
using RelPt = bg::model::d2::point_xy<double>;
using RelPoly = bg::model::polygon<RelPt, true, true>; // clockwise outer border, closed
using RelMulti = bg::model::multi_polygon<RelPoly>;

// Boost works relative to an origin near the polygons: projected
// coordinates are large.
RelPoly relToBoost(const CPolig& p, double ox, double oy)
{
    RelPoly out;
    for (const RPVertex& v : p.Vert)
        bg::append(out.outer(), RelPt(v.X - ox, v.Y - oy));
    for (const CPolig& isola : p.Isle) {
        if (isola.Vert.size() < 4)
            continue;
        out.inners().emplace_back();
        for (const RPVertex& v : isola.Vert)
            bg::append(out.inners().back(), RelPt(v.X - ox, v.Y - oy));
    }
    bg::correct(out);
    return out;
}

// The edge of the polygon (or of its islands) nearest the point.
bool relNearestEdge(const CPolig& p, double x, double y, const RPVertex*& e1, const RPVertex*& e2)
{
    double best = 1e-4; // farther than this: not a crossing of this polygon's border
    bool found = false;
    relForEachEdge(p, true, [&](const RPVertex& a, const RPVertex& b) {
        const double d = DistPSegmento(x, y, a.X, a.Y, b.X, b.Y);
        if (d < best) {
            best = d;
            e1 = &a;
            e2 = &b;
            found = true;
        }
    });
    return found;
}

// A crossing point computed again from the two edges it lies on, relative
// to the point itself and in long double: the library's own point can be
// off by some 1e-7 m where the edges are nearly parallel.
void relRefineCrossing(const CPolig& a, const CPolig& b, RPVertex& v)
{
    const RPVertex* a1 = nullptr;
    const RPVertex* a2 = nullptr;
    const RPVertex* b1 = nullptr;
    const RPVertex* b2 = nullptr;
    if (!relNearestEdge(a, v.X, v.Y, a1, a2) || !relNearestEdge(b, v.X, v.Y, b1, b2))
        return;
    using L = long double;
    const L x1 = L(a1->X) - v.X, y1 = L(a1->Y) - v.Y, x2 = L(a2->X) - v.X, y2 = L(a2->Y) - v.Y;
    const L x3 = L(b1->X) - v.X, y3 = L(b1->Y) - v.Y, x4 = L(b2->X) - v.X, y4 = L(b2->Y) - v.Y;
    const L d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    if (d == 0)
        return;
    const L t = ((x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4)) / d;
    const L dx = x1 + t * (x2 - x1);
    const L dy = y1 + t * (y2 - y1);
    if (!std::isfinite(static_cast<double>(dx)) || std::hypot(static_cast<double>(dx), static_cast<double>(dy)) > 1e-4)
        return;
    v.X += static_cast<double>(dx);
    v.Y += static_cast<double>(dy);
}

// Height and text of the input vertex at this position, when there is one;
// else the point is a crossing of the two borders.
void relRestoreVertex(const CPolig& a, const CPolig& b, RPVertex& v)
{
    for (const CPolig* p : {&a, &b}) {
        auto lookIn = [&](const CPolig& ring) {
            const int k = ring.VertexByPos(v.X, v.Y);
            if (k < 0)
                return false;
            const RPVertex& src = ring.Vert[static_cast<std::size_t>(k)];
            v.X = src.X;
            v.Y = src.Y;
            v.Z = src.Z;
            v.SInfo = src.SInfo;
            return true;
        };
        if (lookIn(*p))
            return;
        for (const CPolig& isola : p->Isle)
            if (lookIn(isola))
                return;
    }
    relRefineCrossing(a, b, v);
}

template <class Ring>
void relRingToPolig(const Ring& ring, double ox, double oy, const CPolig& a, const CPolig& b, CPolig& dest)
{
    for (const RelPt& pt : ring) {
        RPVertex v;
        v.X = pt.x() + ox;
        v.Y = pt.y() + oy;
        relRestoreVertex(a, b, v);
        dest.Vert.push_back(std::move(v));
    }
}

} // namespace

void CPolig::Invert()
{
    Check(0.0);
    const std::size_t n = Vert.size();
    if (n <= 3)
        return;
    for (std::size_t k = 1; k <= (n - 1) / 2; ++k)
        std::swap(Vert[k], Vert[n - 1 - k]);
}

void CPolig::Shift(int indice)
{
    if (indice < 1 || static_cast<std::size_t>(indice) >= Vert.size())
        return;
    Check(0.0);
    if (Vert.size() < 4)
        return;
    const auto k = static_cast<std::size_t>(indice);
    Vert.pop_back();
    // Beyond the ring after Check (or the closing vertex itself): unchanged.
    if (k < Vert.size())
        std::rotate(Vert.begin(), Vert.begin() + static_cast<std::ptrdiff_t>(k), Vert.end());
    Vert.push_back(Vert.front());
}

int CPolig::VertexByPos(double x, double y) const
{
    for (std::size_t i = 0; i < Vert.size(); ++i)
        if (relSamePoint(Vert[i], x, y))
            return static_cast<int>(i);
    return -1;
}

bool CPolig::PolEqual(const CPolig& altro, bool conIsole) const
{
    CPolig a;
    CPolig b;
    CopyTo(a, conIsole);
    altro.CopyTo(b, conIsole);
    a.Check(0.0);
    b.Check(0.0);
    if (a.Vert.size() != b.Vert.size())
        return false;
    if (a.Vert.empty())
        return true;
    if (a.Vert.size() < 4)
        return false;
    if (a.ClockWise() != b.ClockWise())
        b.Invert();
    int start = -1;
    for (std::size_t i = 0; i + 1 < b.Vert.size(); ++i)
        if (relSamePoint(b.Vert[i], a.Vert[0].X, a.Vert[0].Y)) {
            start = static_cast<int>(i);
            break;
        }
    if (start < 0)
        return false;
    b.Shift(start);
    if (a.Vert.size() != b.Vert.size())
        return false;
    for (std::size_t i = 0; i < a.Vert.size(); ++i)
        if (!relSamePoint(a.Vert[i], b.Vert[i].X, b.Vert[i].Y))
            return false;
    if (!conIsole)
        return true;
    if (Isle.size() != altro.Isle.size())
        return false;
    for (std::size_t k = 0; k < Isle.size(); ++k)
        if (!Isle[k].PolEqual(altro.Isle[k], false))
            return false;
    return true;
}

std::uint8_t CPolig::PolIntersect(const CPolig& altro) const
{
    bool touch = false;
    for (std::size_t i = 0; i + 1 < Vert.size(); ++i) {
        const RPVertex& a1 = Vert[i];
        const RPVertex& a2 = Vert[i + 1];
        for (std::size_t j = 0; j + 1 < altro.Vert.size(); ++j) {
            const RPVertex& b1 = altro.Vert[j];
            const RPVertex& b2 = altro.Vert[j + 1];
            double xi = 0.0;
            double yi = 0.0;
            if (!IntersezSegmentiR(a1.X, a1.Y, a2.X, a2.Y, b1.X, b1.Y, b2.X, b2.Y, xi, yi))
                continue;
            if (relSamePoint(a1, xi, yi) || relSamePoint(a2, xi, yi) || relSamePoint(b1, xi, yi) ||
                relSamePoint(b2, xi, yi))
                touch = true;
            else
                return kBordiIncrociati;
        }
    }
    return touch ? kBordiToccano : kBordiSeparati;
}

bool CPolig::PolVertexInside(const CPolig& altro, bool conIsole, int& dentro, int& bordo, int& fuori) const
{
    dentro = bordo = fuori = 0;
    const std::size_t n = relOwnVertexCount(altro.Vert);
    for (std::size_t i = 0; i < n; ++i) {
        switch (PntInside(altro.Vert[i].X, altro.Vert[i].Y, conIsole)) {
        case kDentro:
            ++dentro;
            break;
        case kBordo:
            ++bordo;
            break;
        default:
            ++fuori;
            break;
        }
    }
    return n > 0 && dentro == static_cast<int>(n);
}

std::uint8_t CPolig::PolInside(const CPolig& altro, bool conIsole) const
{
    if (PolIntersect(altro) == kBordiIncrociati)
        return kIncrocio;
    if (PolEqual(altro, conIsole))
        return kUguale;
    int in = 0, on = 0, out = 0;
    int in2 = 0, on2 = 0, out2 = 0;
    PolVertexInside(altro, conIsole, in, on, out);
    altro.PolVertexInside(*this, conIsole, in2, on2, out2);
    const int nB = in + on + out;
    const int nA = in2 + on2 + out2;
    if (in == nB && out2 == nA)
        return kDentroSenzaContatto;
    if (out == nB && out2 == nA)
        return kSeparato;
    auto byInsidePoint = [&](const CPolig& from, const CPolig& against) {
        double x = 0.0;
        double y = 0.0;
        if (from.PntGetInt(0.0, conIsole, x, y) && against.PntInside(x, y, conIsole) == kDentro)
            return kDentroToccando;
        return kFuoriToccando;
    };
    if (in == 0 && out == 0 && (in2 == 0 || out2 == 0))
        return byInsidePoint(altro, *this);
    if (in2 == 0 && out2 == 0 && (in == 0 || out == 0))
        return byInsidePoint(*this, altro);
    if (out == 0)
        return kDentroToccando;
    if (in == 0)
        return kFuoriToccando;
    return kIncrocio;
}

CPolig CPolig::PolFindIntersections(const CPolig& altro, std::uint8_t marca, const std::string& testoAnello) const
{
    CPolig r;
    for (std::size_t i = 0; i + 1 < Vert.size(); ++i) {
        const RPVertex& a = Vert[i];
        const RPVertex& b = Vert[i + 1];
        if (altro.PntInside(a.X, a.Y, true) != kFuori) {
            RPVertex v = a;
            v.Flag = marca;
            v.STmp = testoAnello;
            r.Vert.push_back(std::move(v));
        }
        std::vector<RPVertex> crossings;
        relForEachEdge(altro, true, [&](const RPVertex& c, const RPVertex& d) {
            double xi = 0.0;
            double yi = 0.0;
            if (!IntersezSegmentiR(a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y, xi, yi))
                return;
            RPVertex t;
            t.X = xi;
            t.Y = yi;
            t.DInfo = Distanza2D(a.X, a.Y, xi, yi);
            t.Color = a.Color;
            t.LineT = a.LineT;
            t.STmp = testoAnello;
            crossings.push_back(std::move(t));
        });
        std::stable_sort(crossings.begin(), crossings.end(),
                         [](const RPVertex& l, const RPVertex& m) { return l.DInfo < m.DInfo; });
        r.Vert.insert(r.Vert.end(), crossings.begin(), crossings.end());
    }
    return r;
}

void CPolig::BreakIsle()
{
    while (!Isle.empty()) {
        CPolig isola = std::move(Isle.front());
        Isle.erase(Isle.begin());
        if (isola.Vert.empty() || Vert.empty())
            continue;
        std::size_t bi = 0;
        std::size_t bj = 0;
        double best = -1.0;
        for (std::size_t i = 0; i < Vert.size(); ++i)
            for (std::size_t j = 0; j < isola.Vert.size(); ++j) {
                const double d = Distanza2D(Vert[i].X, Vert[i].Y, isola.Vert[j].X, isola.Vert[j].Y);
                if (best < 0.0 || d < best) {
                    best = d;
                    bi = i;
                    bj = j;
                }
            }
        Shift(static_cast<int>(bi));
        isola.Shift(static_cast<int>(bj));
        AddFromPol(isola);
    }
}

std::vector<CPolig> CPolig::PolIntersection(const CPolig& altro) const
{
    std::vector<CPolig> result;
    CPolig p1;
    CPolig p2;
    CopyTo(p1, true);
    altro.CopyTo(p2, true);
    // Area runs Check on the copies.
    if (p1.Area(true) == 0.0 || p2.Area(true) == 0.0)
        return result;
    const std::uint8_t r1 = PolInside(altro, true);
    const std::uint8_t r2 = altro.PolInside(*this, true);
    auto apartOrTouching = [](std::uint8_t r) { return r == kSeparato || r == kFuoriToccando; };
    // One inside the other is the inner one, unless the outer one has
    // islands: one of them may lie in the inner one and cut it.
    auto within = [](std::uint8_t r, const CPolig& outer) {
        return (r == kDentroSenzaContatto || r == kDentroToccando || r == kUguale) && outer.Isle.empty();
    };
    if (apartOrTouching(r1) && apartOrTouching(r2))
        return result;
    if (within(r1, *this) || within(r2, altro)) {
        result.emplace_back();
        (within(r1, *this) ? altro : *this).CopyTo(result.back(), true);
        return result;
    }

    const double ox = p1.Vert.front().X;
    const double oy = p1.Vert.front().Y;
    RelMulti common;
    try {
        bg::intersection(relToBoost(p1, ox, oy), relToBoost(p2, ox, oy), common);
    } catch (const std::exception&) {
        // A border that crosses itself: no common part can be told.
        return result;
    }
    for (const RelPoly& part : common) {
        if (std::fabs(bg::area(part)) < kRelTol)
            continue;
        CPolig pol;
        relRingToPolig(part.outer(), ox, oy, p1, p2, pol);
        for (const auto& inner : part.inners()) {
            pol.Isle.emplace_back();
            relRingToPolig(inner, ox, oy, p1, p2, pol.Isle.back());
        }
        pol.Check(0.0);
        if (pol.Vert.size() < 4)
            continue;
        result.push_back(std::move(pol));
    }
    return result;
}

} // namespace velkor

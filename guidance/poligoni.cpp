/*
 * Tests points against closed rings, measures polygons and keeps their vertex lists tidy. Point
 * tests go through templates shared by CPolig vertices and TPunti rings: the distance to the edges
 * decides the border first, then the parity of ray crossings decides inside or outside, and
 * PntInside applies the islands last. Check is what brings a list into closed form; Area and
 * Perimeter run it on the polygon itself, so they can remove vertices and shift indexes, while
 * ClockWise runs it on a copy. The point tests, Barycenter and Limits take the list as it stands
 * and rely on it being closed already. PntGetInt is built on these queries and changes nothing but
 * its two outputs.
 */
#include "guidance/poligoni.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/funzioni_math.h"
#include "core/lavoro.h"

namespace velkor {

namespace {

constexpr double kTol = kGeometryTolerance;

// Removes every vertex closer than `prec` to the next one (the earlier one
// goes, and the same position is looked at again); how many were removed.
int removeNearDuplicates(std::vector<RPVertex>& v, double prec)
{
    // Chains collapse onto their last vertex: with prec 0.5, points at 0, 0.4 and 0.8 on a line
    // leave just 0.8. The final vertex is never removed, but the first one can be, which may open
    // a closed ring.
    int removed = 0;
    std::size_t i = 0;
    while (i + 1 < v.size()) {
        if (Distanza2D(v[i].X, v[i].Y, v[i + 1].X, v[i + 1].Y) < prec) {
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

double workingPrecision(double precisione)
{
    // The sign is dropped, so -0.5 works as 0.5, and 0 becomes the 1e-7 tolerance.
    const double p = std::fabs(precisione);
    return p >= kTol ? p : kTol; // NaN too gives the tolerance
}

// Number of edges crossing the horizontal ray from (x, y) towards +X, by the
// half-open rule. Coordinates are taken relative to the point.
double vx(const RPVertex& v) { return v.X; }
double vy(const RPVertex& v) { return v.Y; }
// These overloads let the templates below read a TPunti ring directly, without copying it into
// RPVertex.
double vx(const TPunti& p) { return p.Est; }
double vy(const TPunti& p) { return p.Nord; }

template <class V>
int halfOpenCrossings(const std::vector<V>& v, double x, double y)
{
    int crossings = 0;
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const double xi = vx(v[i]) - x;
        const double yi = vy(v[i]) - y;
        const double xj = vx(v[i + 1]) - x;
        const double yj = vy(v[i + 1]) - y;
        // A height of exactly 0 counts as not above, so a vertex on the ray belongs to one side
        // only. For the square (0,0), (4,0), (4,4), (0,4) and the point (1,2), the right side
        // gives xc = 3 and counts, the left gives xc = -1 and does not: one crossing, inside.
        if ((yi > 0.0) == (yj > 0.0))
            continue;
        // yi != yj here, since exactly one of them is above 0.
        const double xc = xi + (0.0 - yi) * (xj - xi) / (yj - yi);
        if (xc > 0.0)
            ++crossings;
    }
    return crossings;
}

template <class V>
std::uint8_t insideWithoutIsles(const std::vector<V>& v, double x, double y)
{
    // The border must be settled before the parity, which would put a point on an edge inside or
    // outside depending on the side of the ring. A list with fewer than two vertices has no edges
    // and ends as outside.
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
        if (DistPSegmento(x, y, vx(v[i]), vy(v[i]), vx(v[i + 1]), vy(v[i + 1])) < kTol)
            return CPolig::kBordo;
    return (halfOpenCrossings(v, x, y) % 2) == 1 ? CPolig::kDentro : CPolig::kFuori;
}

} // namespace

std::uint8_t PntInsideAnello(const std::vector<TPunti>& anello, double x, double y)
{
    return insideWithoutIsles(anello, x, y);
}

void CPolig::AddVertex(double x, double y, double z, const std::string& text)
{
    RPVertex v;
    v.X = x;
    v.Y = y;
    v.Z = z;
    v.SInfo = text;
    Vert.push_back(std::move(v));
}

void CPolig::AddVertex2(double x, double y, double z, double DInfo, std::uint8_t Flag, std::int32_t Colore,
                        std::int32_t Linea, const std::string& STmp, const std::string& SInfo)
{
    // The values follow the declaration order of RPVertex, where SInfo comes before STmp, the
    // reverse of the parameters. Both are strings, so a swap would still compile.
    Vert.push_back(RPVertex{x, y, z, DInfo, SInfo, STmp, Colore, Linea, Flag});
}

int CPolig::AddIsle(const CPolig& pol)
{
    // The copy is finished before Isle grows, so `pol` may be this polygon or one of its own
    // islands. Its colour, line type and nested islands are not taken over.
    CPolig isola;
    isola.Name = pol.Name;
    isola.Info = pol.Info;
    isola.Vert = pol.Vert;
    Isle.push_back(std::move(isola));
    return static_cast<int>(Isle.size()) - 1;
}

int CPolig::AddIsleVertex(int indice, double x, double y, double z, double DInfo, const std::string& STmp,
                          std::uint8_t Flag, std::int32_t Colore, std::int32_t Linea, const std::string& SInfo)
{
    // The negative test comes first because the cast would turn -1 into a huge index. The caller
    // must use the returned index: with two islands, asking for 7 creates and returns island 2.
    if (indice < 0 || static_cast<std::size_t>(indice) >= Isle.size()) {
        Isle.emplace_back();
        indice = static_cast<int>(Isle.size()) - 1;
    }
    Isle[static_cast<std::size_t>(indice)].AddVertex2(x, y, z, DInfo, Flag, Colore, Linea, STmp, SInfo);
    return indice;
}

std::uint8_t CPolig::PntInside(double x, double y, bool conIsole) const
{
    const std::uint8_t r = insideWithoutIsles(Vert, x, y);
    // A border or outside result of the outer ring is final. Islands are consulted only for a
    // point strictly inside, and islands nested within them are ignored.
    if (r != kDentro || !conIsole)
        return r;
    for (const CPolig& isola : Isle)
        if (insideWithoutIsles(isola.Vert, x, y) == kDentro)
            return kFuori;
    return kDentro;
}

double CPolig::PntDistance(double x, double y) const
{
    // Only the outer ring is measured; the edges of the islands play no part in the distance.
    double best = kDistanzaNessunLato;
    for (std::size_t i = 0; i + 1 < Vert.size(); ++i)
        best = std::min(best, DistPSegmento(x, y, Vert[i].X, Vert[i].Y, Vert[i + 1].X, Vert[i + 1].Y));
    return best;
}

void CPolig::Barycenter(double& x, double& y) const
{
    x = 0.0;
    y = 0.0;
    if (Vert.size() < 2)
        return;
    // The closing vertex would count the first corner twice. This is a mean of corners, not of
    // area, so extra vertices along one side pull the result towards it.
    const std::size_t n = Vert.size() - 1;
    // Summed relative to the first vertex: projected coordinates are large.
    double sx = 0.0;
    double sy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sx += Vert[i].X - Vert[0].X;
        sy += Vert[i].Y - Vert[0].Y;
    }
    x = Vert[0].X + sx / static_cast<double>(n);
    y = Vert[0].Y + sy / static_cast<double>(n);
}

void CPolig::Limits(double& xMin, double& yMin, double& xMax, double& yMax) const
{
    xMin = yMin = xMax = yMax = 0.0;
    if (Vert.empty())
        return;
    // A lone vertex has no closing copy to leave out and is its own box.
    const std::size_t n = Vert.size() == 1 ? 1 : Vert.size() - 1;
    xMin = xMax = Vert[0].X;
    yMin = yMax = Vert[0].Y;
    for (std::size_t i = 1; i < n; ++i) {
        xMin = std::min(xMin, Vert[i].X);
        xMax = std::max(xMax, Vert[i].X);
        yMin = std::min(yMin, Vert[i].Y);
        yMax = std::max(yMax, Vert[i].Y);
    }
}

void CPolig::Center(double& x, double& y) const
{
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    Limits(x0, y0, x1, y1);
    x = x0 + (x1 - x0) / 2.0;
    y = y0 + (y1 - y0) / 2.0;
}

double CPolig::signedAreaClosed() const
{
    if (Vert.empty())
        return 0.0;
    const double ox = Vert[0].X;
    const double oy = Vert[0].Y;
    double s = 0.0;
    const std::size_t n = Vert.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1 == n) ? 0 : i + 1; // last to first: 0 for a closed ring
        const double xi = Vert[i].X - ox;
        const double yi = Vert[i].Y - oy;
        const double xj = Vert[j].X - ox;
        const double yj = Vert[j].Y - oy;
        // Twice the signed trapezoid under each edge. The anticlockwise square (0,0), (4,0),
        // (4,4), (0,4) gets 32 from its top edge and 0 from the others, so the result is +16;
        // clockwise it is -16.
        s += (xi - xj) * (yj + yi);
    }
    return s / 2.0;
}

double CPolig::Area(bool conIsole)
{
    Check(0.0);
    if (Vert.size() < 4)
        return 0.0;
    double a = std::fabs(signedAreaClosed());
    // Each island's area is absolute, so its direction does not matter; one with fewer than 4
    // vertices takes off 0.
    if (conIsole)
        for (CPolig& isola : Isle)
            a -= isola.Area(false);
    return a;
}

double CPolig::Perimeter()
{
    Check(0.0);
    if (Vert.size() < 4)
        return 0.0;
    double p = 0.0;
    for (std::size_t i = 0; i + 1 < Vert.size(); ++i)
        p += Distanza2D(Vert[i].X, Vert[i].Y, Vert[i + 1].X, Vert[i + 1].Y);
    // After Check the two ends lie within the tolerance, so this adds next to nothing. Island
    // borders are not included.
    p += Distanza2D(Vert.back().X, Vert.back().Y, Vert.front().X, Vert.front().Y);
    return p;
}

bool CPolig::PntGetInt(double distMin, bool conIsole, double& x, double& y) const
{
    const std::size_t n = Vert.size();
    if (n <= 2)
        return false;
    // The distance must be strictly greater than distMin and is taken to the outer ring alone,
    // even when islands are considered.
    auto farInside = [&](double cx, double cy) {
        return PntInside(cx, cy, conIsole) == kDentro && PntDistance(cx, cy) > distMin;
    };
    auto take = [&](double cx, double cy) {
        x = cx;
        y = cy;
        return true;
    };

    double cx = 0.0;
    double cy = 0.0;
    Center(cx, cy);
    if (farInside(cx, cy))
        return take(cx, cy);
    double bx = 0.0;
    double by = 0.0;
    Barycenter(bx, by);
    if (farInside(bx, by))
        return take(bx, by);
    for (const RPVertex& v : Vert) {
        // Halfway points stay near the middle but reach into the arms of a shape whose barycentre
        // falls outside or too near the border.
        const double mx = bx + (v.X - bx) / 2.0;
        const double my = by + (v.Y - by) / 2.0;
        if (farInside(mx, my))
            return take(mx, my);
    }
    auto centroid = [&](std::size_t i, double& tx, double& ty) {
        const RPVertex& a = Vert[i];
        const RPVertex& b = Vert[i + 1];
        const RPVertex& c = Vert[i + 2];
        tx = a.X + ((b.X - a.X) + (c.X - a.X)) / 3.0;
        ty = a.Y + ((b.Y - a.Y) + (c.Y - a.Y)) / 3.0;
    };
    // Sharp corners with a long side: their triangle reaches well inside.
    for (std::size_t i = 0; i + 2 < n; ++i) {
        const RPVertex& a = Vert[i];
        const RPVertex& b = Vert[i + 1];
        const RPVertex& c = Vert[i + 2];
        double turn = TrovaAngolo(a.X, a.Y, b.X, b.Y) - TrovaAngolo(b.X, b.Y, c.X, c.Y);
        if (turn > std::numbers::pi)
            turn = 2.0 * std::numbers::pi - turn;
        const double longer = std::max(Distanza2D(a.X, a.Y, b.X, b.Y), Distanza2D(b.X, b.Y, c.X, c.Y));
        // pi/8 is 22.5 degrees and the length is in metres. Corners that fail either limit get
        // another chance in the next loop.
        if (turn > std::numbers::pi / 8.0 && longer > 2.0) {
            double tx = 0.0;
            double ty = 0.0;
            centroid(i, tx, ty);
            if (farInside(tx, ty))
                return take(tx, ty);
        }
    }
    // From here on distMin no longer applies, so the point returned may lie closer to the border
    // than asked.
    for (std::size_t i = 0; i + 2 < n; ++i) {
        double tx = 0.0;
        double ty = 0.0;
        centroid(i, tx, ty);
        if (PntInside(tx, ty, conIsole) == kDentro)
            return take(tx, ty);
    }
    if (conIsole)
        for (const RPVertex& v : Vert)
            for (const CPolig& isola : Isle)
                for (const RPVertex& w : isola.Vert) {
                    const double mx = v.X + (w.X - v.X) / 2.0;
                    const double my = v.Y + (w.Y - v.Y) / 2.0;
                    if (PntInside(mx, my, conIsole) == kDentro)
                        return take(mx, my);
                }
    // x and y are written only by `take`, so on failure they keep the caller's values.
    return false;
}

std::uint8_t CPolig::Check(double precisione)
{
    if (Vert.empty())
        return 11;
    if (Vert.size() <= 2)
        return 10;
    const double prec = workingPrecision(precisione);
    // Cleaning has to precede the closing test, since it can remove the first vertex and leave the
    // ends apart.
    bool changed = removeNearDuplicates(Vert, prec) > 0;
    // The ends are compared with the fixed tolerance, not with `prec`: at a precision of 0.5, ends
    // 0.3 apart still get a closing vertex.
    if (Distanza2D(Vert.front().X, Vert.front().Y, Vert.back().X, Vert.back().Y) > kTol) {
        RPVertex closing;
        closing.X = Vert.front().X;
        closing.Y = Vert.front().Y;
        closing.Z = Vert.front().Z;
        closing.SInfo = Vert.front().SInfo;
        Vert.push_back(std::move(closing));
        changed = true;
    }
    // A closed triangle already takes 4 entries, so 3 or fewer enclose nothing.
    if (Vert.size() <= 3)
        return 10;
    for (CPolig& isola : Isle) {
        const std::uint8_t r = isola.Check(precisione);
        // An empty island returns 11 and so gives 12 as well. The islands after it stay unchecked,
        // while changes already made to the outer ring remain.
        if (r > 9)
            return 12;
        if (r == 2)
            changed = true;
    }
    return changed ? 2 : 1;
}

int CPolig::EliminaDoppi(double precisione)
{
    if (Vert.size() < 2)
        return 0;
    // Nothing closes the ring again here; if the first vertex went, that is left to Check.
    return removeNearDuplicates(Vert, workingPrecision(precisione));
}

void CPolig::ClearOnlyIsle()
{
    Isle.clear();
}

void CPolig::Clear(bool conIsole)
{
    Name.clear();
    Info.clear();
    Color = kColoreBianco;
    LineT = 0;
    Vert.clear();
    if (conIsole)
        Isle.clear();
}

void CPolig::AddToPol(CPolig& pol) const
{
    if (&pol == this) {
        // Inserting a vector's own range into itself is not allowed, as growth would invalidate
        // the source iterators, hence the copy.
        const std::vector<RPVertex> copia = Vert;
        pol.Vert.insert(pol.Vert.end(), copia.begin(), copia.end());
        return;
    }
    pol.Vert.insert(pol.Vert.end(), Vert.begin(), Vert.end());
}

void CPolig::AddFromPol(const CPolig& pol)
{
    pol.AddToPol(*this);
}

void CPolig::CopyTo(CPolig& dest, bool conIsole) const
{
    // Without this, Clear would empty the source before it is read.
    if (&dest == this)
        return;
    dest.Clear(conIsole);
    dest.Name = Name;
    dest.Info = Info;
    dest.Color = Color;
    dest.LineT = LineT;
    dest.Vert = Vert;
    if (!conIsole)
        return;
    // Island k of the copy is island k of this polygon, empty ones included,
    // so the indexes stay aligned.
    for (std::size_t k = 0; k < Isle.size(); ++k) {
        if (dest.Isle.size() <= k)
            dest.Isle.emplace_back();
        CPolig& d = dest.Isle[k];
        // Only vertices are carried over; the island's name, info, colour and line type stay at
        // their defaults.
        d.Vert.insert(d.Vert.end(), Isle[k].Vert.begin(), Isle[k].Vert.end());
    }
}

bool CPolig::ClockWise() const
{
    if (Vert.size() <= 2)
        return false;
    // Working on a copy keeps the method const and the caller's indexes valid. Islands are left
    // out because only the outer ring decides the direction.
    CPolig copia;
    copia.Vert = Vert;
    copia.Check(0.0);
    if (copia.Vert.size() <= 3)
        return false;
    return copia.signedAreaClosed() < 0.0;
}

} // namespace velkor

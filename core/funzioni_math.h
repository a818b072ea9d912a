// Plane geometry primitives under all guidance, pass, polygon and drawing
// code: angles and azimuths of vectors, distances, perpendicular feet and
// meeting points of lines, segments and circles.
//
// Coordinates are plane metres, x east and y north. Two angle conventions,
// both in radians from 0 to 2π: the mathematical angle (counter-clockwise
// from east), returned by TrovaAngolo and taken by every routine that
// describes a line by a point and an angle; the azimuth (clockwise from
// north), returned by Cal_Azip.
//
// Every routine is a pure inline function without state or allocation: the
// computation cycle and the drawing thread call them for every vertex of
// every pass, from any thread.
//
// Routines that report success through their result write their
// out-parameters only on success; on failure the out-parameters are left as
// they were and carry no meaning.
//
// Projected coordinates are large (600000, 5000000) while the distances we
// care about are centimetres, so every routine works relative to a point of
// its own input (its first point; for IntersezPRetta the first point of the
// line): it subtracts that point from all coordinates, computes, and adds it
// back to the points it returns. The subtraction of two nearby projected
// values is exact, so nothing is lost there, and slope products stay small.
// The line that needs a slope passes through that point, so its meeting
// point y = m·x is free of cancellation even when the line is steep.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace velkor {

// Tolerance of every geometric test: metres for coordinate differences,
// plain number for slopes. Segment tests accept a meeting point inside the
// bounding box of the segment widened by this much on every side.
inline constexpr double kGeometryTolerance = 1e-7;

namespace geometry_detail {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Length of the direction vector of a line given by a point and an angle:
// the line counts as vertical when the x part of this vector is below the
// tolerance.
inline constexpr double kAngleLineStep = 10.0;
inline constexpr double kAngleSegmentStep = 100.0;

// A line in slope form y = m·x + n, or vertical at x = xv.
struct SlopeLine {
    bool vertical;
    double m;
    double n;
    double xv;
};

// The line through (px, py) along (dx, dy). It counts as vertical when
// |dx| is below the tolerance, so no slope is ever taken over a tiny dx.
inline SlopeLine slopeLine(double px, double py, double dx, double dy) noexcept
{
    if (std::fabs(dx) < kGeometryTolerance)
        return {true, 0.0, 0.0, px};
    const double m = dy / dx;
    return {false, m, py - px * m, 0.0};
}

// Meeting point of two lines in slope form; false when both are vertical or
// their slopes differ by less than the tolerance (parallel or the same line).
// The caller puts the first line through the origin (n = 0), which keeps
// yi = m·xi free of cancellation even for a steep first line.
inline bool meetLines(const SlopeLine& a, const SlopeLine& b, double& xi, double& yi) noexcept
{
    if (a.vertical && b.vertical)
        return false;
    if (a.vertical) {
        xi = a.xv;
        yi = b.m * xi + b.n;
        return true;
    }
    if (b.vertical) {
        xi = b.xv;
        yi = a.m * xi + a.n;
        return true;
    }
    const double dm = a.m - b.m;
    if (std::fabs(dm) < kGeometryTolerance)
        return false;
    xi = (b.n - a.n) / dm;
    yi = a.m * xi + a.n;
    return true;
}

// True when (x, y) lies in the bounding box of the segment a-b widened by
// the tolerance on every side.
inline bool insideWidenedBox(double x, double y, double xa, double ya, double xb, double yb) noexcept
{
    return std::min(xa, xb) <= x + kGeometryTolerance && x - kGeometryTolerance <= std::max(xa, xb) &&
           std::min(ya, yb) <= y + kGeometryTolerance && y - kGeometryTolerance <= std::max(ya, yb);
}

// Unit vector of the angle TrovaAngolo gives for (dx, dy), without the
// trigonometry: the same snaps apply (|dx| below the tolerance points straight
// north or south, coincident points give east).
inline void unitDirection(double dx, double dy, double& ux, double& uy) noexcept
{
    if (std::fabs(dx) < kGeometryTolerance) {
        ux = 0.0;
        uy = 0.0;
        if (dy > 0.0)
            uy = 1.0;
        else if (dy < 0.0)
            uy = -1.0;
        else
            ux = 1.0;
        return;
    }
    const double len = std::sqrt(dx * dx + dy * dy); // >= |dx| > 0
    ux = dx / len;
    uy = dy / len;
}

// Perpendicular foot of the origin on the segment a-b (coordinates relative
// to the point being dropped). This is the meeting point of the segment's
// line with the line through the origin at right angles to it, 100 m long
// as when built from an angle, with the same vertical snaps; it must lie in
// the segment's widened box. Two perpendicular lines are never parallel, so
// when neither is vertical the meeting point is the orthogonal projection,
// taken here with one division: this runs for every vertex of every pass.
inline bool footOnSegmentLocal(double xa, double ya, double xb, double yb, double& fx, double& fy) noexcept
{
    const double dx = xb - xa;
    const double dy = yb - ya;
    double xi = 0.0;
    double yi = 0.0;
    if (std::fabs(dx) < kGeometryTolerance) {
        // The segment counts as vertical at x = xa; its angle snaps to north
        // or south and the perpendicular is horizontal through the origin.
        // Coincident ends give the angle 0 and a vertical perpendicular:
        // two vertical lines do not meet.
        if (dy == 0.0)
            return false;
        xi = xa;
        yi = 0.0;
    } else if (kAngleSegmentStep * kAngleSegmentStep * dy * dy <
               kGeometryTolerance * kGeometryTolerance * (dx * dx + dy * dy)) {
        // The perpendicular's 100 m step moves less than the tolerance in x:
        // it counts as vertical at x = 0.
        xi = 0.0;
        yi = ya - xa * (dy / dx);
    } else {
        // The divisor is at least dx², and |dx| >= tolerance.
        const double k = (ya * dx - xa * dy) / (dx * dx + dy * dy);
        xi = -dy * k;
        yi = dx * k;
    }
    if (!insideWidenedBox(xi, yi, xa, ya, xb, yb))
        return false;
    fx = xi;
    fy = yi;
    return true;
}

} // namespace geometry_detail

// Mathematical angle (counter-clockwise from east, 0 to 2π) of the vector
// from point 1 to point 2. Straight north or south when |dx| is below the
// tolerance; coincident points give 0.
inline double TrovaAngolo(double x1, double y1, double x2, double y2) noexcept
{
    using namespace geometry_detail;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    if (std::fabs(dx) < kGeometryTolerance) {
        if (dy > 0.0)
            return kPi / 2.0;
        if (dy < 0.0)
            return 3.0 * kPi / 2.0;
        return 0.0;
    }
    double a = std::atan(dy / dx);
    if (dx < 0.0)
        a += kPi;
    else if (dy < 0.0)
        a += kTwoPi;
    if (a > kTwoPi)
        a -= kTwoPi;
    if (a < 0.0)
        a += kTwoPi;
    return a;
}

// Azimuth (clockwise from north, 0 to 2π) of (x, y) seen from the origin
// point: north 0, east π/2, south π, west 3π/2. Exact zero tests.
inline double Cal_Azip(double xOrig, double yOrig, double x, double y) noexcept
{
    using namespace geometry_detail;
    const double dx = x - xOrig;
    const double dy = y - yOrig;
    if (dy == 0.0) {
        if (dx > 0.0)
            return kPi / 2.0;
        if (dx < 0.0)
            return 3.0 * kPi / 2.0;
        return 0.0;
    }
    double a = std::atan(dx / dy);
    if (dy < 0.0)
        a += kPi;
    else if (dx < 0.0)
        a += kTwoPi;
    return a;
}

inline double Distanza2D(double x1, double y1, double x2, double y2) noexcept
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

inline double Distanza3D(double x1, double y1, double z1, double x2, double y2, double z2) noexcept
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double dz = z2 - z1;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Distance of (x, y) from the infinite line through points 1 and 2; the
// distance to point 1 when the two points coincide.
inline double DistPRetta(double x, double y, double x1, double y1, double x2, double y2) noexcept
{
    const double rx1 = x1 - x;
    const double ry1 = y1 - y;
    const double a = y2 - y1;
    const double b = x1 - x2;
    if (std::fabs(a) < kGeometryTolerance && std::fabs(b) < kGeometryTolerance)
        return std::sqrt(rx1 * rx1 + ry1 * ry1);
    // Line a·X + b·Y + c = 0 through point 1; the point itself is the origin.
    const double c = -a * rx1 - b * ry1;
    return std::fabs(c) / std::sqrt(a * a + b * b);
}

// Distance of (x, y) from the segment 1-2: to the perpendicular foot when
// it lies on the segment, otherwise to the nearer end.
inline double DistPSegmento(double x, double y, double x1, double y1, double x2, double y2) noexcept
{
    const double rx1 = x1 - x;
    const double ry1 = y1 - y;
    const double rx2 = x2 - x;
    const double ry2 = y2 - y;
    double fx = 0.0;
    double fy = 0.0;
    if (geometry_detail::footOnSegmentLocal(rx1, ry1, rx2, ry2, fx, fy))
        return std::sqrt(fx * fx + fy * fy);
    return std::sqrt(std::min(rx1 * rx1 + ry1 * ry1, rx2 * rx2 + ry2 * ry2));
}

// Meeting point of the segments 1-2 and 3-4. False for parallel segments,
// collinear overlapping ones and two vertical ones; a shared end point meets.
inline bool IntersezSegmentiR(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                              double y4, double& xi, double& yi) noexcept
{
    using namespace geometry_detail;
    const double rx2 = x2 - x1;
    const double ry2 = y2 - y1;
    const double rx3 = x3 - x1;
    const double ry3 = y3 - y1;
    const double rx4 = x4 - x1;
    const double ry4 = y4 - y1;
    double lx = 0.0;
    double ly = 0.0;
    if (!meetLines(slopeLine(0.0, 0.0, rx2, ry2), slopeLine(rx3, ry3, x4 - x3, y4 - y3), lx, ly))
        return false;
    if (!insideWidenedBox(lx, ly, rx3, ry3, rx4, ry4) || !insideWidenedBox(lx, ly, 0.0, 0.0, rx2, ry2))
        return false;
    xi = lx + x1;
    yi = ly + y1;
    return true;
}

// Meeting point of the line through point 1 at angle ang1 and the line
// through point 3 at angle ang3 (mathematical angles); false when parallel.
inline bool IntersezRetteA(double x1, double y1, double ang1, double x3, double y3, double ang3, double& xi,
                           double& yi) noexcept
{
    using namespace geometry_detail;
    const SlopeLine line1 = slopeLine(0.0, 0.0, kAngleLineStep * std::cos(ang1), kAngleLineStep * std::sin(ang1));
    const SlopeLine line3 =
        slopeLine(x3 - x1, y3 - y1, kAngleLineStep * std::cos(ang3), kAngleLineStep * std::sin(ang3));
    double lx = 0.0;
    double ly = 0.0;
    if (!meetLines(line1, line3, lx, ly))
        return false;
    xi = lx + x1;
    yi = ly + y1;
    return true;
}

// Meeting point of the infinite lines 1-2 and 3-4; false when parallel.
inline bool IntersezRetteP(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                           double& xi, double& yi) noexcept
{
    using namespace geometry_detail;
    double lx = 0.0;
    double ly = 0.0;
    if (!meetLines(slopeLine(0.0, 0.0, x2 - x1, y2 - y1), slopeLine(x3 - x1, y3 - y1, x4 - x3, y4 - y3), lx, ly))
        return false;
    xi = lx + x1;
    yi = ly + y1;
    return true;
}

// Meeting point of the infinite line through point 1 at angle ang1 with the
// segment 3-4.
inline bool IntersezRettaSegmento(double x1, double y1, double ang1, double x3, double y3, double x4, double y4,
                                  double& xi, double& yi) noexcept
{
    using namespace geometry_detail;
    const double rx3 = x3 - x1;
    const double ry3 = y3 - y1;
    const double rx4 = x4 - x1;
    const double ry4 = y4 - y1;
    const SlopeLine line =
        slopeLine(0.0, 0.0, kAngleSegmentStep * std::cos(ang1), kAngleSegmentStep * std::sin(ang1));
    double lx = 0.0;
    double ly = 0.0;
    if (!meetLines(line, slopeLine(rx3, ry3, x4 - x3, y4 - y3), lx, ly) ||
        !insideWidenedBox(lx, ly, rx3, ry3, rx4, ry4))
        return false;
    xi = lx + x1;
    yi = ly + y1;
    return true;
}

// Meeting points of the circle (centre xc, yc) with the segment 1-2: the
// count 0, 1 or 2. With 2 the first point is the one with the larger x
// (the upper one on a vertical segment); with 1 the point is always in
// xi1/yi1. A tangent segment touching the circle gives 2 equal points.
inline std::uint8_t IntersezCircSegmentoR(double xc, double yc, double raggio, double x1, double y1, double x2,
                                          double y2, double& xi1, double& yi1, double& xi2, double& yi2) noexcept
{
    using namespace geometry_detail;
    const double rx1 = x1 - xc;
    const double ry1 = y1 - yc;
    const double rx2 = x2 - xc;
    const double ry2 = y2 - yc;
    const double r2 = raggio * raggio;

    double cx[2] = {0.0, 0.0};
    double cy[2] = {0.0, 0.0};
    bool found[2] = {false, false};

    if (std::fabs(rx2 - rx1) < kGeometryTolerance) {
        // Vertical segment: the upper point on the vertical through point 1,
        // the lower one on the vertical through point 2.
        const double d1 = r2 - rx1 * rx1;
        if (d1 >= 0.0) {
            cx[0] = rx1;
            cy[0] = std::sqrt(d1);
            found[0] = true;
        }
        const double d2 = r2 - rx2 * rx2;
        if (d2 >= 0.0) {
            cx[1] = rx2;
            cy[1] = -std::sqrt(d2);
            found[1] = true;
        }
    } else {
        // Along the segment, P(t) = P1 + t·d. The foot of the centre on the
        // line and the half chord from it are taken directly: the slope form
        // of the line loses centimetres on nearly north-south segments.
        const double dx = rx2 - rx1;
        const double dy = ry2 - ry1;
        const double len2 = dx * dx + dy * dy; // > 0: |dx| >= tolerance
        const double t0 = -(rx1 * dx + ry1 * dy) / len2;
        const double fx = rx1 + t0 * dx;
        const double fy = ry1 + t0 * dy;
        const double disc = r2 - (fx * fx + fy * fy);
        if (!(disc >= 0.0))
            return 0;
        const double half = std::sqrt(disc / len2);
        // First the point with the larger x.
        const double step = dx > 0.0 ? half : -half;
        cx[0] = fx + step * dx;
        cy[0] = fy + step * dy;
        cx[1] = fx - step * dx;
        cy[1] = fy - step * dy;
        found[0] = found[1] = true;
    }

    std::uint8_t count = 0;
    for (int k = 0; k < 2; ++k) {
        if (!found[k] || !insideWidenedBox(cx[k], cy[k], rx1, ry1, rx2, ry2))
            continue;
        if (count == 0) {
            xi1 = cx[k] + xc;
            yi1 = cy[k] + yc;
        } else {
            xi2 = cx[k] + xc;
            yi2 = cy[k] + yc;
        }
        ++count;
    }
    return count;
}

// Perpendicular foot of (x, y) on the segment 1-2; false when the foot
// falls outside the segment.
inline bool IntersezPSegmento(double x, double y, double x1, double y1, double x2, double y2, double& xi,
                              double& yi) noexcept
{
    double fx = 0.0;
    double fy = 0.0;
    if (!geometry_detail::footOnSegmentLocal(x1 - x, y1 - y, x2 - x, y2 - y, fx, fy))
        return false;
    xi = fx + x;
    yi = fy + y;
    return true;
}

// Perpendicular foot of (x, y) on the infinite line 1-2. Two perpendicular
// lines always meet, so it succeeds for any input; coincident points 1 and 2
// give the horizontal line through point 1.
inline bool IntersezPRetta(double x, double y, double x1, double y1, double x2, double y2, double& xi,
                           double& yi) noexcept
{
    using namespace geometry_detail;
    double ux = 0.0;
    double uy = 0.0;
    unitDirection(x2 - x1, y2 - y1, ux, uy);
    const SlopeLine line = slopeLine(0.0, 0.0, kAngleLineStep * ux, kAngleLineStep * uy);
    const SlopeLine normal = slopeLine(x - x1, y - y1, -kAngleLineStep * uy, kAngleLineStep * ux);
    double lx = 0.0;
    double ly = 0.0;
    if (!meetLines(line, normal, lx, ly))
        return false;
    xi = lx + x1;
    yi = ly + y1;
    return true;
}

// True when the shorter turn from mathematical angle AngA to AngB is
// clockwise. Equal angles give false; angles exactly π apart are compared as
// they stand.
inline bool SensoAngoliOrario(double AngA, double AngB) noexcept
{
    if (std::fabs(AngB - AngA) > geometry_detail::kPi) {
        if (AngB < AngA)
            AngB += geometry_detail::kTwoPi;
        else
            AngA += geometry_detail::kTwoPi;
    }
    return AngB < AngA;
}

// Centre of the circle through three points. False only when the points are
// collinear or two of them coincide (or the centre is beyond the range of a
// double); points sharing an x or a y are fine.
inline bool Cerchio_CentroDa3P(double x1, double y1, double x2, double y2, double x3, double y3, double& xc,
                               double& yc) noexcept
{
    const double bx = x2 - x1;
    const double by = y2 - y1;
    const double cx = x3 - x1;
    const double cy = y3 - y1;
    const double d = 2.0 * (bx * cy - by * cx);
    if (d == 0.0)
        return false;
    const double b2 = bx * bx + by * by;
    const double c2 = cx * cx + cy * cy;
    const double ux = (cy * b2 - by * c2) / d;
    const double uy = (bx * c2 - cx * b2) / d;
    if (!std::isfinite(ux) || !std::isfinite(uy))
        return false;
    xc = ux + x1;
    yc = uy + y1;
    return true;
}

} // namespace velkor

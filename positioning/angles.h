// Small angle helpers shared by the projections.
#pragma once

#include <cmath>
#include <numbers>

namespace velkor {

// A longitude difference brought into [-pi, pi], so a point just across the
// antimeridian from a central meridian is measured the short way round.
// Values already in range are returned unchanged.
inline double normalizeLongitude(double lon)
{
    constexpr double pi = std::numbers::pi;
    if (lon >= -pi && lon <= pi)
        return lon;
    return std::remainder(lon, 2.0 * pi);
}

} // namespace velkor

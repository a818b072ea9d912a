// Oblique stereographic projection (EPSG method 9809): the double projection
// through the Gauss conformal sphere used by both Romanian systems.
#pragma once

#include "positioning/datum_params.h"

namespace velkor {

// Geographic (radians) to plane (metres) on the ellipsoid `ellis` with the
// origin, scale and false origin of `proi`. InvalidInput for coordinates that
// are not finite or out of range, and for the point opposite the origin,
// which the projection sends to infinity.
DatumStatus obliqueStereographicForward(const TClassEllissoide& ellis, const TClassProiezione& proi,
                                        double lat, double lon, double& est, double& nord);

// Plane to geographic, the inverse of the above; the latitude is refined by
// exactly three Newton steps on the conformal latitude, which is far below a
// micrometre within the area of the projection.
DatumStatus obliqueStereographicInverse(const TClassEllissoide& ellis, const TClassProiezione& proi,
                                        double est, double nord, double& lat, double& lon);

} // namespace velkor

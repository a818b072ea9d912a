/*
 * Converts between latitude/longitude and plane coordinates in two stages, ellipsoid to conformal
 * sphere and sphere to plane. Both directions first derive the same sphere constants from the
 * ellipsoid and the projection origin, so forward and inverse agree on the intermediate sphere.
 * The constants are rebuilt on every call and no state is kept. Outputs are written only on
 * success, so a failed call leaves the caller's variables as they were.
 */
#include "positioning/oblique_stereographic.h"

#include "positioning/angles.h"

#include <cmath>

namespace velkor {

namespace {


// The constants of the conformal sphere for one ellipsoid and origin.
struct SphereConstants {
    double e = 0.0;    // first eccentricity
    double e2 = 0.0;   // its square
    double R = 0.0;    // radius of the conformal sphere
    // Ratio of longitude differences on the sphere to those on the ellipsoid, also the exponent of
    // the latitude mapping.
    double n = 0.0;
    double c = 0.0;
    double sinChi0 = 0.0;
    double cosChi0 = 0.0;
    double chi0 = 0.0;
    double twoRk0 = 0.0;
};

// For e2 = 0 the mapping becomes the identity: n = 1, c = 1 and chi0 equals the origin latitude.
bool sphereConstants(const TClassEllissoide& ellis, const TClassProiezione& proi, SphereConstants& k)
{
    const double e2 = ellis.Ecce_Sec;
    // The comparisons are negated so that NaN parameters are rejected too.
    if (!(ellis.A > 0.0) || !(e2 >= 0.0) || !(e2 < 1.0) || !(proi.Scala > 0.0))
        return false;
    const double sinPhi0 = std::sin(proi.OrigLatit);
    const double cosPhi0 = std::cos(proi.OrigLatit);
    // An origin at a pole would make s1 divide by zero or collapse to 0.
    if (!(std::fabs(sinPhi0) < 1.0))
        return false;

    k.e2 = e2;
    k.e = std::sqrt(e2);
    const double w = 1.0 - e2 * sinPhi0 * sinPhi0;
    const double rho0 = ellis.A * (1.0 - e2) / (w * std::sqrt(w));
    const double nu0 = ellis.A / std::sqrt(w);
    k.R = std::sqrt(rho0 * nu0);
    k.n = std::sqrt(1.0 + e2 * cosPhi0 * cosPhi0 * cosPhi0 * cosPhi0 / (1.0 - e2));

    const double s1 = (1.0 + sinPhi0) / (1.0 - sinPhi0);
    const double s2 = (1.0 - k.e * sinPhi0) / (1.0 + k.e * sinPhi0);
    const double w1 = std::pow(s1 * std::pow(s2, k.e), k.n);
    const double sinChi0First = (w1 - 1.0) / (w1 + 1.0);
    k.c = (k.n + sinPhi0) * (1.0 - sinChi0First) / ((k.n - sinPhi0) * (1.0 + sinChi0First));
    const double w2 = k.c * w1;
    k.chi0 = std::asin((w2 - 1.0) / (w2 + 1.0));
    k.sinChi0 = std::sin(k.chi0);
    k.cosChi0 = std::cos(k.chi0);
    k.twoRk0 = 2.0 * k.R * proi.Scala;
    return std::isfinite(k.c) && std::isfinite(k.chi0) && k.twoRk0 > 0.0;
}

// atan(a / b) as written in the method, without dividing by zero: the
// quotient's limit when b is 0.
double atanOfRatio(double a, double b)
{
    // For example, a = -3 gives -pi/2, and 0/0 gives 0 instead of NaN.
    if (b == 0.0)
        return a == 0.0 ? 0.0 : std::copysign(std::numbers::pi / 2.0, a);
    return std::atan(a / b);
}

} // namespace

DatumStatus obliqueStereographicForward(const TClassEllissoide& ellis, const TClassProiezione& proi,
                                        double lat, double lon, double& est, double& nord)
{
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > std::numbers::pi / 2.0)
        return DatumStatus::InvalidInput;
    SphereConstants k;
    if (!sphereConstants(ellis, proi, k))
        return DatumStatus::InvalidInput;

    const double sinPhi = std::sin(lat);
    double chi;
    // Near the north pole the sine can round to 1 and sa would divide by zero. The south pole
    // needs no branch: sa = 0 gives w = 0 and chi = -pi/2.
    if (sinPhi >= 1.0) {
        chi = std::numbers::pi / 2.0;
    } else {
        const double sa = (1.0 + sinPhi) / (1.0 - sinPhi);
        const double sb = (1.0 - k.e * sinPhi) / (1.0 + k.e * sinPhi);
        const double w = k.c * std::pow(sa * std::pow(sb, k.e), k.n);
        chi = std::isfinite(w) ? std::asin((w - 1.0) / (w + 1.0)) : std::numbers::pi / 2.0;
    }
    // The difference is normalised before scaling: n is generally not a whole number, so a
    // leftover full turn would not cancel in the sine and cosine.
    const double dLambda = k.n * normalizeLongitude(lon - proi.OrigLongi);
    const double sinChi = std::sin(chi);
    const double cosChi = std::cos(chi);
    const double cosDl = std::cos(dLambda);
    // This is 1 plus the cosine of the angular distance from the origin: 2 at the origin, 1 at 90
    // degrees, 0 at the antipode.
    const double b = 1.0 + sinChi * k.sinChi0 + cosChi * k.cosChi0 * cosDl;
    // The antipode of the origin has no image.
    if (!(b > 1e-12))
        return DatumStatus::InvalidInput;

    const double e = proi.FO_Est + k.twoRk0 * cosChi * std::sin(dLambda) / b;
    const double n = proi.FO_Nord + k.twoRk0 * (sinChi * k.cosChi0 - cosChi * k.sinChi0 * cosDl) / b;
    if (!std::isfinite(e) || !std::isfinite(n))
        return DatumStatus::InvalidInput;
    est = e;
    nord = n;
    return DatumStatus::Ok;
}

DatumStatus obliqueStereographicInverse(const TClassEllissoide& ellis, const TClassProiezione& proi,
                                        double est, double nord, double& lat, double& lon)
{
    if (!std::isfinite(est) || !std::isfinite(nord))
        return DatumStatus::InvalidInput;
    SphereConstants k;
    if (!sphereConstants(ellis, proi, k))
        return DatumStatus::InvalidInput;

    const double dE = est - proi.FO_Est;
    const double dN = nord - proi.FO_Nord;
    const double g = k.twoRk0 * std::tan(std::numbers::pi / 4.0 - k.chi0 / 2.0);
    const double h = 2.0 * k.twoRk0 * std::tan(k.chi0) + g;
    // With chi0 = 0, dN = 0 and dE = twoRk0, g and h are equal, i is 45 degrees and j is 0, so the
    // sphere longitude difference j + 2i is 90 degrees.
    const double i = atanOfRatio(dE, h + dN);
    const double j = atanOfRatio(dE, g - dN) - i;
    const double chi = k.chi0 + 2.0 * std::atan((dN - dE * std::tan(j / 2.0)) / k.twoRk0);
    const double lambda = proi.OrigLongi + (j + 2.0 * i) / k.n;

    const double sinChi = std::sin(chi);
    double phi;
    // The logarithm below is infinite at either pole, so both are set directly.
    if (sinChi >= 1.0) {
        phi = std::numbers::pi / 2.0;
    } else if (sinChi <= -1.0) {
        phi = -std::numbers::pi / 2.0;
    } else {
        const double psi = std::log((1.0 + sinChi) / (k.c * (1.0 - sinChi))) / (2.0 * k.n);
        // This start value is exact for e = 0; the steps below correct for the eccentricity.
        phi = 2.0 * std::atan(std::exp(psi)) - std::numbers::pi / 2.0;
        for (int step = 0; step < 3; ++step) {
            const double sinPhi = std::sin(phi);
            const double psiI =
                std::log(std::tan(phi / 2.0 + std::numbers::pi / 4.0) *
                         std::pow((1.0 - k.e * sinPhi) / (1.0 + k.e * sinPhi), k.e / 2.0));
            // The factor after the difference is the derivative of phi with respect to psi.
            phi -= (psiI - psi) * std::cos(phi) * (1.0 - k.e2 * sinPhi * sinPhi) / (1.0 - k.e2);
        }
    }
    if (!std::isfinite(phi) || !std::isfinite(lambda) || std::fabs(phi) > std::numbers::pi / 2.0)
        return DatumStatus::InvalidInput;
    lat = phi;
    lon = normalizeLongitude(lambda);
    return DatumStatus::Ok;
}

} // namespace velkor

/*
 * Supplies the projection and shift for zone 0 and passes coordinate conversions to the oblique
 * stereographic routines, returning their status unchanged.
 */
#include "positioning/pulkovo.h"

#include "positioning/oblique_stereographic.h"

namespace velkor {

std::optional<TClassProiezione> TClassPulkovo::ImpostaProiezione(int zona)
{
    if (zona != 0)
        return std::nullopt;
    return ProiezioneStereo70;
}

std::optional<TClassScala> TClassPulkovo::ImpostaScala(int zona, bool inverti)
{
    if (zona != 0)
        return std::nullopt;
    const TClassScala& s = ScalaPulkovo;
    // The stored values are passed unchanged; the inversion is left to Imposta through the flag.
    return TClassScala::Imposta(inverti, s.Delta_X, s.Delta_Y, s.Delta_Z, s.Rotaz_X, s.Rotaz_Y,
                                s.Rotaz_Z, s.Stiram);
}

// Uses the ellipsoid and projection given by the caller, so they must match those used for the
// inverse.
DatumStatus TClassPulkovo::Geografiche2Piane(const TClassEllissoide& ellis, const TClassProiezione& proi,
                                             double lat, double lon, double& est, double& nord)
{
    return obliqueStereographicForward(ellis, proi, lat, lon, est, nord);
}

DatumStatus TClassPulkovo::Piane2Geografiche(const TClassEllissoide& ellis, const TClassProiezione& proi,
                                             double est, double nord, double& lat, double& lon)
{
    return obliqueStereographicInverse(ellis, proi, est, nord, lat, lon);
}

} // namespace velkor

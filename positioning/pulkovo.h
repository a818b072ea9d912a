// Pulkovo 1942(58) with the Stereo 70 projection: WGS84 positions are moved
// to the Krasovsky ellipsoid by the seven-parameter shift and projected by
// the oblique stereographic projection. Holds no data.
#pragma once

#include "positioning/datum_params.h"

#include <optional>

namespace velkor {

class TClassPulkovo {
public:
    static constexpr TClassEllissoide ImpostaEllissoide() { return EllissoideKrasovsky; }
    // The single zone is 0 ("Romania"); nullopt for any other.
    static std::optional<TClassProiezione> ImpostaProiezione(int zona);
    // The seven parameters from Krasovsky to WGS84; negated with inverti.
    static std::optional<TClassScala> ImpostaScala(int zona, bool inverti);

    static DatumStatus Geografiche2Piane(const TClassEllissoide& ellis, const TClassProiezione& proi,
                                         double lat, double lon, double& est, double& nord);
    static DatumStatus Piane2Geografiche(const TClassEllissoide& ellis, const TClassProiezione& proi,
                                         double est, double nord, double& lat, double& lon);
};

} // namespace velkor

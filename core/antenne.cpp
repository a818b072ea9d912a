#include "core/antenne.h"

#include <cmath>
#include <numbers>

#include "core/funzioni_math.h"
#include "core/strumento.h"

namespace velkor {
namespace {

constexpr double kRadToGon = 200.0 / std::numbers::pi;

// Inclination (gon) of a height difference over a slope distance: 0 when the
// difference is as large as the distance (also when both are 0), so there is
// never a division by 0 nor the 100 gon of a vertical line.
double inclinazione(double dislivello, double distanza)
{
    if (std::fabs(dislivello) >= distanza)
        return 0.0;
    return std::asin(dislivello / distanza) * kRadToGon;
}

} // namespace

void TDoppiaAnt::Elaborazione(const TStatoGPS& principale)
{
    Direzione = TrovaAngolo(Est, Nord, principale.EstGPSLat, principale.NordGPSLat) * kRadToGon;
    DistRidotta = Distanza2D(Est, Nord, principale.EstGPSLat, principale.NordGPSLat);
    DislIniz = Quota - principale.Quota;
    DistIniz = std::sqrt(DistRidotta * DistRidotta + DislIniz * DislIniz);
    InclIniz = inclinazione(DislIniz, DistIniz);
}

void TDoppiaAnt::ElabConDislOffset(const TStatoGPS& principale, double offsetDislivello)
{
    Elaborazione(principale);
    Dislivello = DislIniz - offsetDislivello;
    Distanza = std::sqrt(DistRidotta * DistRidotta + Dislivello * Dislivello);
    Inclinazione = inclinazione(Dislivello, Distanza);
}

void TDoppiaAnt::ElabConInclOffset(const TStatoGPS& principale, double offsetInclinazione)
{
    Elaborazione(principale);
    Inclinazione = InclIniz - offsetInclinazione;
    Dislivello = std::tan(Inclinazione * std::numbers::pi / 200.0) * DistRidotta;
    Distanza = std::sqrt(DistRidotta * DistRidotta + Dislivello * Dislivello);
}

} // namespace velkor

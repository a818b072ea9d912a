#include "guidance/direzioni.h"

#include <cmath>
#include <numbers>

namespace velkor {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A dual-antenna solution is used only when it is active and precise.
bool doppiaValida(const TDoppiaAnt& d) noexcept
{
    return d.Attivo && d.Preciso;
}

// Brings a value into [0, period): out of range magnitudes and NaN give 0.
// fmod is exact, where repeated subtraction would add a rounding per turn.
double wrapPeriod(double v, double period) noexcept
{
    if (!(std::fabs(v) < 100000.0))
        return 0.0;
    double r = std::fmod(v, period);
    if (r < 0.0)
        r += period;
    // A tiny negative value plus the period rounds to the period itself.
    if (r >= period)
        r = 0.0;
    return r;
}

// Into [0, 2π] with one step, as the comparison of directions wants it.
double oneStepInto2Pi(double a) noexcept
{
    if (a < 0.0)
        return a + kTwoPi;
    if (a > kTwoPi)
        return a - kTwoPi;
    return a;
}

bool withinQuarter(double d1, double d2) noexcept
{
    return d2 - std::numbers::pi / 2.0 <= d1 && d1 <= d2 + std::numbers::pi / 2.0;
}

} // namespace

double headingToMathAngle(double gon) noexcept
{
    return std::numbers::pi / 2.0 - gon * std::numbers::pi / 200.0;
}

double VKTrovaDirCorrente(const GnssSnapshot& gnss, bool posizioneAttrezzo) noexcept
{
    double gon = gnss.StatoGPS.Direz;
    if (!posizioneAttrezzo && doppiaValida(gnss.DoppioGPS))
        gon = gnss.DoppioGPS.Direz;
    return headingToMathAngle(gon);
}

double VKTrovaDirTrattore(const GnssSnapshot& gnss, bool posizioneAttrezzo) noexcept
{
    double gon = gnss.StatoGPS.Direz;
    if (posizioneAttrezzo && doppiaValida(gnss.DoppioGPS))
        gon = gnss.DoppioGPS.Direz;
    return headingToMathAngle(gon);
}

double VKTrovaRotazioneRuote(const GnssSnapshot& gnss, bool posizioneAttrezzo) noexcept
{
    double rot = gnss.StatoGPS.Rotaz;
    if (posizioneAttrezzo && doppiaValida(gnss.DoppioGPS))
        rot = gnss.DoppioGPS.Rotaz;
    return rot * 0.3;
}

double a400(double gon) noexcept
{
    return wrapPeriod(gon, 400.0);
}

double AngCheckRad(double rad) noexcept
{
    return wrapPeriod(rad, kTwoPi);
}

bool IsSimilarDirectionR(double Dir1, double Dir2) noexcept
{
    const double d1 = oneStepInto2Pi(Dir1);
    const double d2 = oneStepInto2Pi(Dir2);
    if (withinQuarter(d1, d2))
        return true;
    return withinQuarter(oneStepInto2Pi(d1 + std::numbers::pi), oneStepInto2Pi(d2 + std::numbers::pi));
}

} // namespace velkor

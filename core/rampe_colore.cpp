/*
 * Blends packed colours one 8-bit channel at a time. FrazioneRampa turns the value into a
 * fraction, the two ramps interpolate each channel with it, and componi rounds, limits and packs
 * the results, leaving the top byte 0.
 */
#include "core/rampe_colore.h"

#include <algorithm>
#include <cmath>

#include "platform/numbers.h"

namespace velkor {
namespace {

int canale(Colore c, int n)
{
    return static_cast<int>((c >> (8 * n)) & 0xFF);
}

Colore componi(const double (&v)[3])
{
    Colore out = 0;
    for (int n = 0; n < 3; ++n) {
        const double r = platform::roundHalfEven(v[n]);
        const int k = static_cast<int>(std::clamp(r, 0.0, 255.0));
        out |= static_cast<Colore>(k) << (8 * n);
    }
    return out;
}

} // namespace

double FrazioneRampa(double value, double min, double max)
{
    // The negated comparison also catches bounds that are not numbers, and a flat range never
    // reaches the division. A min above max is allowed and reverses the ramp: 75 between 100 and 0
    // gives 0.25.
    if (!(std::fabs(max - min) >= 1e-7) || std::isnan(value))
        return 0.5;
    const double f = (value - min) / (max - min);
    return std::clamp(f, 0.0, 1.0);
}

Colore ValoreToColore1(Colore colMin, Colore colMax, double value, double min, double max)
{
    const double f = FrazioneRampa(value, min, max);
    double v[3];
    for (int n = 0; n < 3; ++n) {
        const int a = canale(colMin, n);
        // The offset is rounded, not the sum: from 11 to 16 at 0.5 the offset 2.5 becomes 2 and
        // the channel 13, whereas rounding 13.5 would give 14.
        v[n] = a + platform::roundHalfEven(f * (canale(colMax, n) - a));
    }
    return componi(v);
}

Colore ValoreToColore2(Colore colMin, Colore colMid, Colore colMax, double value, double min, double max)
{
    const double f = FrazioneRampa(value, min, max);
    // One fraction drives both segments: 0.25 gives r = 0.5 and t = 0, while 0.75 gives r = 1 and
    // t = 0.5, so the second segment starts exactly at the middle colour.
    const double r = std::min(2 * f, 1.0);
    const double t = std::max(2 * f, 1.0) - 1.0;
    double v[3];
    for (int n = 0; n < 3; ++n) {
        const int a = canale(colMin, n);
        const int m = canale(colMid, n);
        const int b = canale(colMax, n);
        v[n] = a + platform::roundHalfEven((m - a) * r + (b - m) * t);
    }
    return componi(v);
}

} // namespace velkor

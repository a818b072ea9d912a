/*
 * Turns one signed distance into a text, a colour and a number of lamps, and draws them in the
 * light-bar panel. DistanzaMostrata runs first, and the later steps work on its result, not on the
 * raw distance. The DrawSurface overload only attaches the picture and passes canvas and panel to
 * the other one, which draws.
 */
#include "display/barra_led.h"

#include <algorithm>
#include <cmath>

#include "platform/numbers.h"

namespace velkor {

namespace {

constexpr std::uint32_t kVerdeBarraLed = 0x00FF00;
constexpr std::uint32_t kGialloBarraLed = 0x00FFFF;
constexpr std::uint32_t kBiancoBarraLed = 0xFFFFFF;
constexpr std::uint32_t kRossoBarraLed = 0x0000FF;

std::uint32_t coloreLampada(int i)
{
    if (i <= 2)
        return kVerdeBarraLed;
    if (i <= 5)
        return kGialloBarraLed;
    return kRossoBarraLed;
}

} // namespace

double DistanzaMostrata(double DistBarLed)
{
    if (!std::isfinite(DistBarLed))
        return 0.0;
    // The sign is kept: -0.5 is scaled by 0.85 to -0.425, and from one metre on the factor stays
    // 1.
    return DistBarLed * std::min(1.0, 0.7 + 0.3 * std::fabs(DistBarLed));
}

std::string TestoBarraLed(double d, bool InfoBarLed)
{
    std::string numero;
    if (InfoBarLed) {
        const double a = std::fabs(d);
        numero = platform::formatFixed(a, a <= 0.99 ? 2 : a <= 9.99 ? 1 : 0);
    }
    if (d < 0.0)
        return "< " + numero;
    if (d > 0.0)
        return numero + " >";
    return numero;
}

int LampadeAccese(double d)
{
    if (!std::isfinite(d))
        return 0;
    // Tenths of a metre less one: 0.34 gives 3 and so 2 lamps, 0.1 gives none, 1.1 and beyond all
    // ten. The clamp comes before the cast so that a huge distance cannot overflow the int.
    const double n = std::fabs(platform::roundHalfEven(10.0 * d));
    return static_cast<int>(std::clamp(n - 1.0, 0.0, 10.0));
}

void DisegnaLed(DrawSurface& s, const DatiBarraLed& dati)
{
    if (!dati.LavoroAperto || !s.Attacca())
        return;
    DisegnaLed(s.VG(), s.Pannelli().Pnl_Led, dati);
}

void DisegnaLed(Canvas& vg, const TPannello& p, const DatiBarraLed& dati)
{
    if (!dati.LavoroAperto || !vg.attached())
        return;
    const TRect& r = p.Area;
    vg.clipBox(r);
    // Cleared before the visibility test, so a hidden panel turns black instead of keeping its old
    // content.
    vg.clearClipBox(0x000000);
    if (!p.Visibile)
        return;

    const double d = DistanzaMostrata(dati.DistBarLed);
    const int w = r.Width();
    const int h = r.Height();
    const double a = std::fabs(d);
    // The limits apply to the shown distance; 0.2 there is a real distance of about 0.26 m.
    const std::uint32_t colore = a < 0.2 ? kVerdeBarraLed : a < 1.0 ? kGialloBarraLed : kBiancoBarraLed;
    if (dati.Modalita == 4 && a > 10.0)
        return;

    const std::string testo = TestoBarraLed(d, dati.InfoBarLed);
    vg.textHints(false);
    vg.flipText(false);
    if (!testo.empty() && vg.font("ARIAL", h / 2, h < 55, false, 0.0)) {
        vg.textAlignment(AlignH::Center, AlignV::Center);
        vg.noLine();
        vg.fillColor(colore, 255);
        vg.text(r.Left + w / 2, r.Top + h / 2, testo);
    }
    if (!dati.InfoBarLed)
        return;

    // Lamps of the right half, from the middle outwards; mirrored about the
    // panel's middle for the left. Laid out relative to the panel.
    const int n = LampadeAccese(d);
    // 70 pixels on either side of the middle stay free for the number; a panel 800 wide gives
    // lamps 33 wide, one under 160 none.
    const int larg = (w / 2 - 70) / 10;
    if (larg <= 0)
        return;
    // Mirroring is asse - x: in a panel from 100 to 900 the first lamp's base moves from 570 to
    // 430.
    const double asse = static_cast<double>(r.Left) + r.Right;
    vg.noLine();
    for (int i = 1; i <= n; ++i) {
        const double x = r.Left + w / 2 + (i - 1) * larg + 70;
        double xs[3] = {x, x, x + larg};
        if (d < 0.0)
            for (double& v : xs)
                v = asse - v;
        vg.fillColor(coloreLampada(i), 255);
        vg.triangle(xs[0], r.Top + 5, xs[1], r.Bottom - 5, xs[2], r.Top + h / 2);
    }
}

} // namespace velkor

/*
 * Turns the combine's grain data into lists of rectangles and texts, and replays such a list on a
 * canvas. The two Pannello builders only compute positions, strings and colours, and
 * DisegnaPannello alone touches the canvas, so the order of the list is the paint order and later
 * items cover earlier ones. FonteUmidita picks the readings whose values PannelloUmidita then
 * formats. No state is kept between calls.
 */
#include "display/pannelli_mappe_resa.h"

#include <cmath>

#include "platform/numbers.h"

namespace velkor {

// Named: the folder is compiled as one unit in the sanitizer builds.
namespace pannelli_mappe_resa {

constexpr Colore kBiancoMr = 0x00FFFFFF;
constexpr Colore kNeroMr = 0x00000000;
constexpr Colore kVerdeMr = 0x00008000;
constexpr Colore kRossoMr = 0x000000FF;
constexpr Colore kGrigioMr = 0x00808080;
constexpr int kFontBarraMr = 30;
constexpr int kFontAreaMr = 16;
constexpr int kFontUmiditaMr = 60;

VocePannello rettangoloMr(double x1, double y1, double x2, double y2, std::optional<Colore> linea, int alfaLinea,
                        std::optional<Colore> riempi, int alfaRiempi)
{
    VocePannello v;
    v.Rettangolo = RettangoloPannello{x1, y1, x2, y2, linea, alfaLinea, riempi, alfaRiempi};
    return v;
}

VocePannello testoMr(double x, double y, std::string t, Colore c, int altezza, AlignH h)
{
    VocePannello v;
    v.Testo = TestoPannello{x, y, std::move(t), c, altezza, h};
    return v;
}

long arrotondaMr(double v) { return static_cast<long>(platform::roundHalfEven(v)); }

} // namespace pannelli_mappe_resa

using namespace pannelli_mappe_resa;

DisegnoPannello PannelloResa(const TRect& area, const DatiPannelloResa& d, Colore colNeroBianco)
{
    DisegnoPannello out;
    // The bar runs from 264 pixels below the area's top to 8 above its bottom, f being its height.
    // An area from 0 to 800 gives y1 264, fondo 792 and f 528.
    const int y1 = area.Top + 264;
    const int fondo = area.Bottom - 8;
    const int f = fondo - y1;
    const double sx = area.Right - 128;
    const double dx = area.Right - 8;
    // A capacity of zero, or nearly so, counts as an empty tank instead of dividing by it.
    const double p = d.Capacita > 1e-7 ? d.Quintali / d.Capacita : 0.0;

    // The top edge moves down as the tank empties: with f 528 and p 0.25 it lies 396 below y1,
    // leaving a fill 132 high.
    out.push_back(rettangoloMr(sx, y1 + static_cast<double>(arrotondaMr((1.0 - p) * f)), dx, fondo, colNeroBianco, 127,
                             colNeroBianco, 127));
    // Each text turns white once the fill is behind it. This one starts 38 pixels above the middle
    // of the bar and so needs a higher level (0.6) than the yield, which starts at the middle
    // (0.5).
    out.push_back(testoMr(area.Right - 68, y1 + f / 2 - kFontBarraMr - 8, platform::formatFixed(d.Quintali, 0) + " q",
                        p > 0.6 ? kBiancoMr : colNeroBianco, kFontBarraMr, AlignH::Center));
    out.push_back(testoMr(area.Right - 68, y1 + f / 2, platform::formatFixed(d.Resa, 0) + " q/ha",
                        p > 0.5 ? kBiancoMr : colNeroBianco, kFontBarraMr, AlignH::Center));

    double calibrata = 0.0;
    for (const auto& s : d.Sensori)
        calibrata += s.Area;
    const std::size_t n = d.Sensori.size();
    // The test on n also guards the divisions by n below.
    if (n > 0 && (calibrata < 1e-7 || d.ModoInfo)) {
        for (std::size_t i = 0; i < n; ++i) {
            // Sensor i takes the i-th of n equal slices, counted from the bottom. Rounding both
            // edges with the same formula makes neighbours share an edge: with f 528 and n 5 the
            // first two slices are 106 and 105 high, without a gap.
            const double alto = fondo - static_cast<double>(arrotondaMr(static_cast<double>(f) * (i + 1) / n));
            const double basso = fondo - static_cast<double>(arrotondaMr(static_cast<double>(f) * i / n));
            const auto& s = d.Sensori[i];
            const Colore c = s.Controllo ? kBiancoMr : s.Attivo ? kVerdeMr : kRossoMr;
            out.push_back(rettangoloMr(sx, alto, dx, basso, kNeroMr, 255, c, 255));
        }
        // A second pass, so that no slice is painted over a number.
        if (d.ModoInfo)
            for (std::size_t i = 0; i < n; ++i) {
                const double alto = fondo - static_cast<double>(arrotondaMr(static_cast<double>(f) * (i + 1) / n));
                const double basso = fondo - static_cast<double>(arrotondaMr(static_cast<double>(f) * i / n));
                const long altezza = static_cast<long>(basso - alto);
                const auto& s = d.Sensori[i];
                // The numbers cycle through three columns, 98, 68 and 38 pixels from the right
                // edge, which keeps those of thin neighbouring slices apart.
                out.push_back(testoMr(static_cast<double>(i % 3) * 30 + area.Right - 98, alto - altezza / 2,
                                    platform::formatFixed(s.Area, 0), s.Area < 1e-7 ? kGrigioMr : kNeroMr, kFontAreaMr,
                                    AlignH::Center));
            }
    }
    // Added last, without a fill, so the outline stays visible over the slices.
    out.push_back(rettangoloMr(sx, y1, dx, fondo, colNeroBianco, 255, std::nullopt, 255));
    return out;
}

std::optional<ValoriUmidita> FonteUmidita(const TDspMappeDiResaSensoreUmiditaGen* sonda, bool sondaAttiva,
                                          const TDspMappeDiResaMietitrebbiaGen* mappa, bool mappaAttiva)
{
    if (sonda && sondaAttiva)
        return ValoriUmidita{sonda->Temperatura(), sonda->Umidita()};
    if (mappa && mappaAttiva && mappa->UmiditaAttivo() == 1)
        return ValoriUmidita{mappa->Temperatura(), mappa->Umidita()};
    return std::nullopt;
}

DisegnoPannello PannelloUmidita(const TRect& area, const ValoriUmidita& v, Colore colNeroBianco)
{
    DisegnoPannello out;
    const int h = kFontUmiditaMr;
    out.push_back(testoMr(area.Left + 8, area.Bottom - 2 * h, platform::formatFixed(v.Temperatura, 2) + "\u00B0C",
                        colNeroBianco, h, AlignH::Left));
    out.push_back(testoMr(area.Left + 8, area.Bottom - h, platform::formatFixed(v.Umidita, 2) + "%RH", colNeroBianco, h,
                        AlignH::Left));
    return out;
}

void DisegnaPannello(Canvas& vg, const DisegnoPannello& p)
{
    vg.lineWidth(1);
    for (const VocePannello& v : p) {
        if (v.Rettangolo) {
            const RettangoloPannello& r = *v.Rettangolo;
            // Line and fill are set for each rectangle, also to none, so that it does not inherit
            // those of the item before.
            if (r.Linea)
                vg.lineColor(*r.Linea, r.AlfaLinea);
            else
                vg.noLine();
            if (r.Riempi)
                vg.fillColor(*r.Riempi, r.AlfaRiempi);
            else
                vg.noFill();
            vg.rectangle(r.X1, r.Y1, r.X2, r.Y2);
        }
        if (v.Testo) {
            const TestoPannello& t = *v.Testo;
            vg.font("TAHOMA", t.Altezza, false, false, 0.0);
            vg.textAlignment(t.H, AlignV::Top);
            vg.fillColor(t.Tinta, 255);
            vg.lineColor(t.Tinta, 255);
            vg.text(t.X, t.Y, t.Testo);
        }
    }
}

} // namespace velkor

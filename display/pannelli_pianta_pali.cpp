/*
 * Lays out and paints the two panels and registers their touch areas in the button set it is
 * given. In each half a pure function first turns the data into rows or grid elements, and the
 * drawing routine then walks that list. Both drawing routines save the layer's clip, narrow it to
 * their own area and put it back on return. When the surface cannot be attached only the painting
 * is skipped: the buttons are still registered.
 */
#include "display/pannelli_pianta_pali.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

#include "core/bottoni.h"
#include "core/colori_vista.h"
#include "core/view_porta.h"
#include "display/canvas.h"
#include "display/draw_surface.h"
#include "display/immagini.h"

namespace velkor {

namespace {

constexpr std::uint32_t kArancioPali = 0x005FFF; // R 255, G 95, B 0 (0x00BBGGRR)
constexpr std::uint32_t kRossoPali = 0x0000FF;
constexpr double kRaggioVicino = 0.3; // m
// An offset below this prints as 0.00, so its arrow gets both heads instead of pointing to a side.
constexpr double kSogliaFrecce = 0.005; // m

std::string dueDecimali(double v)
{
    // snprintf stops at the buffer's size, terminator included, so a very long number is cut
    // rather than written past the end.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Restores the layer's clip when the panel is done.
struct ClipPali {
    DrawSurface& s;
    // The clip found on entry, handed back unchanged by the destructor on whichever path the
    // routine leaves.
    std::optional<TRect> prima;
    ~ClipPali() { s.ClipLivello(prima); }
};

// A horizontal (or vertical) arrow of length l centred at (cx, cy) with its
// head(s): `primo` the left (down) one, `secondo` the right (up) one.
void frecciaPali(Canvas& vg, double cx, double cy, double l, double w, bool verticale, bool primo, bool secondo)
{
    // Each barb goes l/3 back and l/3 across, so it stands at 45 degrees to the shaft. For l 48
    // the shaft reaches 24 to each side of the centre and the barbs are 16 by 16.
    const double h = l / 2.0;
    const double t = l / 3.0;
    vg.lineWidth(w);
    if (!verticale) {
        vg.line(cx - h, cy, cx + h, cy);
        if (primo) {
            vg.line(cx - h, cy, cx - h + t, cy - t);
            vg.line(cx - h, cy, cx - h + t, cy + t);
        }
        if (secondo) {
            vg.line(cx + h, cy, cx + h - t, cy - t);
            vg.line(cx + h, cy, cx + h - t, cy + t);
        }
    } else {
        vg.line(cx, cy - h, cx, cy + h);
        if (primo) { // down
            vg.line(cx, cy + h, cx - t, cy + h - t);
            vg.line(cx, cy + h, cx + t, cy + h - t);
        }
        if (secondo) { // up
            vg.line(cx, cy - h, cx - t, cy - h + t);
            vg.line(cx, cy - h, cx + t, cy - h + t);
        }
    }
}

// An arrow from the centre of a cell outwards at angle `a` (radians,
// counter-clockwise from the right, screen y down).
void raggioPali(Canvas& vg, double cx, double cy, double a, double l, bool testa)
{
    const double x2 = cx + std::cos(a) * l;
    const double y2 = cy - std::sin(a) * l;
    vg.line(cx, cy, x2, y2);
    if (!testa)
        return;
    const double t = l * 0.35;
    // 2.6 radians is about 149 degrees, so each barb points back, some 31 degrees off the shaft.
    for (double d : {2.6, -2.6}) {
        vg.line(x2, y2, x2 + std::cos(a + d) * t, y2 - std::sin(a + d) * t);
    }
}

} // namespace

// ------------------------------------------------------------ distance panel

std::vector<RigaDistanza> RigheDistanzePiantaPali(const DatiDistanzePiantaPali& d)
{
    if (!d.Edizione)
        return {};
    // The larger offset is compared with the larger limit, which makes the zone a square and not a
    // circle: with limits 2 and 3, offsets of 2.9 and 2.9 still show the panel although the target
    // is 4.1 m away, while a single offset of 3 hides it.
    if (!(std::max(std::fabs(d.X), std::fabs(d.Y)) < std::max(d.DistFile, d.DistPali)))
        return {};
    std::vector<RigaDistanza> r;
    // E and N lose their sign here because the arrows show the side; H keeps its own. These two
    // must stay first, since the drawing routine puts arrows on rows 0 and 1 and letters on the
    // rest.
    r.push_back({"E", dueDecimali(std::fabs(d.X)), false});
    r.push_back({"N", dueDecimali(std::fabs(d.Y)), false});
    if (d.Distanziometro) {
        r.push_back({"H", dueDecimali(d.Z), false});
        r.push_back({"D", dueDecimali(d.Distanza) + (d.DistOK ? "" : " R"), !d.DistOK});
    }
    return r;
}

// Fewer lines get larger text: two give 240 and four give 144. Both of these and the small 96 are
// multiples of 24, so the unit u in the drawing routine is exact. The large size needs fewer than
// 7 lines to be positive.
int AltezzaTestoDistanze(int righe, bool grandi) { return grandi ? 48 * (7 - righe) : 96; }

// True distance here, unlike the square test that shows the panel: offsets 0.2 and 0.2 (0.28 m)
// give 240, offsets 0.3 and 0.1 (0.32 m) give 120.
int OpacitaDistanze(double X, double Y) { return std::hypot(X, Y) <= kRaggioVicino ? 240 : 120; }

bool DisegnaDistanzePiantaPali(DrawSurface& s, TButtons& set, const DatiDistanzePiantaPali& d)
{
    const std::vector<RigaDistanza> righe = RigheDistanzePiantaPali(d);
    if (righe.empty())
        return false;
    // The map less the stacked lower panels (always there).
    const TRect area = s.Pannelli().Pnl_DisParz.Area;
    // Must come before the clip is narrowed, or the panel's own area would be saved and restored.
    ClipPali clip{s, s.ClipDelLivello()};
    s.ClipLivello(area);
    const bool disegna = s.Attacca();
    Canvas& vg = s.VG();
    const ColoriVista& col = s.Colori();

    const int n = static_cast<int>(righe.size());
    const int H = AltezzaTestoDistanze(n, d.ScritteGrandi);
    // Margins scale with the text through u, a 24th of its height. For H 96, u is 4: the values
    // start 96 from the left and the last line ends 32 above the bottom.
    const int u = H / 24;
    const int x = area.Left + 24 * u;
    const int fondo = area.Bottom - 8 * u;
    const int cima = fondo - n * H;
    const int trasp = OpacitaDistanze(d.X, d.Y);
    const int traspFill = trasp * 3 / 4;
    // Stays 0 when nothing is painted or the font fails; the button's width then falls back to an
    // estimate.
    double larghezza = 0.0;
    if (disegna && vg.font("ARIAL", H, false, false, 0.0)) {
        vg.textAlignment(AlignH::Left, AlignV::Bottom);
        for (int i = 0; i < n; ++i) {
            const RigaDistanza& r = righe[static_cast<std::size_t>(i)];
            // The texts stand on their bottom edge, so line i is placed by the lower end of its
            // row.
            const double yBase = cima + (i + 1) * H;
            vg.noLine();
            vg.fillColor(col.ColNeroBianco, traspFill);
            vg.lineColor(col.ColNeroBianco, trasp);
            vg.text(x, yBase, r.Valore);
            larghezza = std::max(larghezza, vg.textWidth(r.Valore));
        }
        // Arrows left of E and N; letters left of H and D (half height).
        const double cx = area.Left + 12 * u;
        for (int i = 0; i < 2; ++i) {
            // Row 0 is the horizontal arrow for X, row 1 the vertical one for Y. The sign of v
            // picks the head: X 1.2 with Seno 1 points left, with Seno -1 right. Nearness is
            // tested on the offset itself, so it does not depend on the view.
            const double off = i == 0 ? d.X : d.Y;
            const double v = off * d.Seno;
            const bool entrambe = std::fabs(off) < kSogliaFrecce;
            const double cy = cima + i * H + H * 0.6;
            vg.lineColor(col.ColNeroBianco, trasp);
            vg.noFill();
            frecciaPali(vg, cx, cy, 12.0 * u, u, i == 1, entrambe || v > 0.0, entrambe || v < 0.0);
        }
        // The font is halved only now, after the values have been drawn and measured at full
        // height. With two lines the loop has nothing to do.
        if (vg.font("ARIAL", H / 2.0, false, false, 0.0))
            for (int i = 2; i < n; ++i) {
                const RigaDistanza& r = righe[static_cast<std::size_t>(i)];
                vg.noLine();
                vg.fillColor(r.Rossa ? kRossoPali : col.ColNeroBianco, r.Rossa ? 255 : traspFill);
                vg.text(area.Left + 6 * u, cima + (i + 1) * H, r.Lettera);
            }
    }
    // The texts as one button, down to the panel's bottom.
    const int destra = x + static_cast<int>(std::ceil(larghezza > 0.0 ? larghezza : 4.0 * H));
    // The button is kept inside the area, and starts at the values: the arrows and letters to
    // their left do not respond.
    set.ChkBtn(5101, TRect{x, std::max(cima, area.Top), std::min(destra, area.Right), area.Bottom}, kBtnNormale);
    return true;
}

// -------------------------------------------------------------- control panel

TRect CellaPannello(const TRect& mappa, int riga, int colonna)
{
    // Cells are 100 by 100 on a pitch of 120 across and 100 up, so columns have a gap of 20 and
    // rows touch. With the map's right at 1000 and bottom at 700, cell (1, 1) spans 890 to 990 and
    // 600 to 700.
    const int x = mappa.Right - 120 * colonna + 10;
    const int y = mappa.Bottom - 100 * riga;
    return TRect{x, y, x + 100, y + 100};
}

// The row number grows only for a function with a channel assigned, so the rows present pack from
// the bottom: with just hammer and position, they take rows 1 and 2. The helpers read riga by
// reference, so each block must raise it before adding elements.
std::vector<ElementoPannello> LayoutAutomaticoPiantaPali(const DatiAutomaticoPiantaPali& d)
{
    using T = ElementoPannello::Tipo;
    std::vector<ElementoPannello> v;
    int riga = 0;
    const auto automatico = [&](std::int32_t codice, bool acceso) {
        ElementoPannello e;
        e.T = T::Automatico;
        e.Riga = riga;
        e.Colonna = 1;
        e.Codice = codice;
        e.Acceso = acceso;
        v.push_back(e);
    };
    const auto updn = [&](int colonna, CanalePannello su, CanalePannello giu, bool inverti) {
        ElementoPannello e;
        e.T = T::UpDn;
        e.Riga = riga;
        e.Colonna = colonna;
        // Inverting swaps which channel stands in the upper half; the channels' values are
        // untouched.
        e.Su = inverti ? giu : su;
        e.Giu = inverti ? su : giu;
        v.push_back(e);
    };
    const auto sensore = [&](int colonna, bool su, bool giu) {
        ElementoPannello e;
        e.T = T::Sensore;
        e.Riga = riga;
        e.Colonna = colonna;
        e.SensoreSu = su;
        e.SensoreGiu = giu;
        v.push_back(e);
    };
    // Left, right, up, down pictures from `base` (0 position, 8 inclination).
    const auto manuali = [&](int base, CanalePannello sx, CanalePannello dx, CanalePannello up, CanalePannello dn,
                             CanalePannello sxdx, CanalePannello updn, bool invX, bool invY) {
        // A direction's own channel wins over the combined one. When both directions fall back to
        // the combined channel, both pictures show its value and light together.
        const auto scegli = [](CanalePannello a, CanalePannello comb) { return a.Assegnato ? a : comb; };
        CanalePannello sinistra = scegli(sx, sxdx), destra = scegli(dx, sxdx);
        CanalePannello sopra = scegli(up, updn), sotto = scegli(dn, updn);
        // Swapped after the fallback, so that the inversion moves the channels while pictures and
        // columns keep their places.
        if (invX)
            std::swap(sinistra, destra);
        if (invY)
            std::swap(sopra, sotto);
        const CanalePannello canali[4] = {sinistra, destra, sopra, sotto};
        for (int i = 0; i < 4; ++i) {
            const CanalePannello& c = canali[i];
            // The column comes from i, so a missing direction leaves its cell empty and the others
            // do not shift.
            if (!c.Assegnato)
                continue;
            ElementoPannello e;
            e.T = T::Manuale;
            e.Riga = riga;
            e.Colonna = 2 + i;
            e.Canale = c;
            // Each direction has a pair of pictures, rest then active: upwards inclination (base
            // 8, i 2) is 12 at rest and 13 when active.
            e.Immagine = base + 2 * i + (c.Attivo() ? 1 : 0);
            v.push_back(e);
        }
    };

    if (d.AltSxUp.Assegnato || d.AltSxDn.Assegnato || d.AltDxUp.Assegnato || d.AltDxDn.Assegnato) {
        ++riga;
        automatico(5204, d.AutomaticoAlt);
        // Columns count from the right, so the right side goes in column 2 for the left side to
        // appear to its left.
        updn(2, d.AltDxUp, d.AltDxDn, d.InvertiAltDx);
        updn(3, d.AltSxUp, d.AltSxDn, d.InvertiAltSx);
    }
    if (d.MrtlGo.Assegnato || d.MrtlRt.Assegnato) {
        ++riga;
        // This row has no automatic button, so it starts at column 1; the indicator moves to
        // column 2 only when a lamp cell is there.
        int c = 1;
        if (d.SensorMrtlOn || d.SensorMrtlEnd)
            sensore(c++, d.MartelloMovimento, d.MartelloFineCorsa);
        updn(c, d.MrtlRt, d.MrtlGo, d.InvertiMrtlGR);
    }
    if (d.PisGo.Assegnato || d.PisRt.Assegnato) {
        ++riga;
        automatico(5203, d.AutomaticoPis);
        int c = 2;
        if (d.SensorPstn)
            sensore(c++, d.PistoneRientro, d.PistoneFineCorsa);
        // The inversion counts only with both channels assigned; a lone channel keeps its half,
        // PisRt above and PisGo below.
        const bool doppio = d.PisGo.Assegnato && d.PisRt.Assegnato;
        updn(c, d.PisRt, d.PisGo, d.InvertiPisGR && doppio);
    }
    if (d.InclSx.Assegnato || d.InclDx.Assegnato || d.InclUp.Assegnato || d.InclDn.Assegnato ||
        d.InclSxDx.Assegnato || d.InclUpDn.Assegnato) {
        ++riga;
        automatico(5202, d.AutomaticoIncl);
        manuali(8, d.InclSx, d.InclDx, d.InclUp, d.InclDn, d.InclSxDx, d.InclUpDn, d.InvertiInclDX, d.InvertiInclDY);
    }
    if (d.PosSx.Assegnato || d.PosDx.Assegnato || d.PosUp.Assegnato || d.PosDn.Assegnato || d.PosSxDx.Assegnato ||
        d.PosUpDn.Assegnato) {
        ++riga;
        automatico(5201, d.AutomaticoPos);
        manuali(0, d.PosSx, d.PosDx, d.PosUp, d.PosDn, d.PosSxDx, d.PosUpDn, d.InvertiPosDX, d.InvertiPosDY);
    }
    return v;
}

bool DisegnaAutomaticoPiantaPali(DrawSurface& s, TButtons& set, const TImmagini* img,
                                 const DatiAutomaticoPiantaPali& d)
{
    // Leaves before the clip or the button set is touched.
    if (!d.ThreadAttivo)
        return false;
    const TRect mappa = s.Pannelli().Pnl_Disegno.Area;
    ClipPali clip{s, s.ClipDelLivello()};
    s.ClipLivello(mappa);
    const bool disegna = s.Attacca();
    Canvas& vg = s.VG();
    const ColoriVista& col = s.Colori();
    const bool font = disegna && vg.font("TAHOMA", 32, false, false, 0.0);
    // Leaves the fill in the text colour and the line off, so whatever is drawn next must set its
    // own, as the up/down loop does for each half.
    const auto testo = [&](double x, double y, std::int32_t v, AlignH h) {
        if (!font)
            return;
        vg.noLine();
        vg.fillColor(col.ColNeroBianco);
        vg.textAlignment(h, AlignV::Center);
        vg.text(x, y, std::to_string(v));
    };

    for (const ElementoPannello& e : LayoutAutomaticoPiantaPali(d)) {
        const TRect c = CellaPannello(mappa, e.Riga, e.Colonna);
        const double cx = (c.Left + c.Right) / 2.0;
        const double cy = (c.Top + c.Bottom) / 2.0;
        switch (e.T) {
        case ElementoPannello::Tipo::Automatico:
            // Registered before the painting test, so the button responds even in a frame that
            // cannot be painted.
            set.ChkBtn(e.Codice, c, kBtnNormale);
            if (!disegna)
                break;
            vg.lineWidth(5);
            vg.lineColor(col.ColNeroBianco);
            if (e.Acceso)
                vg.fillColor(kArancioPali, 200);
            else
                vg.noFill();
            vg.ellipse(cx, cy, 48, 48);
            vg.lineWidth(4);
            vg.noFill();
            if (e.Codice == 5204) {
                raggioPali(vg, cx, cy, std::numbers::pi / 2.0, 32, true);
                raggioPali(vg, cx, cy, -std::numbers::pi / 2.0, 32, true);
            } else if (e.Codice == 5203) {
                // Starts 20 below the centre and is 50 long, so its tip ends 30 above the centre,
                // inside the circle.
                raggioPali(vg, cx, cy + 20, std::numbers::pi / 2.0, 50, true);
            } else if (e.Codice == 5202) {
                raggioPali(vg, cx, cy, std::numbers::pi / 6.0, 34, true);
                raggioPali(vg, cx, cy, 5.0 * std::numbers::pi / 6.0, 34, true);
                vg.line(cx, cy - 34, cx, cy + 34);
                if (!e.Acceso) {
                    raggioPali(vg, cx, cy, -75.0 * std::numbers::pi / 180.0, 34, false);
                    raggioPali(vg, cx, cy, -105.0 * std::numbers::pi / 180.0, 34, false);
                }
            } else {
                // The remaining code is 5201. Its arrows show just the axes that have a channel, a
                // combined one included.
                const bool lati = d.PosSx.Assegnato || d.PosDx.Assegnato || d.PosSxDx.Assegnato;
                const bool alto = d.PosUp.Assegnato || d.PosDn.Assegnato || d.PosUpDn.Assegnato;
                if (lati) {
                    raggioPali(vg, cx, cy, 0.0, 32, true);
                    raggioPali(vg, cx, cy, std::numbers::pi, 32, true);
                }
                if (alto) {
                    raggioPali(vg, cx, cy, std::numbers::pi / 2.0, 32, true);
                    raggioPali(vg, cx, cy, -std::numbers::pi / 2.0, 32, true);
                }
            }
            break;
        case ElementoPannello::Tipo::Sensore:
            if (!disegna)
                break;
            vg.lineWidth(5);
            vg.lineColor(col.ColNeroBianco);
            for (int i = 0; i < 2; ++i) {
                const bool attivo = i == 0 ? e.SensoreSu : e.SensoreGiu;
                if (attivo)
                    vg.fillColor(kArancioPali);
                else
                    vg.noFill();
                // Two lamps 48 high share the cell, from 1 to 49 and from 51 to 99 below its top.
                const double top = c.Top + i * 50 + 1;
                vg.roundedRect(cx - 48, top, cx + 48, top + 48, 10);
            }
            break;
        case ElementoPannello::Tipo::UpDn:
            if (!disegna)
                break;
            for (int i = 0; i < 2; ++i) {
                const CanalePannello& k = i == 0 ? e.Su : e.Giu;
                if (!k.Assegnato)
                    continue;
                vg.lineWidth(5);
                vg.lineColor(col.ColNeroBianco);
                if (k.Attivo())
                    vg.fillColor(kArancioPali);
                else
                    vg.noFill();
                // Upper: a half disc opening downwards from the middle line;
                // lower: the mirror.
                const double base = i == 0 ? cy - 2 : cy + 2;
                const double verso = i == 0 ? -1.0 : 1.0;
                std::vector<double> pts;
                // 25 points in steps of 7.5 degrees trace the arc of radius 48; the polygon's
                // closing side is the flat edge. The two flat edges lie 4 pixels apart.
                for (int a = 0; a <= 24; ++a) {
                    const double t = std::numbers::pi * a / 24.0;
                    pts.push_back(cx + 48.0 * std::cos(t));
                    pts.push_back(base + verso * 48.0 * std::sin(t));
                }
                vg.polygon(pts);
                testo(cx, base + verso * 20.0, k.Valore, AlignH::Center);
            }
            break;
        case ElementoPannello::Tipo::Manuale:
            if (!disegna)
                break;
            // Without the list, or with an index beyond its end, the picture is left out but the
            // channel's value is still written.
            if (img && e.Immagine >= 0 && static_cast<std::size_t>(e.Immagine) < img->Bmp_Manuale_40.size())
                vg.blendImage(img->Bmp_Manuale_40[static_cast<std::size_t>(e.Immagine)].view(),
                              static_cast<int>(cx) - 45, static_cast<int>(cy) - 20);
            testo(cx + 2, cy, e.Canale.Valore, AlignH::Left);
            break;
        }
    }
    return true;
}

std::vector<std::int32_t> CodiciDistanzePiantaPali() { return {5101}; }
// Must list each code the layout gives to an automatic button; a new one there has to be added
// here too.
std::vector<std::int32_t> CodiciAutomaticoPiantaPali() { return {5201, 5202, 5203, 5204}; }

} // namespace velkor

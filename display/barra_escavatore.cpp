/*
 * Lays a row of buttons from left to right in the excavator panel and registers their hit areas in
 * the caller's button set. Sizes come from the panel's height, and a running x steps past the
 * optional plant switch. Registration comes before drawing for every button, because the set is
 * filled even when there is no picture to draw into. The flags calibAttiva and trimAttivi decide
 * both the state and the colours of the last three buttons.
 */
#include "display/barra_escavatore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "core/bottoni.h"
#include "core/colori_vista.h"
#include "core/view_porta.h"
#include "display/canvas.h"
#include "display/draw_surface.h"

namespace velkor {

namespace {

constexpr std::uint32_t kRossoEscavatore = 0x0000FF;  // red (0x00BBGGRR)
constexpr std::uint32_t kGialloEscavatore = 0x00FFFF; // yellow

TRect escQuadrato(int cx, int cy, int r) { return TRect{cx - r, cy - r, cx + r, cy + r}; }

void escCerchio(Canvas& vg, double cx, double cy, double r) { vg.ellipse(cx, cy, r, r); }

// An arrow inside a button: down (verso +1) or up (-1).
void escFreccia(Canvas& vg, double cx, double cy, double r, int verso, std::uint32_t colore)
{
    // Screen y grows downwards, so the sign of a turns the arrow over. With r = 40 and verso 1, a
    // is 22: the shaft ends in a tip at cy + 22, and the barbs start 14 pixels aside and 14 above
    // it.
    const double a = r * 0.55 * verso;
    vg.lineColor(colore);
    vg.noFill();
    vg.lineWidth(std::max(2.0, r / 8.0));
    vg.line(cx, cy - a, cx, cy + a);
    vg.line(cx - r * 0.35, cy + a - r * 0.35 * verso, cx, cy + a);
    vg.line(cx + r * 0.35, cy + a - r * 0.35 * verso, cx, cy + a);
}

// A plumb bob pointing down (verso +1) or up (-1), filled with `colore`.
void escPiombo(Canvas& vg, double cx, double cy, double r, int verso, std::uint32_t colore, std::uint32_t bordo)
{
    // With r = 40 and verso 1 the string runs from cy - 32 to cy - 12.8, and the triangle from
    // there to its tip at cy + 32.
    const double h = r * 0.8 * verso;
    const double w = r * 0.45;
    vg.lineColor(bordo);
    vg.lineWidth(2.0);
    vg.line(cx, cy - h, cx, cy - h * 0.4);
    vg.fillColor(colore);
    const double pts[] = {cx - w, cy - h * 0.4, cx + w, cy - h * 0.4, cx, cy + h};
    vg.polygon(pts);
}

} // namespace

std::vector<std::int32_t> CodiciBarraEscavatore() { return {4101, 4102, 4103, 4104}; }

bool DisegnaBarraEscavatore(DrawSurface& s, TButtons& set, const DatiBarraEscavatore& d)
{
    if (!d.Abilitato || !d.CabinaAssente)
        return false;
    const TPannello& pannello = s.Pannelli().Pnl_Escavatore;
    if (!pannello.Visibile)
        return false;
    const TRect area = pannello.Area;
    // Puts the layer's earlier clip back on every return path. It must be built before the panel's
    // clip is set, because it reads the clip to restore.
    struct ClipBarra {
        DrawSurface& s;
        std::optional<TRect> prima;
        ~ClipBarra() { s.ClipLivello(prima); }
    } clip{s, s.ClipDelLivello()};
    s.ClipLivello(area);
    const bool disegna = s.Attacca();
    Canvas& vg = s.VG();
    const ColoriVista& col = s.Colori();

    const int h = area.Height();
    const int k = h / 2;
    // The 4 pixels are the margin around a circle: a panel 72 high gives k = 36 and r = 32.
    const int r = k - 4;
    const int cy = area.Top + k;
    int x = area.Left;

    // 1. The plant switch, when the machine has one.
    if (d.PiantaAbilitata != 0) {
        const int cx = x + k;
        set.ChkBtn(4101, escQuadrato(cx, cy, r), kBtnNormale);
        if (disegna) {
            vg.lineWidth(4);
            vg.lineColor(col.ColNeroBianco);
            if (d.PiantaAbilitata == 1) {
                vg.fillColor(col.ColLimeVerde);
                escCerchio(vg, cx, cy, r);
                vg.noLine();
                vg.fillColor(col.ColVerdeLime);
                escCerchio(vg, cx, cy, r / 2.0);
            } else {
                vg.noFill();
                escCerchio(vg, cx, cy, r);
            }
            escFreccia(vg, cx, cy, r, 1, col.ColNeroBianco);
        }
        // This moves x on by 2 * k; without a plant switch x stays at the left edge and the
        // calibration takes that place.
        x = cx + r + 4;
    }

    // 2. The ground calibration, active while the plant function is not on.
    const bool calibAttiva = d.PosizioneTerra == 0;
    const int cc = x + k;
    // The hidden state concerns the key only: the circle below is still drawn, in grey.
    set.ChkBtn(4102, escQuadrato(cc, cy, r), calibAttiva ? kBtnNormale : kBtnNascosto);
    const std::uint32_t bordoCalib = calibAttiva ? col.ColNeroBianco : col.ColArgentoGrigio;
    if (disegna) {
        vg.lineWidth(4);
        vg.lineColor(bordoCalib);
        // A filled disc stands for no calibration yet; once it is made only the ring remains.
        if (!d.FattaCalibBasePiombo) {
            vg.fillColor(col.ColArgentoGrigio);
            escCerchio(vg, cc, cy, r);
            vg.noLine();
            vg.fillColor(col.ColGrigioArgento);
            escCerchio(vg, cc, cy, r / 2.0);
        } else {
            vg.noFill();
            escCerchio(vg, cc, cy, r);
        }
        escFreccia(vg, cc, cy, r, -1, bordoCalib);
    }

    // 3. The trim buttons, active once a calibration is made.
    const bool trimAttivi = calibAttiva && d.FattaCalibBasePiombo;
    // The rest is measured from c in units of r. With r = 32 the down button spans c to c + 64,
    // the number is centred at c + 96 and the up button spans c + 128 to c + 192.
    const int c = cc + r + 8;
    const int giu = c + r;
    const int su = c + 5 * r;
    set.ChkBtn(4103, escQuadrato(giu, cy, r), trimAttivi ? kBtnNormale : kBtnNascosto);
    set.ChkBtn(4104, escQuadrato(su, cy, r), trimAttivi ? kBtnNormale : kBtnNascosto);
    if (!disegna)
        return true;
    escPiombo(vg, giu, cy, r, 1, trimAttivi ? kRossoEscavatore : col.ColArgentoGrigio, col.ColNeroBianco);
    escPiombo(vg, su, cy, r, -1, trimAttivi ? kGialloEscavatore : col.ColArgentoGrigio, col.ColNeroBianco);

    // 4. The trim in whole centimetres, between the two.
    const std::uint32_t coloreTesto = trimAttivi ? col.ColNeroBianco : col.ColArgentoGrigio;
    // Metres to centimetres, halves away from zero: 0.034 gives 3 and -0.127 gives -13.
    const long cm = std::lround(d.DislCalibBasePiombo * 100.0);
    // Without the font both numbers are left out, and the function still returns true.
    if (vg.font("TAHOMA", 64, false, false, 0.0)) {
        vg.noLine();
        vg.fillColor(coloreTesto);
        vg.textAlignment(AlignH::Center, AlignV::Center);
        vg.text(c + 3 * r, cy, std::to_string(cm));
        // 5. The plumb height beside the trim-up button.
        if (trimAttivi) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", d.AltezzaPiomboDaTerra);
            vg.fillColor(col.ColNeroBianco);
            vg.textAlignment(AlignH::Left, AlignV::Center);
            vg.text(su + r + 4, cy, buf);
        }
    }
    return true;
}

} // namespace velkor

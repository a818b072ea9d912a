/*
 * Draws the DXF manager page: a title, a box with the selected position and the row count, and one
 * or two scrolling lists. DisegnaDxfManFV passes each list's rows, areas and first visible row to
 * dxfDisegnaLista, along with a callback that picks the row colours. The second list appears only
 * with Tracciamento set, and its colours depend on the name selected in the first. It must be
 * drawn last, since the first list's background reaches to the right edge of the page.
 */
#include "display/dxf_man_disegno.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "display/canvas.h"
#include "display/draw_surface.h"

namespace velkor {

namespace {

constexpr std::uint32_t kRossoDxfManDisegno = 0x0000FF; // 0x00BBGGRR
constexpr std::uint32_t kRossoScuroDxfMan = 0x000080;
constexpr std::uint32_t kBiancoDxfManDisegno = 0xFFFFFF;
// The high byte is blue in this order, so the value is pure blue.
constexpr std::uint32_t kBluPollice = 0xFF0000;

// Each side moves in by d, so width and height shrink by 2d: 0 to 60 with d = 5 becomes 5 to 55. A
// rectangle smaller than 2d would end with its edges crossed.
TRect dxfRiduci(const TRect& r, int d)
{
    return {r.Left + d, r.Top + d, r.Right - d, r.Bottom - d};
}

// Sets fill, line and width on every call, because the canvas keeps them from one shape to the
// next. A radius of 0 gives square corners, and alfa applies to fill and outline alike.
void dxfRiquadro(Canvas& vg, const TRect& r, double raggio, std::uint32_t riempi, std::uint32_t linea, int alfa = 255)
{
    vg.fillColor(riempi, alfa);
    vg.lineColor(linea, alfa);
    vg.lineWidth(1.0);
    if (raggio > 0)
        vg.roundedRect(r.Left, r.Top, r.Right, r.Bottom, raggio);
    else
        vg.rectangle(r.Left, r.Top, r.Right, r.Bottom);
}

void dxfTesto(DrawSurface& s, const char* font, double altezza, bool grassetto, double x, double y,
              const std::string& t, std::uint32_t colore, AlignH h, AlignV v)
{
    if (t.empty() || !s.ImpostaTestoFast(font, altezza, 0.0, grassetto, false, false))
        return;
    Canvas& vg = s.VG();
    vg.fillColor(colore, 255);
    // Drops the outline that dxfRiquadro leaves switched on.
    vg.noLine();
    vg.textAlignment(h, v);
    vg.text(x, y, t);
}

// The row's caption, centred, on one line or on two halves when it does
// not fit.
void dxfTestoInBox(DrawSurface& s, int altezza, const TRect& r, const std::string& t, std::uint32_t colore)
{
    // The font has to be set before textWidth, which measures with the current one.
    if (t.empty() || !s.ImpostaTestoFast("TAHOMA", altezza, 0.0, false, false, false))
        return;
    const double w = s.VG().textWidth(t);
    const double cx = (r.Left + r.Right) / 2.0;
    if (w <= r.Width() - 6 || t.size() < 2) {
        dxfTesto(s, "TAHOMA", altezza, false, cx, (r.Top + r.Bottom) / 2.0, t, colore, AlignH::Center,
                 AlignV::Center);
        return;
    }
    // The cut falls at half the byte length, not at a space: 21 bytes give 10 above and 11 below.
    // In a row 60 high the halves are centred 15 from the top and the bottom edge.
    const std::size_t metà = t.size() / 2;
    const double h = r.Height() / 4.0;
    dxfTesto(s, "TAHOMA", altezza, false, cx, r.Top + h, t.substr(0, metà), colore, AlignH::Center, AlignV::Center);
    dxfTesto(s, "TAHOMA", altezza, false, cx, r.Bottom - h, t.substr(metà), colore, AlignH::Center, AlignV::Center);
}

void dxfFreccia(Canvas& vg, const TRect& r, bool su, std::uint32_t colore)
{
    const double cx = (r.Left + r.Right) / 2.0;
    const double cy = (r.Top + r.Bottom) / 2.0;
    // In a 40 by 60 button d is 12, giving an arrow 24 wide and 12 high. Y grows downwards, so the
    // upward tip lies at cy - d / 2.
    const double d = std::min(r.Width(), r.Height()) * 0.3;
    vg.fillColor(colore, 255);
    vg.noLine();
    if (su)
        vg.triangle(cx - d, cy + d / 2, cx + d, cy + d / 2, cx, cy - d / 2);
    else
        vg.triangle(cx - d, cy - d / 2, cx + d, cy - d / 2, cx, cy + d / 2);
}

struct ListaDxfDisegno {
    // Not owned: the vector must outlive the call that draws the list.
    const std::vector<std::string>* Righe;
    TRect Lst, Scroll, Prev, Next;
    int Primo;
};

// Background, scroll bar with its thumb, list area, rows and buttons of
// one list; `colori(i)` gives row i's background and text colours.
template <class Colori>
void dxfDisegnaLista(DrawSurface& s, const CDxfManArea& a, const ListaDxfDisegno& l, Colori colori)
{
    Canvas& vg = s.VG();
    const ColoriVista& c = s.Colori();
    const int righe = static_cast<int>(l.Righe->size());
    // At least 1, because the row height is a divisor below.
    const int hRiga = std::max(1, a.DxfHLine);
    dxfRiquadro(vg, {l.Lst.Left, a.AreaTot.Top, a.AreaTot.Right, a.AreaTot.Bottom}, 0, c.ColGialloGrigio,
                c.ColGialloGrigio);
    // The bar may end beyond list 1: list 2 is drawn over it.
    dxfRiquadro(vg, l.Scroll, 0, c.ColLavandaGrigio, c.ColLavandaGrigio);
    if (righe > 0) {
        const int h = l.Scroll.Height();
        // The thumb covers the visible share of the rows. With a bar of 400, 20 rows, Primo 5 and
        // a list 300 high with rows of 60, five rows fit and the thumb runs from 100 to 200. When
        // all rows fit, its end is cut to the bar's bottom.
        const int alto = l.Scroll.Top + static_cast<int>(std::lround(double(h) * l.Primo / righe));
        const int basso = std::min(
            l.Scroll.Bottom,
            l.Scroll.Top + static_cast<int>(std::lround(double(h) * (l.Primo + l.Lst.Height() / hRiga) / righe)));
        // Keeps the thumb at least one pixel high in a very long list.
        dxfRiquadro(vg, {l.Scroll.Left, alto, l.Scroll.Right, std::max(alto + 1, basso)}, 0, kBluPollice, kBluPollice,
                    180);
    }
    vg.noLine();
    vg.fillColor(c.ColBiancoNero, 255);
    vg.rectangle(l.Lst.Left + 5, l.Lst.Top, l.Lst.Right, l.Lst.Bottom);

    // Cuts off the last row where it reaches beyond the list area.
    vg.clipBox(l.Lst.Left, l.Lst.Top, l.Lst.Right, l.Lst.Bottom);
    for (int i = std::max(0, l.Primo); i < righe; ++i) {
        // With Primo 5 and rows of 60, row 7 starts 125 below the list's top. The loop stops at
        // the first row that would start below the area.
        const int top = l.Lst.Top + 5 + (i - l.Primo) * hRiga;
        if (top > l.Lst.Bottom)
            break;
        const TRect q = dxfRiduci({l.Lst.Left + 1 + 5, top, l.Lst.Right - 1, top + hRiga}, 1);
        const auto [sfondo, testo] = colori(i);
        dxfRiquadro(vg, q, 1, sfondo, sfondo);
        const std::string& t = (*l.Righe)[static_cast<std::size_t>(i)];
        dxfTestoInBox(s, t.size() >= 17 ? 20 : 30, q, t, testo);
    }
    // The clip is widened for the two scroll buttons, whose areas are separate from the list's.
    vg.clipBox(a.AreaTot.Left, a.AreaTot.Top, a.AreaTot.Right, a.AreaTot.Bottom);
    for (const auto& [area, su] : {std::pair{l.Prev, true}, std::pair{l.Next, false}}) {
        const TRect q = dxfRiduci(area, 5);
        dxfRiquadro(vg, q, 5, c.ColBiancoNero, c.ColNeroBianco);
        dxfFreccia(vg, q, su, c.ColNeroBianco);
    }
    vg.clipBox(0, 0, vg.width(), vg.height());
}

} // namespace

// The name is read as group_x_type_rest. For "G1_07_A_x" and group "G1" the underscores are at 2,
// 5 and 7, so the type is "A" and the row gets ColMarroneGiallo. Another group, an empty one,
// fewer than three underscores or an unknown type gives ColArgentoGrigio.
std::uint32_t ColoreRigaDxf2(const std::string& nome, const std::string& gruppo, const ColoriVista& c)
{
    const std::size_t p1 = nome.find('_');
    if (gruppo.empty() || p1 == std::string::npos || nome.substr(0, p1) != gruppo)
        return c.ColArgentoGrigio;
    const std::size_t p2 = nome.find('_', p1 + 1);
    // Without the check, npos + 1 would wrap to 0 and the search would start again at the
    // beginning of the name.
    const std::size_t p3 = p2 == std::string::npos ? std::string::npos : nome.find('_', p2 + 1);
    if (p3 == std::string::npos)
        return c.ColArgentoGrigio;
    const std::string tipo = nome.substr(p2 + 1, p3 - p2 - 1);
    if (tipo == "A" || tipo == "a" || tipo == "C" || tipo == "c")
        return c.ColMarroneGiallo;
    if (tipo == "B" || tipo == "b")
        return c.ColNeroBianco;
    return c.ColArgentoGrigio;
}

void DisegnaDxfManFV(DrawSurface& s, const CDxfManArea& a)
{
    Canvas& vg = s.VG();
    const ColoriVista& c = s.Colori();
    const int righe = static_cast<int>(a.LstDxf1.size());

    dxfTesto(s, "ARIAL", 20, true, 6, 25, "Main menu > Dxf Manager", kRossoDxfManDisegno, AlignH::Left,
             AlignV::Bottom);
    const int mx = (a.AreaTot.Left + a.AreaTot.Right) / 2;
    dxfRiquadro(vg, {mx - 100, 2, mx + 100, a.AreaTot.Top - 2}, 10, kRossoScuroDxfMan, c.ColNeroBianco);
    // SelDxf counts from 0, so index 1 of 7 rows shows as 2\7.
    dxfTesto(s, "ARIAL", 40, true, mx, 6, std::to_string(a.SelDxf + 1) + "\\" + std::to_string(righe),
             kBiancoDxfManDisegno, AlignH::Center, AlignV::Top);

    dxfDisegnaLista(s, a, {&a.LstDxf1, a.AreaDxf1Lst, a.AreaDxf1Scroll, a.AreaDxf1Prev, a.AreaDxf1Next, a.FirstDxf1},
                    [&](int i) {
                        return std::pair{i == a.SelDxf ? c.ColAzzurroBlu : c.ColBiancoNero, c.ColNeroBianco};
                    });
    if (!a.Tracciamento)
        return;
    // Fetched once and compared with every row of the second list; the callback refers to it only
    // during the call.
    const std::string gruppo = a.Selezionato();
    dxfDisegnaLista(s, a, {&a.LstDxf2, a.AreaDxf2Lst, a.AreaDxf2Scroll, a.AreaDxf2Prev, a.AreaDxf2Next, a.FirstDxf2},
                    [&](int i) {
                        return std::pair{c.ColBiancoNero,
                                         ColoreRigaDxf2(a.LstDxf2[static_cast<std::size_t>(i)], gruppo, c)};
                    });
}

} // namespace velkor

/*
 * Paints a scrolled page of settings from a CSettaggi that it only reads: a header, a column of
 * rows, then a scroll bar with its arrows. The row rectangles come ready laid out in list
 * coordinates, and the page function shifts them by the scroll offset before handing them to the
 * box, picture and text helpers. Everything goes through one Canvas whose font, colours and clip
 * persist between calls, so the order of the calls matters: the font is set before text is
 * measured, and the clip is opened again before the arrows.
 */
#include "display/settaggi_disegno.h"

#include <algorithm>
#include <cmath>

#include "display/canvas.h"
#include "display/immagini.h"

namespace velkor {

namespace {

constexpr std::uint32_t kSettRosso = 0x0000FF; // 0x00BBGGRR
constexpr const char* kSettFont = "ARIAL";
constexpr double kSettAltezzaTesto = 40.0;

// Positive dx and dy shrink the rectangle on both sides, so the width drops by 2 * dx: 100 px with
// dx 5 leaves 90.
TRect settRiduci(const TRect& r, int dx, int dy) { return {r.Left + dx, r.Top + dy, r.Right - dx, r.Bottom - dy}; }

// alfa applies to the fill only; the outline stays opaque.
void settRiquadro(Canvas& vg, const TRect& r, std::uint32_t riempi, std::uint32_t linea, int alfa = 255)
{
    vg.fillColor(riempi, alfa);
    vg.lineColor(linea, 255);
    vg.lineWidth(1.0);
    vg.roundedRect(r.Left, r.Top, r.Right, r.Bottom, 5);
}

void settImmagine(Canvas& vg, const Image32* im, int x, int y)
{
    if (im != nullptr && !im->isNull())
        vg.blendImage(im->view(), x, y);
}

void settImmagineCentrata(Canvas& vg, const Image32* im, const TRect& r)
{
    // The null test is needed here too, because the image's size is read before settImmagine makes
    // its own test. An image larger than the box overhangs it on both sides.
    if (im != nullptr && !im->isNull())
        settImmagine(vg, im, r.Left + (r.Width() - im->width()) / 2, r.Top + (r.Height() - im->height()) / 2);
}

// The text of a box on one line, or cut in two halves when it is wider
// than the box.
void settTestoInBox(DrawSurface& s, const TRect& box, const std::string& t, std::uint32_t colore,
                    const TaglioInCache& taglio)
{
    // Without the font nothing is drawn, since the widths below would be measured with whatever
    // font was set before.
    if (t.empty() || !s.ImpostaTestoFast(kSettFont, kSettAltezzaTesto, 0.0, false, false, false))
        return;
    Canvas& vg = s.VG();
    vg.fillColor(colore, 255);
    vg.noLine();
    const TRect r = settRiduci(box, 2, 12);
    const double cx = (r.Left + r.Right) / 2.0;
    if (vg.textWidth(t) <= r.Width()) {
        vg.textAlignment(AlignH::Center, AlignV::Center);
        vg.text(cx, (r.Top + r.Bottom) / 2.0, t);
        return;
    }
    const TRect grande = settRiduci(box, 2, 2); // grown by 10 px vertically
    const auto misura = [&vg](std::string_view x) { return vg.textWidth(x); };
    // The cut is measured at the full text height, before any shrinking. TagliaParola does the
    // work when no cached cutter is given.
    const auto [l1, l2] = taglio ? taglio(t, grande.Width(), misura) : TagliaParola(t, grande.Width(), misura);
    // The two lines stay inside the box: the font shrinks until both fit
    // across and one above the other, and they are centred in the box.
    const double riga = vg.ascent() + vg.descent();
    const double largo = std::max(vg.textWidth(l1), vg.textWidth(l2));
    double scala = 1.0;
    // The tighter of the two limits wins: a 250 px line in a width of 200 gives 0.8, and two 50 px
    // lines in a height of 80 also give 0.8, so the font goes from 40 to 32.
    if (largo > grande.Width())
        scala = std::min(scala, grande.Width() / largo);
    if (2.0 * riga > grande.Height())
        scala = std::min(scala, grande.Height() / (2.0 * riga));
    if (scala < 1.0) {
        if (!s.ImpostaTestoFast(kSettFont, kSettAltezzaTesto * scala, 0.0, false, false, false))
            return;
        vg.fillColor(colore, 255);
        vg.noLine();
    }
    // Measured again because the font may have shrunk. With a height of 100 and lines of 40, 10 px
    // stay free above and below the pair.
    const double alta = vg.ascent() + vg.descent();
    const double primo = grande.Top + (grande.Height() - 2.0 * alta) / 2.0;
    vg.textAlignment(AlignH::Center, AlignV::Top);
    vg.text(cx, primo, l1);
    vg.text(cx, primo + alta, l2);
}

} // namespace

// With img null the boxes are still drawn, only without their pictures. An empty list leaves the
// column and the bar without rows or thumb.
void DisegnaSettaggiGenFV(DrawSurface& s, const CSettaggi& p, const TImmagini* img, int CombineColor,
                          const TaglioInCache& taglio)
{
    Canvas& vg = s.VG();
    const ColoriVista& c = s.Colori();

    // 1. Header (not translated).
    if (s.ImpostaTestoFast(kSettFont, 20, 0.0, true, false, false)) {
        vg.fillColor(kSettRosso, 255);
        vg.noLine();
        vg.textAlignment(AlignH::Left, AlignV::Bottom);
        vg.text(6, 25, "Main menu > Main settings");
    }

    // 2. The row column, clipped to the page.
    settRiquadro(vg, {p.AreaInfo.Left, p.AreaInfo.Top + 2, p.AreaInfo.Right, p.AreaInfo.Bottom}, c.ColGialloGrigio,
                 c.ColNeroBianco);
    vg.clipBox(p.AreaTot.Left, p.AreaTot.Top, p.AreaTot.Right, p.AreaTot.Bottom - 4);
    // Scrolling moves by whole rows, so HLinea must match the row pitch in the list: with HLinea
    // 80 and FirstVisible 3, a row whose top is 300 is drawn at 60.
    const int origY = p.FirstVisible * p.HLinea;

    // 3. Rows from the first visible one; those below the page are clipped.
    const int n = static_cast<int>(p.Lista.size());
    for (int i = std::max(0, p.FirstVisible); i < n; ++i) {
        const CLineaSett& r = p.Lista[static_cast<std::size_t>(i)];
        const int alto = r.RectDescr.Top - origY;
        // Stopping here relies on the rows being stored from top to bottom.
        if (alto > p.AreaTot.Bottom)
            break;
        vg.lineColor(c.ColArgentoGrigio, 255);
        vg.lineWidth(1.0);
        vg.line(p.AreaInfo.Left, alto, p.AreaInfo.Right, alto);
        // First takes a rectangle from list to page coordinates, then insets it by Space to leave
        // a gap between neighbouring boxes.
        auto box = [&](const TRect& b) { return settRiduci(MoveRect(b, 0, -origY), p.Space, p.Space); };

        const TRect descr = box(r.RectDescr);
        settRiquadro(vg, descr, c.ColMarroneNero, c.ColNeroBianco);
        settTestoInBox(s, descr, r.Descr, c.ColNeroBianco, taglio);
        // Drawn after the description, so the row number, counted from 1, lies over it in the top
        // right corner.
        if (s.ImpostaTestoFast(kSettFont, 18, 0.0, true, false, false)) {
            vg.fillColor(c.ColLimeVerde, 255);
            vg.lineColor(c.ColNeroBianco, 255);
            vg.textAlignment(AlignH::Right, AlignV::Top);
            const TRect angolo = settRiduci(descr, p.Space + 2, p.Space + 2);
            vg.text(angolo.Right, angolo.Top, std::to_string(i + 1));
        }

        const TRect val = box(r.RectVal);
        settRiquadro(vg, val, c.ColBiancoNero, c.ColNeroBianco);
        settTestoInBox(s, val, r.UnitSymbol.empty() ? r.ValoreStr : r.ValoreStr + " " + r.UnitSymbol,
                       c.ColNeroBianco, taglio);

        const TRect meno = box(r.RectMeno);
        const TRect piu = box(r.RectPiu);
        settRiquadro(vg, meno, c.ColBiancoNero, c.ColNeroBianco);
        settRiquadro(vg, piu, c.ColBiancoNero, c.ColNeroBianco);
        if (img != nullptr) {
            settImmagineCentrata(vg, img->Bmp_PulsMod_DN(3, CombineColor), meno);
            settImmagineCentrata(vg, img->Bmp_PulsMod_DN(1, CombineColor), piu);
        }
        // Zero or less means no third box; 2 selects a different picture from the other positive
        // values.
        if (r.UseConfirm > 0) {
            const TRect terzo = box(r.RectConfirm);
            settRiquadro(vg, terzo, c.ColBiancoNero, c.ColNeroBianco);
            if (img != nullptr)
                settImmagineCentrata(vg, img->Bmp_PulsMod_DN(r.UseConfirm == 2 ? 0 : 5, CombineColor), terzo);
        }
    }

    // 4. Scroll bar. The thumb is the visible share of the rows, placed at
    // the first visible one and kept inside the bar.
    const TRect barra = settRiduci(p.AreaScrollBar, 2, 2);
    settRiquadro(vg, barra, c.ColLavandaGrigio, c.ColGrigioArgento);
    // Also guards the divisions by n below.
    if (n > 0) {
        const TRect pista = settRiduci(barra, 5, 5);
        const double h = pista.Height();
        // With a track of 400 px, 20 rows and 8 visible, FirstVisible 5 puts the thumb 100 px down
        // and makes it 160 px high. At FirstVisible 15 it would end at 460, so it is cut at 400.
        const int alto = pista.Top + static_cast<int>(std::lround(h * p.FirstVisible / n));
        const int basso = std::min(
            pista.Bottom, alto + static_cast<int>(std::lround(h * std::min(p.VisibleItems, n) / n)));
        settRiquadro(vg, {pista.Left, alto, pista.Right, basso}, c.ColGrigioArgento, c.ColNeroBianco, 180);
    }

    // 5. The arrows above and below the bar, outside the clip.
    vg.clipBox(0, 0, vg.width(), vg.height());
    if (img != nullptr) {
        settImmagine(vg, img->Bmp_PulsMod_DN(4, CombineColor), p.AreaScrollBar.Left + 3, p.AreaScrollBar.Top - 50);
        settImmagine(vg, img->Bmp_PulsMod_DN(2, CombineColor), p.AreaScrollBar.Left + 3, p.AreaScrollBar.Bottom);
    }
}

} // namespace velkor

#include "display/new_job_disegno.h"

#include <cmath>

#include "core/stato_shell.h"
#include "core/titolo_tastiera.h"
#include "display/canvas.h"
#include "display/draw_surface.h"

namespace velkor {

namespace {

constexpr std::uint32_t kVerdeTitolo = 0x00A000; // 0x00BBGGRR

// A box filled and outlined (rounded when `raggio` > 0).
void casellaNJ(Canvas& vg, const TRect& r, double raggio, std::uint32_t riempi, std::uint32_t linea, int alfa = 255)
{
    vg.fillColor(riempi, alfa);
    vg.lineColor(linea, 255);
    vg.lineWidth(1.0);
    if (raggio > 0)
        vg.roundedRect(r.Left, r.Top, r.Right, r.Bottom, raggio);
    else
        vg.rectangle(r.Left, r.Top, r.Right, r.Bottom);
}

// A bold caption centred in a box, made smaller until it fits.
void scrittaNJ(DrawSurface& s, const TRect& r, const std::string& t, int altezza, std::uint32_t colore)
{
    if (t.empty() || r.Width() <= 4)
        return;
    int h = altezza;
    while (h > 10) {
        const auto w = s.LarghezzaTestoMemo("ARIAL", h, true, false, t);
        if (!w || *w <= r.Width() - 6)
            break;
        h -= 2;
    }
    if (!s.ImpostaTestoFast("ARIAL", h, 0.0, true, false, false))
        return;
    Canvas& vg = s.VG();
    vg.fillColor(colore, 255);
    vg.noLine();
    vg.textAlignment(AlignH::Center, AlignV::Center);
    vg.text((r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0, t);
}

// The "-", "+" and edit signs of the row buttons.
void segnoNJ(Canvas& vg, const TRect& r, char segno, std::uint32_t colore)
{
    const double cx = (r.Left + r.Right) / 2.0;
    const double cy = (r.Top + r.Bottom) / 2.0;
    const double d = std::min(r.Width(), r.Height()) * 0.3;
    vg.noFill();
    vg.lineColor(colore, 255);
    vg.lineWidth(6.0);
    if (segno == 'e') {
        // A pencil: a slanted stroke with its point.
        vg.line(cx - d, cy + d, cx + d, cy - d);
        vg.lineWidth(2.0);
        vg.line(cx - d - 4, cy + d + 4, cx - d + 6, cy + d + 4);
        return;
    }
    vg.line(cx - d, cy, cx + d, cy);
    if (segno == '+')
        vg.line(cx, cy - d, cx, cy + d);
}

} // namespace

void DisegnaNewJobFV(DrawSurface& s, const CNewJobArea& a, const std::string& nome)
{
    Canvas& vg = s.VG();
    const ColoriVista& c = s.Colori();

    // 1. Heading.
    if (s.ImpostaTestoFast("ARIAL", 20, 0.0, true, false, false)) {
        vg.fillColor(kVerdeTitolo, 255);
        vg.noLine();
        vg.textAlignment(AlignH::Left, AlignV::Bottom);
        vg.text(6, 25, "Main menu > New Job");
    }

    // 2. Page and name band.
    casellaNJ(vg, a.AreaTot, 0, c.ColGialloGrigio, c.ColGialloGrigio);
    vg.clipBox(a.AreaTot.Left, a.AreaTot.Top, a.AreaTot.Right, a.AreaTot.Bottom - 3);
    vg.noFill();
    vg.lineColor(c.ColArgentoGrigio, 255);
    vg.rectangle(a.AreaNomeLavoro.Left, a.AreaNomeLavoro.Top, a.AreaNomeLavoro.Right, a.AreaNomeLavoro.Bottom);
    casellaNJ(vg, a.RecNome, 0, c.ColMarroneNero, c.ColMarroneNero);
    scrittaNJ(s, a.RecNome, TestoOppure("StrName", "Name"), 25, c.ColBiancoNero);
    casellaNJ(vg, a.RecLavoro, 5, c.ColBiancoNero, c.ColNeroBianco);
    // Under the window's entry box the name is the box's own.
    if (!statoShell().NomeLavoroAperto.load())
        scrittaNJ(s, a.RecLavoro, nome, 30, c.ColNeroBianco);

    // 3. The rows from the first visible one.
    vg.clipBox(a.AreaSett.Left, a.AreaSett.Top, a.AreaSett.Right, a.AreaTot.Bottom - 3);
    for (std::size_t i = static_cast<std::size_t>(std::max(0, a.PosBarraLavoro)); i < a.LstRiga.size(); ++i) {
        const CNJRiga& r = a.LstRiga[i];
        if (r.RectRiga.Top > a.AreaTot.Bottom)
            break;
        vg.noFill();
        vg.lineColor(c.ColArgentoGrigio, 255);
        vg.rectangle(r.RectRiga.Left, r.RectRiga.Top, r.RectRiga.Right, r.RectRiga.Bottom);
        casellaNJ(vg, r.RecTitle, 0, c.ColMarroneNero, c.ColMarroneNero);
        scrittaNJ(s, r.RecTitle, r.Titolo, r.FontTitSize, c.ColBiancoNero);
        for (const auto& [box, segno] : {std::pair{r.RectMeno, '-'}, std::pair{r.RectPiu, '+'},
                                         std::pair{r.RectEdit, 'e'}}) {
            if (box.Width() <= 0)
                continue;
            casellaNJ(vg, box, 5, c.ColBiancoNero, c.ColNeroBianco);
            segnoNJ(vg, box, segno, c.ColNeroBianco);
        }
        casellaNJ(vg, r.RectVal, 5, c.ColBiancoNero, c.ColNeroBianco);
        scrittaNJ(s, r.RectVal, r.ValoreStr, r.FontTxtSize, c.ColNeroBianco);
    }

    // 4. Scroll bar.
    vg.clipBox(0, 0, vg.width(), vg.height());
    if (a.AreaScrollBar.Width() > 0 && !a.LstRiga.empty()) {
        const TRect traccia{a.AreaScrollBar.Left + 2, a.AreaScrollBar.Top + 2, a.AreaScrollBar.Right - 2,
                            a.AreaScrollBar.Bottom - 2};
        casellaNJ(vg, traccia, 5, c.ColLavandaGrigio, c.ColGrigioArgento);
        const int righe = static_cast<int>(a.LstRiga.size());
        const int h = traccia.Height() - 10;
        const int alto = traccia.Top + 5 + static_cast<int>(std::lround(double(h) * a.PosBarraLavoro / righe));
        const int basso = a.PosBarraLavoro + a.VisibleItems >= righe
                              ? traccia.Bottom - 5
                              : alto + static_cast<int>(std::lround(double(traccia.Bottom - 5 - alto) *
                                                                    a.VisibleItems / (righe - a.PosBarraLavoro)));
        casellaNJ(vg, {traccia.Left + 5, alto, traccia.Right - 5, basso}, 5, c.ColGrigioArgento, c.ColArgentoGrigio,
                  180);
    }
}

} // namespace velkor

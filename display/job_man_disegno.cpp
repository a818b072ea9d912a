#include "display/job_man_disegno.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/titolo_tastiera.h"
#include "display/canvas.h"
#include "display/draw_surface.h"

namespace velkor {

namespace {

constexpr std::uint32_t kRossoJobManDisegno = 0x0000FF;    // 0x00BBGGRR
constexpr std::uint32_t kRossoScuro = 0x000080;
constexpr std::uint32_t kBiancoJobManDisegno = 0xFFFFFF;

TRect riduci(const TRect& r, int d)
{
    return {r.Left + d, r.Top + d, r.Right - d, r.Bottom - d};
}

void riquadro(Canvas& vg, const TRect& r, double raggio, std::uint32_t riempi, std::uint32_t linea, int alfa = 255)
{
    vg.fillColor(riempi, alfa);
    vg.lineColor(linea, 255);
    vg.lineWidth(1.0);
    if (raggio > 0)
        vg.roundedRect(r.Left, r.Top, r.Right, r.Bottom, raggio);
    else
        vg.rectangle(r.Left, r.Top, r.Right, r.Bottom);
}

void testo(DrawSurface& s, const char* font, double altezza, bool grassetto, double x, double y, const std::string& t,
           std::uint32_t colore, AlignH h, AlignV v)
{
    if (t.empty() || !s.ImpostaTestoFast(font, altezza, 0.0, grassetto, false, false))
        return;
    Canvas& vg = s.VG();
    vg.fillColor(colore, 255);
    vg.noLine();
    vg.textAlignment(h, v);
    vg.text(x, y, t);
}

// The caption of a box, on one line, or on two halves when it does not fit.
void testoInBox(DrawSurface& s, const char* font, int altezza, const TRect& r, const std::string& t,
                std::uint32_t colore)
{
    if (t.empty() || !s.ImpostaTestoFast(font, altezza, 0.0, false, false, false))
        return;
    const double w = s.VG().textWidth(t);
    const double cx = (r.Left + r.Right) / 2.0;
    if (w <= r.Width() - 6 || t.find(' ') == std::string::npos) {
        testo(s, font, altezza, false, cx, (r.Top + r.Bottom) / 2.0, t, colore, AlignH::Center, AlignV::Center);
        return;
    }
    const std::size_t metà = t.size() / 2;
    std::size_t taglio = t.rfind(' ', metà);
    if (taglio == std::string::npos)
        taglio = t.find(' ', metà);
    const double h = r.Height() / 4.0;
    testo(s, font, altezza, false, cx, r.Top + h, t.substr(0, taglio), colore, AlignH::Center, AlignV::Center);
    testo(s, font, altezza, false, cx, r.Bottom - h, t.substr(taglio + 1), colore, AlignH::Center, AlignV::Center);
}

void freccia(Canvas& vg, const TRect& r, bool su, std::uint32_t colore)
{
    const double cx = (r.Left + r.Right) / 2.0;
    const double cy = (r.Top + r.Bottom) / 2.0;
    const double d = std::min(r.Width(), r.Height()) * 0.3;
    vg.fillColor(colore, 255);
    vg.noLine();
    if (su)
        vg.triangle(cx - d, cy + d / 2, cx + d, cy + d / 2, cx, cy - d / 2);
    else
        vg.triangle(cx - d, cy - d / 2, cx + d, cy - d / 2, cx, cy + d / 2);
}

} // namespace

void DisegnaJobManFV(DrawSurface& s, const CJobManArea& a)
{
    Canvas& vg = s.VG();
    const ColoriVista& c = s.Colori();
    const int righe = static_cast<int>(a.LstJob.size());

    // 1. Title.
    testo(s, "ARIAL", 20, true, 6, 25, "Main menu > Job Manager", kRossoJobManDisegno, AlignH::Left, AlignV::Bottom);

    // 2. Counter "n\rows".
    const int mx = (a.AreaTot.Left + a.AreaTot.Right) / 2;
    riquadro(vg, {mx - 100, 2, mx + 100, a.AreaTot.Top - 2}, 10, kRossoScuro, c.ColNeroBianco);
    testo(s, "ARIAL", 50, true, mx, 8, std::to_string(a.CurSel + 1) + "\\" + std::to_string(righe), kBiancoJobManDisegno,
          AlignH::Center, AlignV::Top);

    // 3. List background.
    riquadro(vg, {a.AreaJobLst.Left, a.AreaTot.Top + 2, a.AreaTot.Right, a.AreaTot.Bottom}, 0, c.ColGialloGrigio,
             c.ColNeroBianco);

    // 4. Scroll bar and its thumb.
    const TRect barra = riduci(a.AreaJobScroll, 2);
    riquadro(vg, barra, 5, c.ColLavandaGrigio, c.ColGrigioArgento);
    if (righe > 0) {
        const int h = barra.Height();
        const int alto = barra.Top + static_cast<int>(std::lround(double(h) * a.JobFirstVisible / righe));
        const int basso = std::min(
            barra.Bottom, barra.Top + static_cast<int>(std::lround(double(h) * (a.JobFirstVisible + h / 50) / righe)));
        riquadro(vg, {barra.Left, alto, barra.Right, basso}, 5, c.ColGrigioArgento, c.ColNeroBianco, 180);
    }

    // 5. Data panel and list area.
    vg.noLine();
    vg.fillColor(c.ColGialloGrigio, 255);
    vg.rectangle(a.AreaJobData.Left, a.AreaTot.Top + 2, a.AreaJobData.Right, a.AreaTot.Bottom);
    vg.rectangle(a.AreaJobLst.Left + 5, a.AreaJobLst.Top + 2, a.AreaJobLst.Right, a.AreaJobLst.Bottom);

    // 6. Rows, clipped to the list.
    vg.clipBox(a.AreaJobLst.Left, a.AreaJobLst.Top, a.AreaJobLst.Right, a.AreaJobLst.Bottom - 3);
    for (int i = std::max(0, a.JobFirstVisible); i < righe; ++i) {
        const CJMRigaJob& r = a.LstJob[static_cast<std::size_t>(i)];
        TRect q = r.RectRiga;
        q.Left += 5;
        q = riduci({q.Left, q.Top - a.JobTopY, q.Right, q.Bottom - a.JobTopY}, 1);
        if (q.Top > a.AreaJobLst.Bottom)
            break;
        const std::uint32_t sfondo = r.Selected ? c.ColAzzurroBlu : r.Current ? kRossoJobManDisegno : c.ColBiancoNero;
        riquadro(vg, q, 1, sfondo, c.ColNeroBianco);
        const std::uint32_t colore = r.StatoLav < 0    ? c.ColBluAzzurro
                                     : r.StatoLav == 0 ? c.ColArgentoGrigio
                                     : r.StatoLav == 1 ? c.ColMarroneGiallo
                                                       : c.ColNeroBianco;
        testoInBox(s, "TAHOMA", r.Job.size() >= 17 ? 20 : 30, q, r.Job, colore);
    }

    // 7. Previous and next.
    vg.clipBox(a.AreaTot.Left, a.AreaTot.Top, a.AreaTot.Right, a.AreaTot.Bottom - 3);
    for (const auto& [area, su] : {std::pair{a.AreaJobPrev, true}, std::pair{a.AreaJobNext, false}}) {
        const TRect q = riduci(area, 5);
        riquadro(vg, q, 5, c.ColBiancoNero, c.ColNeroBianco);
        freccia(vg, q, su, c.ColNeroBianco);
    }

    // 8. The summary lines.
    const TRect& d = a.AreaJobData;
    vg.clipBox(d.Left, d.Top, d.Right, d.Bottom - 3);
    const int H = d.Height();
    const int hInfo = std::min(H / 12, 58) - 3;
    const CViewDataWork& v = a.ViewDataWork;
    const std::pair<const char*, std::string> linee[] = {
        {"StrJob", v.Nome},         {"StrDate", v.Data},         {"StrTime", v.Durata},
        {"StrField", v.Campo},      {"StrProcess", v.Lavoraz},   {"StrMode", v.Modal},
        {"StrPhase", v.Fase},       {"StrTractor", v.ToolName},  {"StrTool", v.ToolType},
        {"StrToolWidth", v.DimTool}, {"StrAreaTotal", v.AreaTot}, {"StrAreaDone", v.AreaFatta},
        {"StrPasses", std::to_string(v.Pass)},
    };
    static const char* const inglese[] = {"Job",  "Date", "Time", "Field",      "Works",      "Mode",  "Phase",
                                          "Tractor", "Tool", "Tool width", "Total area", "Worked area", "passes"};
    const int xEtichetta = d.Left + static_cast<int>(std::lround(0.4 * d.Width()));
    for (int n = 0; n < 13; ++n) {
        const int top = d.Top + 5 + n * hInfo;
        const TRect etichetta = riduci({d.Left + 5, top, xEtichetta, top + hInfo}, 1);
        const TRect valore = riduci({xEtichetta + 5, top, d.Right - 5, top + hInfo}, 1);
        riquadro(vg, etichetta, 0, c.ColGialloGrigio, c.ColGialloGrigio);
        riquadro(vg, valore, 0, c.ColBiancoNero, c.ColBiancoNero);
        const std::string e = TestoOppure(linee[n].first, inglese[n]);
        const std::string& t = linee[n].second;
        testoInBox(s, "TAHOMA", e.size() > 9 ? std::min(H / 34, 15) : std::min(H / 29, 20), etichetta, e,
                   c.ColNeroBianco);
        testoInBox(s, "TAHOMA", t.size() > 12 ? std::min(H / 34, 15) : std::min(H / 29, 20), valore, t,
                   c.ColNeroBianco);
    }
    vg.clipBox(0, 0, vg.width(), vg.height());
}

} // namespace velkor

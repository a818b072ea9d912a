#include "display/linee_contorno.h"

#include <cmath>
#include <numbers>

#include "core/funzioni_math.h"
#include "display/griglia_box.h"

namespace velkor {

namespace {

constexpr double kSpessLineaContorno = 1.0; // pixels
constexpr std::uint32_t kRossoContorno = 0x0000FF;
constexpr std::uint32_t kGialloContorno = 0x00FFFF;
constexpr std::uint32_t kArgentoContorno = 0xC0C0C0;
constexpr std::uint32_t kNeroContorno = 0x000000;
constexpr double kMezzoLatoCroce = 10.0; // pixels

// A rectangle from P to Q, `largo` metres wide, centred on the segment.
void rettangolo(DrawSurface& s, double x1, double y1, double x2, double y2, double largo, std::uint32_t colore,
                const ParametriDisegnoContorno& p)
{
    const double a = TrovaAngolo(x1, y1, x2, y2) + std::numbers::pi / 2.0;
    const double dx = std::cos(a) * largo / 2.0, dy = std::sin(a) * largo / 2.0;
    s.TracciaFaccia3DPienaFast2(x1 + dx, y1 + dy, x2 + dx, y2 + dy, x2 - dx, y2 - dy, x1 - dx, y1 - dy, true, colore,
                                kArgentoContorno, p.SpessLineSez, static_cast<std::uint8_t>(p.TraspPass));
}

} // namespace

void VKModDrittoContDisegnaTuttePassataProgettoSezioni(DrawSurface& s, const ContestoScena& c,
                                                       const ParametriDisegnoContorno& p)
{
    if (c.Work == nullptr)
        return;
    const TWork& w = *c.Work;
    const std::uint32_t linea = s.Colori().ColNeroBianco;
    int gruppo = -1;
    bool primo = true;
    std::int32_t ultimoPezzo = 0;
    for (std::size_t i = 0; i < w.LFile.size(); ++i) {
        const TFile& f = w.LFile[i];
        if (!f.LInfoSez.empty()) {
            const std::uint32_t colore = i % 2 == 0 ? kRossoContorno : kGialloContorno;
            for (const TPassataSez& sez : f.LInfoSez)
                for (const TProgPassSez& t : sez.LProgSez)
                    rettangolo(s, t.PIniz.Est, t.PIniz.Nord, t.PFine.Est, t.PFine.Nord,
                               sez.DstAssMax - sez.DstAssMin, colore, p);
        } else {
            if (primo || f.Pezzo != ultimoPezzo)
                ++gruppo;
            primo = false;
            ultimoPezzo = f.Pezzo;
            rettangolo(s, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord, w.Campitor.LargMax,
                       gruppo % 2 == 0 ? kRossoContorno : kGialloContorno, p);
        }
        s.TracciaLineaFast1(f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord, kSpessLineaContorno, linea, 255);
    }
    const std::uint32_t curva = s.Colori().ColBluAzzurro;
    for (const CCurva& cu : w.Curve)
        for (std::size_t k = 0; k + 1 < cu.LPtCurva.size(); ++k)
            s.TracciaLineaFast1(cu.LPtCurva[k].Est, cu.LPtCurva[k].Nord, cu.LPtCurva[k + 1].Est,
                                cu.LPtCurva[k + 1].Nord, kSpessLineaContorno, curva, 200);
}

void VKModDrittoContDisegnaPtCont(DrawSurface& s, const ContestoScena& c)
{
    if (c.Work == nullptr)
        return;
    const TWork& w = *c.Work;
    if (!w.ModPtA.Nota.view().empty() && !w.ModPtB.Nota.view().empty())
        s.TracciaLineaFast1(w.ModPtA.Est, w.ModPtA.Nord, w.ModPtB.Est, w.ModPtB.Nord, 1.0, kRossoContorno, 180);
    const double m = kMezzoLatoCroce * s.Vista().Rapporto;
    // A recorded contour holds tens of thousands of points: only the crosses
    // that reach into the view are handed to the canvas.
    const Extent vista = VistaInPiano(s, c, m);
    for (std::size_t i = 0; i < w.LPunti.size(); ++i) {
        const TPunti& q = w.LPunti[i];
        if (q.Est < vista.MinX || q.Est > vista.MaxX || q.Nord < vista.MinY || q.Nord > vista.MaxY)
            continue;
        s.TracciaLineaFast1(q.Est - m, q.Nord - m, q.Est + m, q.Nord + m, 1.0, kNeroContorno, 180);
        s.TracciaLineaFast1(q.Est - m, q.Nord + m, q.Est + m, q.Nord - m, 1.0, kNeroContorno, 180);
    }
}

void ImpostaLivelliDrittoCont(TLivelliScena& l, std::function<ParametriDisegnoContorno()> parametri)
{
    l.VKModDrittoContDisegnaPtCont = VKModDrittoContDisegnaPtCont;
    l.VKModDrittoContDisegnaTuttePassataProgettoSezioni = [parametri = std::move(parametri)](DrawSurface& s,
                                                                                             const ContestoScena& c) {
        VKModDrittoContDisegnaTuttePassataProgettoSezioni(s, c, parametri ? parametri() : ParametriDisegnoContorno{});
    };
}

} // namespace velkor

#include "display/draw_surface.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "core/funzioni_grafiche.h"
#include "core/funzioni_math.h"
#include "display/agg_canvas.h"
#include "display/etichette.h"

namespace velkor {

namespace {

// How far past the picture, in pixels, lines are still handed to the canvas
// unclipped, and the margin a segment's ends may have beyond that.
constexpr double kGuardia = 200.0;
constexpr double kGuardiaLarga = 10.0;

bool finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

double AltezzaPixelDelphi(int size)
{
    if (size == 0)
        size = 2;
    if (size < 0)
        return -static_cast<double>(size);
    return size * 96.0 / 72.0;
}

DrawSurface::DrawSurface(const TViewPorta& viewPorta, std::unique_ptr<Canvas> canvas)
    : viewPorta_(viewPorta), vg_(canvas ? std::move(canvas) : std::make_unique<AggCanvas>())
{
    InizioFrame();
}

DrawSurface::~DrawSurface() = default;

void DrawSurface::InizioFrame()
{
    pannelli_ = viewPorta_.Pannelli();
    colori_ = viewPorta_.Colori();
    versioneVista_ = viewPorta_.VersioneVista();
    vista_ = viewPorta_.Vista();
}

const TVista& DrawSurface::Vista()
{
    const std::uint64_t v = viewPorta_.VersioneVista();
    if (v != versioneVista_) {
        versioneVista_ = v;
        vista_ = viewPorta_.Vista();
        pannelli_ = viewPorta_.Pannelli();
    }
    return vista_;
}

bool DrawSurface::Attacca()
{
    if (bmp_.isNull())
        return false;
    vg_->attach(bmp_);
    if (clipLivello_)
        vg_->clipBox(*clipLivello_);
    return vg_->attached();
}

void DrawSurface::UsaCacheEtichette(bool si)
{
    if (!si)
        etichette_.reset();
    else if (!etichette_)
        etichette_ = std::make_unique<CacheEtichette>();
}

DrawSurface::Riquadro DrawSurface::RiquadroGuardia(double extraPixel)
{
    const TVista& v = Vista();
    const double margin = (kGuardia + extraPixel) * v.Rapporto;
    return {v.MinX - margin, v.MinY - margin, v.PXReale(bmp_.width()) + margin, v.PYReale(0) + margin};
}

// ---------------------------------------------------------------------------
// Text

bool DrawSurface::ImpostaTestoFast(std::string_view Font, double Altezza, double Direz, bool bold, bool Italic,
                                   bool Flippati)
{
    if (!Attacca())
        return false;
    vg_->textHints(false);
    vg_->flipText(Flippati);
    return vg_->font(Font, Altezza, bold, Italic, Direz);
}

bool DrawSurface::TracciaTestoFast1(double x1, double y1, std::string_view Testo, std::uint32_t ColoreIn,
                                    std::uint32_t ColoreOut, int Trasp, double Spess, bool Arrotonda, double ddx,
                                    double ddy, AlignV AlignVert, AlignH AlignOrizz)
{
    if (Testo.empty() || !Attacca())
        return false;
    const TVista& v = Vista();
    if (!(v.Rapporto > 0.0) || !finite({x1, y1, v.Rapporto}))
        return false;
    const double w = vg_->textWidth(Testo) * v.Rapporto;
    const Riquadro g = RiquadroGuardia();
    if (!(x1 + w > g.left && y1 + w > g.bottom && x1 - w < g.right && y1 - w < g.top))
        return false;
    vg_->fillColor(ColoreIn, Trasp);
    vg_->lineColor(ColoreOut, Trasp);
    vg_->lineWidth(Spess);
    vg_->textAlignment(AlignOrizz, AlignVert);
    vg_->text(v.RXPixel(x1), v.RYPixel(y1), Testo, Arrotonda, ddx, ddy);
    return true;
}

bool DrawSurface::TracciaTestoFast2(double x1, double y1, std::string_view Testo, std::uint32_t Colore, int Trasp)
{
    return TracciaTestoFast1(x1, y1, Testo, Colore, Colore, Trasp, 0.0, true, 0.0, 0.0, AlignV::Bottom,
                             AlignH::Right);
}

bool DrawSurface::TracciaTestoFast3(double x1, double y1, std::string_view Testo, std::uint32_t Colore, int Trasp)
{
    return TracciaTestoFast1(x1, y1, Testo, Colore, Colore, Trasp, 0.0, true, 0.0, 0.0, AlignV::Bottom,
                             AlignH::Center);
}

bool DrawSurface::TracciaTestoFastCentrato(double x1, double y1, std::string_view Testo, std::uint32_t Colore,
                                           int Trasp)
{
    return TracciaTestoFast1(x1, y1, Testo, Colore, Colore, Trasp, 0.0, true, 0.0, 0.0, AlignV::Center,
                             AlignH::Center);
}

std::optional<double> DrawSurface::LarghezzaTestoMemo(std::string_view Font, double Altezza, bool bold, bool Italic,
                                                      std::string_view Testo)
{
    // Captions of a few pages at nine heights stay far below this; a page
    // of ever new texts (a clock, a counter) only makes the table start over.
    constexpr std::size_t kMassimo = 4096;

    char altezza[sizeof(double)];
    std::memcpy(altezza, &Altezza, sizeof altezza);
    std::string& k = chiaveLarghezza_;
    k.assign(Font);
    k.push_back('\0');
    k.append(altezza, sizeof altezza);
    k.push_back(static_cast<char>((bold ? 1 : 0) | (Italic ? 2 : 0)));
    k.append(Testo);
    if (const auto it = larghezze_.find(k); it != larghezze_.end())
        return it->second;

    vg_->textHints(false);
    vg_->flipText(false);
    if (!vg_->font(Font, Altezza, bold, Italic, 0.0))
        return std::nullopt;
    const double w = vg_->textWidth(Testo);
    if (larghezze_.size() >= kMassimo)
        larghezze_.clear();
    larghezze_.emplace(k, w);
    return w;
}

// ---------------------------------------------------------------------------
// Shapes

void DrawSurface::TracciaCerchioFast(double xC, double yC, double Raggio, double Spessore, bool IsFilled,
                                     int TraspOut, int TraspFill, std::uint32_t ColOut, std::uint32_t ColFill)
{
    const TVista& v = Vista();
    if (!(v.Rapporto > 0.0) || !finite({xC, yC, Raggio, v.Rapporto}))
        return;
    const double r = std::nearbyint(Raggio / v.Rapporto);
    if (!(r > 1.0))
        return;
    const Riquadro g = RiquadroGuardia();
    if (!(xC + Raggio > g.left && yC + Raggio > g.bottom && xC - Raggio < g.right && yC - Raggio < g.top))
        return;
    if (!Attacca())
        return;
    vg_->lineWidth(Spessore);
    vg_->lineColor(ColOut, TraspOut);
    if (IsFilled)
        vg_->fillColor(ColFill, TraspFill);
    else
        vg_->noFill();
    vg_->ellipse(v.RXPixel(xC), v.RYPixel(yC), r, r);
}

void DrawSurface::TracciaLineaFast1(double x1, double y1, double x2, double y2, double Spessore,
                                    std::uint32_t Colore, std::uint8_t Trasp)
{
    const TVista& v = Vista();
    if (!(v.Rapporto > 0.0) || !finite({x1, y1, x2, y2, v.Rapporto}))
        return;
    if (x1 == x2 && y1 == y2)
        x2 += v.Rapporto;  // one pixel east: a dot

    const Riquadro g = RiquadroGuardia();
    const auto outside = [&g](double x, double y) { return x < g.left || y < g.bottom || x > g.right || y > g.top; };
    const bool out1 = outside(x1, y1);
    const bool out2 = outside(x2, y2);
    if (out1 || out2) {
        // The guard box's edges, always tried in this order.
        const double edges[4][4] = {
            {g.left, g.bottom, g.left, g.top},      // left, upwards
            {g.left, g.bottom, g.right, g.bottom},  // bottom, to the right
            {g.right, g.bottom, g.right, g.top},    // right, upwards
            {g.right, g.top, g.left, g.top},        // top, to the left
        };
        struct Punto {
            double x, y;
        };
        const auto firstCrossing = [&](const std::optional<Punto>& other) -> std::optional<Punto> {
            for (const auto& e : edges) {
                double xi = 0.0;
                double yi = 0.0;
                if (!IntersezSegmentiR(x1, y1, x2, y2, e[0], e[1], e[2], e[3], xi, yi))
                    continue;
                if (other && std::fabs(xi - other->x) <= kGeometryTolerance &&
                    std::fabs(yi - other->y) <= kGeometryTolerance)
                    continue;
                return Punto{xi, yi};
            }
            return std::nullopt;
        };
        if (out1 && !out2) {
            if (const auto p = firstCrossing(std::nullopt)) {
                x1 = p->x;
                y1 = p->y;
            }
        } else if (!out1 && out2) {
            if (const auto p = firstCrossing(std::nullopt)) {
                x2 = p->x;
                y2 = p->y;
            }
        } else if (const auto entry = firstCrossing(std::nullopt)) {
            if (const auto exit = firstCrossing(entry)) {
                x2 = exit->x;
                y2 = exit->y;
            }
            x1 = entry->x;
            y1 = entry->y;
        }
        // Segments that never cross the guard box stay out unless they lie
        // just beyond it.
        const Riquadro wide = RiquadroGuardia(kGuardiaLarga);
        const auto outsideWide = [&wide](double x, double y) {
            return x < wide.left || y < wide.bottom || x > wide.right || y > wide.top;
        };
        if (outsideWide(x1, y1) || outsideWide(x2, y2))
            return;
    }
    if (!Attacca())
        return;
    vg_->lineColor(Colore, Trasp);
    vg_->lineWidth(Spessore);
    vg_->lineCap(LineCap::Square);
    vg_->line(v.RXPixel(x1), v.RYPixel(y1), v.RXPixel(x2) + 1, v.RYPixel(y2) + 1);
}

void DrawSurface::TracciaFaccia3DPienaFast2(double xp1, double yp1, double xp2, double yp2, double xp3, double yp3,
                                            double xp4, double yp4, bool Bordo, std::uint32_t ColRiempi,
                                            std::uint32_t ColBordo, double SpessBordo, std::uint8_t Trasparenza)
{
    const TVista& v = Vista();
    if (!(v.Rapporto > 0.0) || !finite({xp1, yp1, xp2, yp2, xp3, yp3, xp4, yp4, v.Rapporto}))
        return;
    const double px[4] = {static_cast<double>(v.RXPixel(xp1)), static_cast<double>(v.RXPixel(xp2)),
                          static_cast<double>(v.RXPixel(xp3)), static_cast<double>(v.RXPixel(xp4))};
    const double py[4] = {static_cast<double>(v.RYPixel(yp1)), static_cast<double>(v.RYPixel(yp2)),
                          static_cast<double>(v.RYPixel(yp3)), static_cast<double>(v.RYPixel(yp4))};
    const double w = bmp_.width();
    const double h = bmp_.height();
    const auto all = [](const double (&c)[4], auto pred) { return pred(c[0]) && pred(c[1]) && pred(c[2]) && pred(c[3]); };
    if (all(px, [](double c) { return c < 0.0; }) || all(px, [w](double c) { return c > w; }) ||
        all(py, [](double c) { return c < 0.0; }) || all(py, [h](double c) { return c > h; }))
        return;
    if (!Attacca())
        return;
    vg_->fillColor(ColRiempi, Trasparenza);
    if (Bordo) {
        vg_->lineColor(ColBordo, 255);
        vg_->lineWidth(SpessBordo);
    } else {
        vg_->noLine();
    }
    const double xy[] = {px[0], py[0], px[1], py[1], px[2], py[2], px[3], py[3]};
    vg_->polygon(xy);
}

void DrawSurface::Clippa(const TRect& r)
{
    vg_->clipBox(r.Left, r.Top, r.Right, r.Bottom);
}

void DrawSurface::Rettangolo(const TRect& r)
{
    vg_->line(r.Left, r.Top, r.Left, r.Bottom);
    vg_->line(r.Right, r.Top, r.Right, r.Bottom);
    vg_->line(r.Left, r.Top, r.Right, r.Top);
    vg_->line(r.Left, r.Bottom, r.Right, r.Bottom);
}

// ---------------------------------------------------------------------------
// Bitmap-canvas text path

void DrawSurface::ImpostaTestoDelphi(std::string_view Font, int Alt, std::uint32_t Colore, std::uint32_t Sfondo,
                                     bool Grassetto, bool Italico)
{
    stileDelphi_.Font = Font.empty() ? std::string("TAHOMA") : std::string(Font);
    stileDelphi_.Size = Alt == 0 ? 2 : Alt;
    stileDelphi_.Colore = Colore;
    stileDelphi_.Sfondo = Sfondo;
    stileDelphi_.SfondoPieno = true;
    stileDelphi_.Grassetto = Grassetto;
    stileDelphi_.Italico = Italico;
}

bool DrawSurface::impostaFontDelphi()
{
    vg_->textHints(false);
    vg_->flipText(false);
    return vg_->font(stileDelphi_.Font, AltezzaPixelDelphi(stileDelphi_.Size), stileDelphi_.Grassetto,
                     stileDelphi_.Italico, 0.0);
}

double DrawSurface::LarghezzaTestoDelphi(std::string_view testo)
{
    if (!impostaFontDelphi())
        return 0.0;
    return vg_->textWidth(testo);
}

double DrawSurface::AltezzaTestoDelphi()
{
    if (!impostaFontDelphi())
        return 0.0;
    return vg_->ascent() + vg_->descent();
}

void DrawSurface::ScriviTestoDelphi(int x, int y, std::string_view testo)
{
    if (testo.empty() || !Attacca() || !impostaFontDelphi())
        return;
    const double ascent = vg_->ascent();
    if (stileDelphi_.SfondoPieno) {
        vg_->noLine();
        vg_->fillColor(stileDelphi_.Sfondo, 255);
        vg_->rectangle(x, y, x + vg_->textWidth(testo), y + ascent + vg_->descent());
    }
    vg_->noLine();
    vg_->fillColor(stileDelphi_.Colore, 255);
    vg_->textAlignment(AlignH::Left, AlignV::Bottom);
    vg_->text(x, y + ascent, testo);
}

void DrawSurface::scriviCentrataDelphi(std::string_view testo, const TRect& box, int rialzo)
{
    if (testo.empty() || !Attacca() || !impostaFontDelphi())
        return;
    const int w = static_cast<int>(std::nearbyint(vg_->textWidth(testo)));
    const double ascent = vg_->ascent();
    const int h = static_cast<int>(std::nearbyint(ascent + vg_->descent()));
    const int x = box.Left + (box.Width() - w) / 2;
    const int y = box.Top + (box.Height() - h) / 2 - rialzo;
    vg_->clipBox(box.Left, box.Top, box.Right, box.Bottom);
    if (stileDelphi_.SfondoPieno) {
        vg_->noLine();
        vg_->fillColor(stileDelphi_.Sfondo, 255);
        vg_->rectangle(x, y, x + w, y + h);
    }
    vg_->noLine();
    vg_->fillColor(stileDelphi_.Colore, 255);
    vg_->textAlignment(AlignH::Left, AlignV::Bottom);
    vg_->text(x, y + ascent, testo);
}

void DrawSurface::Scritta1o2Righe(std::string_view testo, const TRect& rect, bool centrato)
{
    const TRect r{rect.Left + 3, rect.Top + 7, rect.Right - 3, rect.Bottom - 7};
    if (LarghezzaTestoDelphi(testo) > r.Width()) {
        std::string line1;
        std::string line2;
        TagliaParolaCanvas(testo, r.Width(), [this](std::string_view s) { return vg_->textWidth(s); }, line1,
                           line2);
        const int middle = r.Top + r.Height() / 2;
        scriviCentrataDelphi(line1, {r.Left, r.Top, r.Right, middle}, 4);
        scriviCentrataDelphi(line2, {r.Left, middle, r.Right, r.Bottom}, 2);
        return;
    }
    const int w = static_cast<int>(std::nearbyint(LarghezzaTestoDelphi(testo)));
    const int h = static_cast<int>(std::nearbyint(AltezzaTestoDelphi()));
    const int y = r.Top + (r.Height() - h) / 2;
    const int x = centrato ? r.Left + (r.Width() - w) / 2 + 1 : r.Left;
    ScriviTestoDelphi(x, y, testo);
}

} // namespace velkor

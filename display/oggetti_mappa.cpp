#include "display/oggetti_mappa.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <unordered_map>

#include "core/colori_vista.h"
#include "display/campi_testo.h"
#include "display/etichette.h"
#include "display/tessere_mappa.h"
#include "platform/numbers.h"

namespace velkor {

namespace {

constexpr double kPiOgg = std::numbers::pi;
constexpr double kSenzaDirezione = -1000.0;
constexpr double kRaggioNote = 100.0;  // m around the work point
constexpr double kSpessoreNote = 0.5;  // the notes' outline, pixels

bool contieneOgg(std::string_view t, std::string_view parte)
{
    return t.find(parte) != std::string_view::npos;
}

std::uint32_t colWin(std::int32_t c)
{
    return static_cast<std::uint32_t>(c) & 0xFFFFFFu;
}

std::uint8_t alfaOgg(std::int32_t t)
{
    return static_cast<std::uint8_t>(std::clamp(t, 0, 255));
}

// The object draws with plane metres turned into the frame's coordinates.
struct PennaOgg {
    DrawSurface& s;
    const ContestoScena& c;

    void linea(double x1, double y1, double x2, double y2, double spess, std::uint32_t col, std::uint8_t a)
    {
        const ViewPoint p = InDisegno(c, x1, y1);
        const ViewPoint q = InDisegno(c, x2, y2);
        s.TracciaLineaFast1(p.x, p.y, q.x, q.y, spess, col, a);
    }
    void cerchio(double x, double y, double r, double spess, int ta, int tf, std::uint32_t out, std::uint32_t in)
    {
        const ViewPoint p = InDisegno(c, x, y);
        s.TracciaCerchioFast(p.x, p.y, r, spess, true, ta, tf, out, in);
    }
    void quadro(const double (&q)[8], std::uint32_t col, std::uint8_t a)
    {
        ViewPoint p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = InDisegno(c, q[2 * i], q[2 * i + 1]);
        s.TracciaFaccia3DPienaFast2(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, false, col, col,
                                    0.0, a);
    }
    // A text centred at a point of plane metres, moved by (dx, dy) in the
    // drawn coordinates.
    void testo(double x, double y, double dx, double dy, std::string_view t, std::string_view font, double h,
               bool bold, std::uint32_t col, int a)
    {
        if (t.empty() || !(h >= 1.0) || !s.ImpostaTestoFast(font, std::min(h, 500.0), 0.0, bold, false, false))
            return;
        const ViewPoint p = InDisegno(c, x, y);
        s.TracciaTestoFastCentrato(p.x + dx, p.y + dy, t, col, a);
    }

    void freccia(const ROgg& o, double stelo, double testa, std::uint32_t col)
    {
        const double a = kPiOgg / 2 - o.Dir1 * kPiOgg / 200.0;
        const double x = o.X1;
        const double y = o.Y1;
        const double ex = x + stelo * std::cos(a);
        const double ey = y + stelo * std::sin(a);
        const double nx = std::cos(a + kPiOgg / 2) * stelo / 4.0;
        const double ny = std::sin(a + kPiOgg / 2) * stelo / 4.0;
        const double asta[8] = {x + nx, y + ny, ex + nx, ey + ny, ex - nx, ey - ny, x - nx, y - ny};
        quadro(asta, col, 50);
        const double punta[8] = {ex + testa / 2 * std::cos(a + kPiOgg / 2), ey + testa / 2 * std::sin(a + kPiOgg / 2),
                                 ex + testa * std::cos(a + 0.01),           ey + testa * std::sin(a + 0.01),
                                 ex + testa * std::cos(a - 0.01),           ey + testa * std::sin(a - 0.01),
                                 ex + testa / 2 * std::cos(a - kPiOgg / 2), ey + testa / 2 * std::sin(a - kPiOgg / 2)};
        quadro(punta, col, 50);
    }
};

// A box around what an object can draw (plane metres), for the test
// against the view.
Extent boxOggetto(const ROgg& o, double R)
{
    // Arrows and circles of DimX metres, crosses and texts of pixels.
    const double m = std::max({std::fabs(o.DimX) * (1.0 + R), 2.0, 200.0 * R});
    return {o.X1 - m, o.Y1 - m, o.X1 + m, o.Y1 + m};
}

bool incontraVista(const Extent& a, const Extent& b)
{
    return a.MaxX >= b.MinX && a.MinX <= b.MaxX && a.MaxY >= b.MinY && a.MinY <= b.MaxY;
}

bool oggettoLinea(std::string_view t)
{
    return t == "_PASSPROJ" || contieneOgg(t, "DXF_LINE") || contieneOgg(t, "OFFSET") || contieneOgg(t, "PANDREL");
}

} // namespace

void DisegnaObj(DrawSurface& s, const std::vector<ROgg>& oggetti, const ContestoScena& c, const DatiOggetti& d)
{
    if (oggetti.empty() || !s.Attacca())
        return;
    const TVista& v = s.Vista();
    const double R = v.Rapporto;
    if (!(R > 0.0))
        return;
    const Extent vista = VistaInPiano(s, c, 0.0);
    PennaOgg p{s, c};
    const std::uint32_t rosso = rgb(255, 0, 0);
    const std::uint32_t blu = rgb(0, 0, 255);
    // The last object of each planter "LINE" kind, for the next one.
    std::unordered_map<std::string_view, std::size_t> ultimaLinea;
    for (std::size_t i = 0; i < oggetti.size(); ++i) {
        const ROgg& o = oggetti[i];
        const std::string_view t = o.Tipo;
        const bool lineaPiantatrice =
            d.Piantatrice && contieneOgg(t, "PIANTATRICE_WARNING") && CampoTesto(t, "_", 3) == "LINE";
        std::size_t precedente = oggetti.size();
        if (lineaPiantatrice) {
            const auto it = ultimaLinea.find(t);
            if (it != ultimaLinea.end())
                precedente = it->second;
            ultimaLinea[t] = i;
        }
        Extent box = boxOggetto(o, R);
        if (oggettoLinea(t))
            box.Allarga({o.X2 - o.DimX * R, o.Y2 - o.DimX * R, o.X2 + o.DimX * R, o.Y2 + o.DimX * R});
        if (precedente < oggetti.size())
            box.Allarga(oggetti[precedente].X1, oggetti[precedente].Y1);
        if (!incontraVista(box, vista))
            continue;
        const double dim = o.DimX;
        const bool direzione = o.Dir1 != kSenzaDirezione;
        if (direzione && t == "_START")
            p.freccia(o, dim, dim, rgb(128, 128, 128));
        if (direzione && t == "_PASS_END")
            p.freccia(o, 1.0, 1.0, 0x000000);
        if (direzione && t == "_PAUSETRACE")
            p.freccia(o, 1.0, 2.0, rosso);
        if (t == "_AGGCM")
            p.cerchio(o.X1, o.Y1, dim, 2.0, 150, 30, rosso, rgb(255, 255, 0));
        if (t == "_AGGCMCOL")
            p.cerchio(o.X1, o.Y1, dim, 2.0, 150, 30, colWin(o.ColOut), colWin(o.ColIn));
        if (oggettoLinea(t))
            p.linea(o.X1, o.Y1, o.X2, o.Y2, dim, colWin(o.ColIn), alfaOgg(o.Trasp));
        if (contieneOgg(t, "DXF_POINT") || contieneOgg(t, "OFFPNT")) {
            p.linea(o.X1 - 0.5, o.Y1 - 0.5, o.X1 + 0.5, o.Y1 + 0.5, dim, colWin(o.ColIn), alfaOgg(o.Trasp));
            p.linea(o.X1 - 0.5, o.Y1 + 0.5, o.X1 + 0.5, o.Y1 - 0.5, dim, colWin(o.ColIn), alfaOgg(o.Trasp));
        }
        if (contieneOgg(t, "DXF_TEXT"))
            p.testo(o.X1, o.Y1, 0, 0, o.Testo, "TAHOMA", 25, false, colWin(o.ColIn), alfaOgg(o.Trasp));
        if (t == "_PT_TEXT" || t == "_PT_TEXT_R") {
            const double m = 10.0 * R;
            const ViewPoint q = InDisegno(c, o.X1, o.Y1);
            s.TracciaLineaFast1(q.x - m, q.y - m, q.x + m, q.y + m, 2.0, colWin(o.ColOut), 150);
            s.TracciaLineaFast1(q.x - m, q.y + m, q.x + m, q.y - m, 2.0, colWin(o.ColOut), 150);
            const double sposta = (dim / 2.0 + 12.0) * R;
            const bool destra = t == "_PT_TEXT_R";
            p.testo(o.X1, o.Y1, destra ? sposta : 0.0, destra ? 0.0 : sposta, o.Testo, "TAHOMA", dim, false,
                    colWin(o.ColIn), 200);
        }
        if (t == "_PAUSE") {
            p.testo(o.X1, o.Y1, 0, 0, "P", "TAHOMA", 25, false, blu, 150);
            p.cerchio(o.X1, o.Y1, 1.0, 2.0, 150, 30, blu, rgb(0, 128, 0));
        }
        const bool frutta = d.RaccogliFrutta && contieneOgg(t, "RACCOGLIFRUTTA_WARNING");
        const bool pressa = d.Rotopressa && t == "ROTOPRESSA_WARNING";
        const bool vendemmia = d.Vendemmiatrice && t == "VENDEMMIATRICE_WARNING";
        if (frutta || pressa || vendemmia)
            p.cerchio(o.X1, o.Y1, 1.0, 1.0, 255, 255, colWin(o.ColOut), colWin(o.ColIn));
        if (frutta)
            p.testo(o.X1, o.Y1, 0, 0, CampoTesto(t, "_", 3), "TAHOMA", 25, false, 0x000000, 255);
        if (vendemmia && std::count(o.Testo.begin(), o.Testo.end(), '_') == 1)
            p.testo(o.X1, o.Y1, 0, 0, CampoTesto(o.Testo, "_", 2), "TAHOMA", std::nearbyint(1.0 / (2.0 * R)), true,
                    s.Colori().ColNeroBianco, 200);
        if (d.Piantatrice && contieneOgg(t, "PIANTATRICE_WARNING")) {
            if (CampoTesto(t, "_", 3) == "POINTS")
                p.cerchio(o.X1, o.Y1, 0.1, 2.0, 255, 63, colWin(o.ColOut), colWin(o.ColIn));
            else if (precedente < oggetti.size())
                p.linea(o.X1, o.Y1, oggetti[precedente].X1, oggetti[precedente].Y1, 2.0, colWin(o.ColOut), 127);
        }
    }
}

void DisegnaPolygon(DrawSurface& s, const std::vector<RPolygon>& poligono, const ContestoScena& c,
                    double VKSpessLinePass)
{
    if (poligono.size() < 2 || !s.Attacca())
        return;
    ViewPoint prec = InDisegno(c, poligono[0].X, poligono[0].Y);
    for (std::size_t i = 1; i < poligono.size(); ++i) {
        const ViewPoint q = InDisegno(c, poligono[i].X, poligono[i].Y);
        if (poligono[i].N == poligono[i - 1].N)
            s.TracciaLineaFast1(prec.x, prec.y, q.x, q.y, VKSpessLinePass, 0x000000, 255);
        prec = q;
    }
}

std::string TestoNotaPunto(const TPunti& p, const DatiNote& d)
{
    std::string t;
    if (d.MappeDiResaAttiva && CampoTesto(p.Nota.view(), "_", 1) == "MappeDiResa")
        t = std::string(CampoTesto(p.Nota.view(), "_", 4));
    if (d.WriteSpeed) {
        const double v = p.Velocita;
        t = v < 10.0 ? platform::formatFixed(v, 1) : platform::formatFixed(v, 0);
    }
    return t;
}

double AltezzaNotePunti(double R, bool ruotata)
{
    if (R > 0.2)
        return 2.0;
    if (R > 0.1)
        return 5.0;
    return ruotata && R <= 0.05 ? 15.0 : 10.0;
}

void DisegnaNotaPunti(DrawSurface& s, const TWork& w, const ContestoScena& c, const DatiNote& d)
{
    // Nothing to write: no walk of the points.
    if (!d.WriteSpeed && !d.MappeDiResaAttiva)
        return;
    const TVista& v = s.Vista();
    if (!(v.Rapporto > 0.0))
        return;
    const double E = c.Pos.Pos_LavEst;
    const double N = c.Pos.Pos_LavNord;
    const bool ruotata = c.TipoCoord == 1;
    const double h = AltezzaNotePunti(v.Rapporto, ruotata);
    const std::uint32_t col = s.Colori().ColNeroBianco;
    const double r2 = kRaggioNote * kRaggioNote;
    bool fontPronto = false;
    // The same few texts are written at thousands of points (a stretch of
    // the yield map shares one note): each is drawn once into a picture and
    // laid from there, the last one kept at hand.
    CacheEtichette* cache = s.Etichette();
    const CacheEtichette::Etichetta* figura = nullptr;
    std::string testoFigura;
    const TListaPunti& punti = w.LPunti;
    for (std::size_t i = 0; i < punti.size(); ++i) {
        const TPunti& p = punti[i];
        const double dx = p.Est - E;
        const double dy = p.Nord - N;
        if (!(dx * dx + dy * dy <= r2))
            continue;
        const std::string t = TestoNotaPunto(p, d);
        if (t.empty())
            continue;
        if (!fontPronto && !(fontPronto = s.ImpostaTestoFast("TAHOMA", h, 0.0, true, false, false)))
            return;
        const ViewPoint q = ruotata ? c.Vista.DaPiano(p.Est, p.Nord) : ViewPoint{p.Est, p.Nord};
        // The point's whole pixel: the text looks the same wherever it goes.
        const int x = v.RXPixel(q.x);
        const int y = v.RYPixel(q.y);
        if (cache != nullptr) {
            if (figura == nullptr || t != testoFigura) {
                figura = cache->Prendi(s.VG(), col, 255, t, AlignH::Right, AlignV::Bottom, kSpessoreNote);
                testoFigura = t;
                if (!s.Attacca())
                    return;
            }
            if (figura != nullptr && !figura->img.isNull())
                CompositaPremoltiplicata(s.BmpXVG(), figura->img, x - figura->ax, y - figura->ay,
                                         s.VG().state().clip);
            continue;
        }
        Canvas& vg = s.VG();
        vg.fillColor(col, 255);
        vg.lineColor(col, 255);
        vg.lineWidth(kSpessoreNote);
        vg.textAlignment(AlignH::Right, AlignV::Bottom);
        vg.text(x, y, t);
    }
}

} // namespace velkor

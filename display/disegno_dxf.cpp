/*
 * Draws the entities of a DXF job (lines, polylines, points, texts and traced strips) and keeps
 * the extent of the job up to date. Each frame enters through VKModAutocadDisegnaILDXF, which
 * first calls aggiorna to read the text lists of TWork again if they changed, then writes the
 * extent, then draws from cached tiles or directly. Both ways end in disegnaEntita, which asks one
 * spatial index per kind for the entries in view. An index returns positions in the matching
 * vector, so boxes and entities must always be pushed together and in the same order.
 */
#include "display/disegno_dxf.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string_view>

#include "core/stringhe.h"
#include "display/campi_testo.h"
#include "guidance/crea_sezioni.h"

namespace velkor {

namespace {

constexpr std::uint32_t kGrigioDXF = 0x808080;
constexpr std::uint32_t kRossoStrade = 0x0000FF;
constexpr std::uint32_t kVerdeTraccia = 0x008000;
constexpr double kCroce = 4.0;  // half-side of a point's cross (m)

// An empty category becomes a zero character, which is not 'C', so the entity is treated as a
// normal one and always drawn.
char categoriaDXF(std::string_view c)
{
    return c.empty() ? '\0' : c.front();
}

// Infinite or NaN values become 0, because one of them would spoil every extent it is merged into.
double numeroDXF(std::string_view t)
{
    const double v = FVal(t);
    return std::isfinite(v) ? v : 0.0;
}

// An empty optional means that nothing has been counted yet. Starting from a real box instead
// would pull the origin into the extent.
void allargaOpz(std::optional<Extent>& e, const Extent& b)
{
    if (e)
        e->Allarga(b);
    else
        e = b;
}

// Fingerprint of everything aggiorna parses itself. The size of each list is mixed in before its
// rows, so a row that moves from the end of one list to the start of the next changes the result.
// The section widths are included because the quadrilaterals of the strips are built from them.
std::size_t improntaListe(const TWork& w)
{
    const std::hash<std::string> hs;
    std::size_t h = 0;
    for (const auto* l : {&w.DXFLineList, &w.DXFPointList, &w.DXFTextList, &w.DXFTraccList}) {
        h = h * 1000003u ^ l->size();
        for (const std::string& r : *l)
            h = h * 1000003u ^ hs(r);
    }
    h = h * 1000003u ^ hs(w.Campitor.LargSezStr);
    return h;
}

} // namespace

// Only category 'C' depends on the roads switch; every other category passes.
bool DisegnoDXF::DisegnaStradeDXF(char categoria, const TWork& w)
{
    return categoria != 'C' || w.DXFStrade == 1;
}

const std::vector<TrattiDXF::Polilinea>& DisegnoDXF::aggiorna(const TWork& w)
{
    const auto& polilinee = tratti_.Polilinee(w);
    // The polylines are parsed elsewhere and have their own counter, so their index and extents
    // are rebuilt apart from the other lists. Checking it before the early return below is
    // essential: the polylines can change while the fingerprint does not.
    if (tratti_.Analisi() != analisiViste_) {
        analisiViste_ = tratti_.Analisi();
        std::vector<Extent> boxes;
        boxes.reserve(polilinee.size());
        estPolilineeNonStrade_.reset();
        estPolilineeStrade_.reset();
        for (const TrattiDXF::Polilinea& p : polilinee) {
            const Extent b{p.minX, p.minY, p.maxX, p.maxY};
            boxes.push_back(b);
            // A polyline of one vertex draws nothing and does not count.
            if (p.xy.size() >= 4)
                allargaOpz(p.Tipo == 'C' ? estPolilineeStrade_ : estPolilineeNonStrade_, b);
        }
        gPolilinee_.Costruisci(boxes);
    }
    // The hash is computed at each call and the parsing is skipped when it matches. letto_ forces
    // the first reading, when there is no earlier fingerprint to compare with.
    const std::size_t h = improntaListe(w);
    if (letto_ && h == impronta_)
        return polilinee;
    letto_ = true;
    impronta_ = h;
    ++letture_;
    linee_.clear();
    punti_.clear();
    testi_.clear();
    strisce_.clear();
    estNonStrade_.reset();
    estStrade_.reset();
    // Roads and the rest are kept in separate extents, so flipping the switch needs no new
    // parsing.
    const auto conta = [this](char tipo, const Extent& b) { allargaOpz(tipo == 'C' ? estStrade_ : estNonStrade_, b); };

    std::vector<Extent> boxes;
    for (const std::string& r : w.DXFLineList) {
        Linea l;
        l.Tipo = categoriaDXF(CampoTesto(r, "|", 2));
        l.x1 = numeroDXF(CampoTesto(r, "|", 3));
        l.y1 = numeroDXF(CampoTesto(r, "|", 4));
        l.x2 = numeroDXF(CampoTesto(r, "|", 6));
        l.y2 = numeroDXF(CampoTesto(r, "|", 7));
        // Growing from the first end to the second gives a proper box whichever way the line runs.
        Extent b = Extent::Punto(l.x1, l.y1);
        b.Allarga(l.x2, l.y2);
        boxes.push_back(b);
        conta(l.Tipo, b);
        linee_.push_back(l);
    }
    gLinee_.Costruisci(boxes);

    boxes.clear();
    for (const std::string& r : w.DXFPointList) {
        Punto p;
        p.Tipo = categoriaDXF(CampoTesto(r, "|", 2));
        p.x = numeroDXF(CampoTesto(r, "|", 3));
        p.y = numeroDXF(CampoTesto(r, "|", 4));
        // The index gets the whole cross, so that a point just outside the view still shows its
        // arm. The extent counts only the point itself.
        boxes.push_back({p.x - kCroce, p.y - kCroce, p.x + kCroce, p.y + kCroce});
        conta(p.Tipo, Extent::Punto(p.x, p.y));
        punti_.push_back(std::move(p));
    }
    gPunti_.Costruisci(boxes);

    boxes.clear();
    for (const std::string& r : w.DXFTextList) {
        Punto p;
        p.Tipo = categoriaDXF(CampoTesto(r, "|", 2));
        p.x = numeroDXF(CampoTesto(r, "|", 3));
        p.y = numeroDXF(CampoTesto(r, "|", 4));
        p.Testo = std::string(CampoTesto(r, "|", 6));
        boxes.push_back(Extent::Punto(p.x, p.y));
        conta(p.Tipo, Extent::Punto(p.x, p.y));
        testi_.push_back(std::move(p));
    }
    gTesti_.Costruisci(boxes);

    // The traced strips: pairs of consecutive points of the same piece, with
    // a quadrilateral per treated section.
    boxes.clear();
    const std::string_view larghezze = w.Campitor.LargSezStr;
    const auto& tr = w.DXFTraccList;
    // Writing i + 1 < size also covers an empty list, where size - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < tr.size(); ++i) {
        const std::string_view a = tr[i];
        const std::string_view b = tr[i + 1];
        // Points with different fifth fields belong to different pieces; joining them would draw a
        // strip across the gap.
        if (CampoTesto(a, "§", 5) != CampoTesto(b, "§", 5))
            continue;
        Striscia st;
        st.x1 = numeroDXF(CampoTesto(a, "§", 1));
        st.y1 = numeroDXF(CampoTesto(a, "§", 2));
        st.x2 = numeroDXF(CampoTesto(b, "§", 1));
        st.y2 = numeroDXF(CampoTesto(b, "§", 2));
        // Headings are in gradians, 400 to a turn, clockwise from north; this turns them into
        // mathematical angles. A heading of 100 (east) gives 0.
        const double h1 = std::numbers::pi / 2 - numeroDXF(CampoTesto(a, "§", 4)) * std::numbers::pi / 200.0;
        const double h2 = std::numbers::pi / 2 - numeroDXF(CampoTesto(b, "§", 4)) * std::numbers::pi / 200.0;
        // A quarter turn clockwise gives the unit vector to the right of travel, along which the
        // section offsets are measured. Heading north it is (1, 0); heading east it is (0, -1).
        const double r1x = std::cos(h1 - std::numbers::pi / 2), r1y = std::sin(h1 - std::numbers::pi / 2);
        const double r2x = std::cos(h2 - std::numbers::pi / 2), r2y = std::sin(h2 - std::numbers::pi / 2);
        // The section state comes from the first point and holds for the whole stretch up to the
        // second.
        const std::string_view sezioni = CampoTesto(a, "§", 12);
        st.Box = Extent::Punto(st.x1, st.y1);
        st.Box.Allarga(st.x2, st.y2);
        std::optional<Extent> angoli;
        const int n = ToolLargDentiNum(sezioni, larghezze);
        for (int j = 1; j <= n; ++j) {
            double iniz = 0.0;
            double fine = 0.0;
            ToolLarg1Dente(sezioni, larghezze, j, iniz, fine);
            // The corners go round the outline: end and start at the first point, then start and
            // end at the second. Another order would make the sides cross.
            const double q[8] = {st.x1 + fine * r1x, st.y1 + fine * r1y, st.x1 + iniz * r1x, st.y1 + iniz * r1y,
                                 st.x2 + iniz * r2x, st.y2 + iniz * r2y, st.x2 + fine * r2x, st.y2 + fine * r2y};
            for (int k = 0; k < 8; k += 2) {
                st.Quadri.push_back(q[k]);
                st.Quadri.push_back(q[k + 1]);
                st.Box.Allarga(q[k], q[k + 1]);
                allargaOpz(angoli, Extent::Punto(q[k], q[k + 1]));
            }
        }
        // Only treated sections widen the job extent. A stretch with none still gets a box, so its
        // centre line is drawn.
        if (angoli)
            allargaOpz(estNonStrade_, *angoli);
        boxes.push_back(st.Box);
        strisce_.push_back(std::move(st));
    }
    gStrisce_.Costruisci(boxes);
    return polilinee;
}

void DisegnoDXF::VKModAutocadDisegnaILDXF(DrawSurface& s, TWork& w, const ContestoScena& c,
                                          const ImpostazioniDXF& imp)
{
    const auto& polilinee = aggiorna(w);

    // The extent: while a polyline is traced only that polyline counts.
    estensione_.reset();
    // Name, vertex count and roads switch must all agree, so a hidden road that is being traced
    // leaves the extent empty.
    if (w.DXFTracciamento == 2) {
        for (const TrattiDXF::Polilinea& p : polilinee)
            if (p.Nome == w.DXFNomeTracc && p.xy.size() >= 4 && DisegnaStradeDXF(p.Tipo, w))
                allargaOpz(estensione_, {p.minX, p.minY, p.maxX, p.maxY});
    } else {
        for (const auto* e : {&estNonStrade_, &estPolilineeNonStrade_})
            if (*e)
                allargaOpz(estensione_, **e);
        if (w.DXFStrade == 1)
            for (const auto* e : {&estStrade_, &estPolilineeStrade_})
                if (*e)
                    allargaOpz(estensione_, **e);
    }
    // The extent starts from the current position, so it is valid even for an empty drawing and
    // always contains the vehicle. It is written before the tile branch, which may return early.
    Extent estensione = Extent::Punto(c.Pos.Pos_LavEst, c.Pos.Pos_LavNord);
    if (estensione_)
        estensione.Allarga(*estensione_);
    ScriviEstensioneLavoro(w, estensione);

    if (tessere_ && c.TipoCoord == 0 && s.Vista().Rapporto > 0.0) {
        // North up the drawing comes from cached tiles: it changes only
        // with the lists, the roads switch and the look.
        const std::hash<std::string> hs;
        // The key has to cover every input that disegnaEntita turns into pixels. A new setting
        // that changes the look must be mixed in here, or old tiles will stay on screen.
        ChiaveTessere k;
        k.Rapporto = s.Vista().Rapporto;
        // The polyline counter is added apart from impronta_, which does not cover the polylines.
        std::uint64_t h = impronta_ ^ (analisiViste_ * 0x9e3779b97f4a7c15ull);
        h = h * 1000003u ^ static_cast<std::uint64_t>(w.DXFStrade == 1);
        h = h * 1000003u ^ s.Colori().ColNeroBianco;
        h = h * 1000003u ^ static_cast<std::uint64_t>(imp.TraspPass);
        h = h * 1000003u ^ std::hash<double>()(imp.SpessLinePassCorr) ^ hs(imp.FontTesti) ^
            std::hash<double>()(imp.AltezzaTesti);
        k.Impronta = h;
        const auto disegnatore = [&](DrawSurface& ts, std::size_t, std::size_t) { disegnaEntita(ts, w, c, imp, polilinee); };
        // Texts reach past their anchors by their width: every tile counts.
        const auto riquadro = [](std::size_t, std::size_t) {
            constexpr double inf = std::numeric_limits<double>::infinity();
            return RiquadroMetri{-inf, -inf, inf, inf};
        };
        // When the tiles report false, control falls through to the direct drawing below.
        if (tessere_->Disegna(s, s.Pannelli().Pnl_Disegno.Area, k, 0.0, 0.0, 1, disegnatore, riquadro))
            return;
    }
    disegnaEntita(s, w, c, imp, polilinee);
}

// Turning the tiles off frees the cache; asking for them again while they are on keeps the tiles
// already there.
void DisegnoDXF::UsaTessere(bool si)
{
    if (!si)
        tessere_.reset();
    else if (!tessere_)
        tessere_ = std::make_unique<TessereMappa>();
}

void DisegnoDXF::disegnaEntita(DrawSurface& s, const TWork& w, const ContestoScena& c, const ImpostazioniDXF& imp,
                               const std::vector<TrattiDXF::Polilinea>& polilinee)
{
    const TVista& v = s.Vista();
    // Written as a negation so that NaN is turned away too, along with zero and negative scales.
    if (!(v.Rapporto > 0.0))
        return;
    // The margin grows with the scale and leaves room for a cross: at Rapporto 0.5 it is 200 * 0.5
    // + 8 = 108.
    const Extent vista = VistaInPiano(s, c, 200.0 * v.Rapporto + 2.0 * kCroce);
    const std::uint32_t nero = s.Colori().ColNeroBianco;
    const double spess = imp.SpessLinePassCorr;

    gLinee_.Visita(vista, [&](std::size_t i) {
        const Linea& l = linee_[i];
        if (!DisegnaStradeDXF(l.Tipo, w))
            return;
        const ViewPoint a = InDisegno(c, l.x1, l.y1);
        const ViewPoint b = InDisegno(c, l.x2, l.y2);
        s.TracciaLineaFast1(a.x, a.y, b.x, b.y, spess, kGrigioDXF, 200);
    });
    gPolilinee_.Visita(vista, [&](std::size_t i) {
        // Guards against an index entry past the end of the list received from the caller.
        if (i >= polilinee.size())
            return;
        const TrattiDXF::Polilinea& p = polilinee[i];
        if (!DisegnaStradeDXF(p.Tipo, w))
            return;
        const std::uint32_t col = p.Tipo == 'C' ? kRossoStrade : nero;
        ViewPoint prec = {};
        for (std::size_t k = 0; k + 1 < p.xy.size(); k += 2) {
            const ViewPoint q = InDisegno(c, p.xy[k], p.xy[k + 1]);
            // The first vertex only sets the starting point, so n vertices give n - 1 segments and
            // a single one gives none.
            if (k > 0)
                s.TracciaLineaFast1(prec.x, prec.y, q.x, q.y, spess, col, 200);
            prec = q;
        }
    });
    gPunti_.Visita(vista, [&](std::size_t i) {
        const Punto& p = punti_[i];
        if (!DisegnaStradeDXF(p.Tipo, w))
            return;
        // The cross is measured in the drawing's own metres.
        const ViewPoint a = InDisegno(c, p.x - kCroce, p.y - kCroce);
        const ViewPoint b = InDisegno(c, p.x + kCroce, p.y + kCroce);
        const ViewPoint d = InDisegno(c, p.x - kCroce, p.y + kCroce);
        const ViewPoint e = InDisegno(c, p.x + kCroce, p.y - kCroce);
        s.TracciaLineaFast1(a.x, a.y, b.x, b.y, spess, nero, 200);
        s.TracciaLineaFast1(d.x, d.y, e.x, e.y, spess, nero, 200);
    });
    bool fontPronto = false;
    gTesti_.Visita(vista, [&](std::size_t i) {
        const Punto& p = testi_[i];
        if (p.Testo.empty() || !DisegnaStradeDXF(p.Tipo, w))
            return;
        // The font is set at the first text that is really drawn, and not at all when none is in
        // view. After a failure the next text tries again.
        if (!fontPronto) {
            fontPronto = s.ImpostaTestoFast(imp.FontTesti, imp.AltezzaTesti, 0.0, false, false, false);
            if (!fontPronto)
                return;
        }
        const ViewPoint q = InDisegno(c, p.x, p.y);
        s.TracciaTestoFast1(q.x, q.y, p.Testo, nero, nero, 255, 0.0, true, 0.0, 0.0, AlignV::Bottom, AlignH::Left);
    });
    // The clamp comes before the narrowing: without it 300 would wrap to 44 and look almost
    // transparent.
    const auto alfa = static_cast<std::uint8_t>(std::clamp(imp.TraspPass, 0, 255));
    gStrisce_.Visita(vista, [&](std::size_t i) {
        const Striscia& st = strisce_[i];
        // Eight numbers make one quadrilateral, in the corner order laid down by aggiorna; the
        // bound k + 7 reads only complete groups.
        for (std::size_t k = 0; k + 7 < st.Quadri.size(); k += 8) {
            const double* q = &st.Quadri[k];
            const ViewPoint p1 = InDisegno(c, q[0], q[1]);
            const ViewPoint p2 = InDisegno(c, q[2], q[3]);
            const ViewPoint p3 = InDisegno(c, q[4], q[5]);
            const ViewPoint p4 = InDisegno(c, q[6], q[7]);
            s.TracciaFaccia3DPienaFast2(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y, true, kVerdeTraccia, 0x000000,
                                        1.0, alfa);
        }
        // The centre line comes after the faces of its strip, so it stays visible on top of them.
        const ViewPoint a = InDisegno(c, st.x1, st.y1);
        const ViewPoint b = InDisegno(c, st.x2, st.y2);
        s.TracciaLineaFast1(a.x, a.y, b.x, b.y, spess, nero, alfa);
    });
}

} // namespace velkor

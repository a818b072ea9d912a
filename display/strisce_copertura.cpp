#include "display/strisce_copertura.h"

#include <algorithm>
#include <cstring>
#include <array>
#include <cmath>
#include <limits>

#include "core/colori_vista.h"
#include "core/impostazioni.h"
#include "core/program_state.h"
#include "guidance/crea_sezioni.h"

namespace velkor {

namespace {

constexpr double kMezzoPi = 1.5707963267948966;
constexpr std::uint32_t kOliva = 32896;
constexpr std::uint32_t kBiancoStrisceCopertura = 0xFFFFFF;
// Beyond this many pixels a coordinate is no longer handed to the canvas as
// it is: such a line goes through the clipping primitive instead.
constexpr double kPixelSicuro = 1e7;
// Pixels around the picture within which a block of pairs still counts as
// seen (line widths and caps).
constexpr double kMarginePixel = 4.0;

struct Stile {
    std::uint32_t riempi = 0;
    int alfa = 0;
    std::uint32_t bordo = 0;
    std::int32_t fila = 0;
    // Faces shorter than this along the track get no border of their own:
    // the run of faces gets its outline instead.
    bool sottile = false;

    bool operator==(const Stile&) const = default;
};

// Below this many pixels along the track the borders of consecutive faces
// fall on each other and turn the strip black.
constexpr double kFacciaSottile = 2.0;

} // namespace

ImpostazioniCopertura ImpostazioniCopertura::DaProgramma(const Impostazioni& imp, const ProgramState& stato,
                                                         const ColoriVista& colori)
{
    ImpostazioniCopertura r;
    r.FinalHookColor = stato.FinalHookColor.load();
    r.RunningHookColor = stato.RunningHookColor.load();
    r.GradualColor = imp.GradualColor.load();
    r.MaxSpeed = imp.MaxSpeed.load();
    r.TraspPass = imp.alphaStrisce();
    r.SpessLineAree = stato.VKSpessLineAree.load();
    r.SpessLinePassCorr = stato.VKSpessLinePassCorr.load();
    r.ColNeroBianco = colori.ColNeroBianco;
    r.ExtendedMode = stato.VKExtendedMode.load();
    return r;
}

int AlfaVelocita(double velocitaKmh, int MaxSpeed, int TraspPass)
{
    if (MaxSpeed == 0 || !std::isfinite(velocitaKmh))
        return TraspPass;
    const double a = std::nearbyint(velocitaKmh * 230.0 / MaxSpeed) + 25.0;
    return static_cast<int>(std::clamp(a, 0.0, 255.0));
}

StrisceCopertura::StrisceCopertura() = default;

std::uint32_t StrisceCopertura::gruppoDi(const InternedText& testo, std::string_view larghezze)
{
    const std::string* chiave = &testo.str();
    if (const auto it = gruppoDiTesto_.find(chiave); it != gruppoDiTesto_.end())
        return it->second;
    Gruppo g;
    g.inizio = static_cast<std::uint32_t>(strisce_.size());
    const int n = ToolLargDentiNum(testo.view(), larghezze);
    for (int k = 1; k <= n; ++k) {
        double iniz = 0.0;
        double fine = 0.0;
        ToolLarg1Dente(testo.view(), larghezze, k, iniz, fine);
        if (!std::isfinite(iniz) || !std::isfinite(fine))
            continue;
        strisce_.emplace_back(iniz, fine);
        g.maxAbs = std::max({g.maxAbs, std::fabs(iniz), std::fabs(fine)});
        ++g.numero;
    }
    const auto indice = static_cast<std::uint32_t>(gruppi_.size());
    gruppi_.push_back(g);
    gruppoDiTesto_.emplace(chiave, indice);
    return indice;
}

bool StrisceCopertura::aggiorna(const TWork& w, std::optional<std::chrono::steady_clock::time_point> entro)
{
    const TListaPunti& lista = w.LPunti;
    const std::size_t n = lista.size();
    const bool vuote = w.Campitor.LargSezStr.empty();
    bool riparti = &lista != lista_ || vuote != larghezzeVuote_;
    std::size_t primo = TListaPunti::kNessuno;
    std::uint64_t gen = generazione_;
    if (riparti) {
        gen = lista.Generazione();
    } else if (lista.Generazione() != generazione_) {
        // Points rewritten or cut: only the tail from the first changed
        // one is read again (from point 0 when the list cannot tell).
        const auto c = lista.CambiatoDa(generazione_);
        gen = c.Generazione;
        primo = c.Primo;
        riparti = primo == 0;
    }
    if (!riparti && primo == TListaPunti::kNessuno && n < punti_.size())
        riparti = true;  // fewer points with no change told: start over
    if (!riparti && primo < punti_.size()) {
        // Pair e joins points e and e + 1: pairs from primo - 1 on change.
        const std::size_t coppiaDa = primo - 1;
        const std::size_t vecchie = punti_.size() - 1;
        if (coppiaDa < vecchie) {
            // What the old pairs drew: the tiles they touched go.
            const RiquadroMetri r = riquadroCoppie(nullptr, coppiaDa, vecchie);
            if (scartoDa_ == TListaPunti::kNessuno) {
                scartoPiano_ = r;
            } else if (r.MaxX >= r.MinX) {
                if (scartoPiano_.MaxX < scartoPiano_.MinX)
                    scartoPiano_ = r;
                else
                    scartoPiano_ = {std::min(scartoPiano_.MinX, r.MinX), std::min(scartoPiano_.MinY, r.MinY),
                                    std::max(scartoPiano_.MaxX, r.MaxX), std::max(scartoPiano_.MaxY, r.MaxY)};
            }
            scartoDa_ = std::min(scartoDa_, coppiaDa);
        }
        punti_.resize(primo);
        blocchi_.resize(std::min(blocchi_.size(), coppiaDa / kCoppieBlocco));
        coppieNeiBlocchi_ = blocchi_.size() * kCoppieBlocco;
        ++conteggi_.Code;
    }
    generazione_ = gen;
    if (riparti) {
        lista_ = &lista;
        larghezzeVuote_ = vuote;
        scartoDa_ = TListaPunti::kNessuno;
        punti_.clear();
        strisce_.clear();
        gruppi_.clear();
        gruppoDiTesto_.clear();
        blocchi_.clear();
        coppieNeiBlocchi_ = 0;
        impegnate_ = 0;
        ++conteggi_.Ricostruzioni;
    }
    // The strip count only asks whether the section text is empty.
    const std::string_view larghezze = vuote ? std::string_view() : std::string_view("#");
    // Room for the new points, growing geometrically: a reserve of exactly
    // n would copy the whole track at every new point.
    if (n > punti_.capacity())
        punti_.reserve(std::max(n, 2 * punti_.capacity()));
    // With a time limit the points are taken in slices until it passes (a
    // job of 600,000 points just opened is read over several frames).
    constexpr std::size_t kFetta = 8192;
    for (std::size_t i = punti_.size(); i < n; ++i) {
        if (entro && i % kFetta == 0 && i > 0 && std::chrono::steady_clock::now() > *entro)
            break;
        const TPunti& p = lista[i];
        PuntoCache c;
        c.E = p.Est;
        c.N = p.Nord;
        c.ang = kMezzoPi - p.Dir * (std::numbers::pi / 200.0);
        // Across the heading, to the right: the angle less a quarter turn.
        c.cx = std::cos(c.ang - kMezzoPi);
        c.cy = std::sin(c.ang - kMezzoPi);
        c.velocita = p.Velocita;
        c.Fila = p.Fila;
        c.FinalColor = p.FinalColor;
        c.gruppo = gruppoDi(p.LargAttStr, larghezze);
        punti_.push_back(c);
    }
    // Pair e joins points e and e + 1 with the strips of e.
    const std::size_t coppie = punti_.size() < 2 ? 0 : punti_.size() - 1;
    for (std::size_t e = coppieNeiBlocchi_; e < coppie; ++e) {
        const PuntoCache& a = punti_[e];
        const PuntoCache& b = punti_[e + 1];
        const double r = gruppi_[a.gruppo].maxAbs;
        const double finite[] = {a.E, a.N, b.E, b.N};
        if (e % kCoppieBlocco == 0)
            blocchi_.push_back({std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()});
        if (!std::all_of(std::begin(finite), std::end(finite), [](double v) { return std::isfinite(v); }))
            continue;  // such a pair draws nothing anyway
        Blocco& k = blocchi_.back();
        k.minE = std::min({k.minE, a.E - r, b.E - r});
        k.minN = std::min({k.minN, a.N - r, b.N - r});
        k.maxE = std::max({k.maxE, a.E + r, b.E + r});
        k.maxN = std::max({k.maxN, a.N + r, b.N + r});
    }
    coppieNeiBlocchi_ = coppie;
    return punti_.size() == n;
}

std::size_t StrisceCopertura::coppieDaDisegnare(const TWork& w) const
{
    // The walk starts at the newest pair; the current pass's points at the
    // end are left to the current-pass layer while hooked or attempting.
    // No pair without two points (an empty track gave "every pair" here).
    if (punti_.size() < 2)
        return 0;
    std::ptrdiff_t e = static_cast<std::ptrdiff_t>(punti_.size()) - 2;
    if (PassataCorrenteAParte(w.Agganciato))
        while (e >= 0 && punti_[static_cast<std::size_t>(e) + 1].Fila == w.FilaCorr)
            --e;
    return static_cast<std::size_t>(e + 1);
}

void StrisceCopertura::disegna(DrawSurface& s, const TWork& w, const TelaioRaddrizzato* t, Variante var,
                               const ImpostazioniCopertura& imp, std::size_t da, std::size_t fino, bool tessera)
{
    conteggi_.Coppie = 0;
    conteggi_.Facce = 0;
    conteggi_.Forme = 0;
    conteggi_.BlocchiScartati = 0;

    const std::size_t n = punti_.size();
    if (n < 2 || fino <= da)
        return;
    const TVista& v = s.Vista();
    if (!(v.Rapporto > 0.0) || !std::isfinite(v.Rapporto))
        return;
    const double larghPic = s.BmpXVG().width();
    const double altPic = s.BmpXVG().height();
    if (!(larghPic > 0.0 && altPic > 0.0))
        return;

    // The picture (with a margin) as a box of plane metres, for skipping
    // whole blocks. In the straightened frame: the plane box around the
    // picture's four corners taken back from the frame.
    double vMinE = 0.0, vMinN = 0.0, vMaxE = 0.0, vMaxN = 0.0;
    {
        const double m = kMarginePixel * v.Rapporto;
        const double x0 = v.PXReale(0) - m;
        const double x1 = v.PXReale(static_cast<int>(larghPic)) + m;
        const double y0 = v.PYReale(static_cast<int>(altPic)) - m;
        const double y1 = v.PYReale(0) + m;
        if (t == nullptr) {
            vMinE = x0;
            vMaxE = x1;
            vMinN = y0;
            vMaxN = y1;
        } else {
            vMinE = vMinN = std::numeric_limits<double>::infinity();
            vMaxE = vMaxN = -std::numeric_limits<double>::infinity();
            const double xs[] = {x0, x1};
            const double ys[] = {y0, y1};
            for (double x : xs)
                for (double y : ys) {
                    double e = 0.0;
                    double nn = 0.0;
                    t->Ritorna(x, y, e, nn);
                    vMinE = std::min(vMinE, e);
                    vMaxE = std::max(vMaxE, e);
                    vMinN = std::min(vMinN, nn);
                    vMaxN = std::max(vMaxN, nn);
                }
        }
    }
    // The straightened layers skip segments far from the origin.
    const TParamGraf pg = s.ViewPorta().PG_Disegno();
    const double larghVista = pg.MaxX - pg.MinX;
    const double cosT = t ? std::cos(t->Direzione) : 1.0;
    const double sinT = t ? std::sin(t->Direzione) : 0.0;
    const auto inDisegno = [&](double e, double nn, double& x, double& y) {
        if (t == nullptr) {
            x = e;
            y = nn;
            return;
        }
        const double dx = e - t->OrigE;
        const double dy = nn - t->OrigN;
        y = dx * cosT + dy * sinT;
        x = dx * sinT - dy * cosT;
    };
    // The crosswise direction of a heading in the drawn coordinates.
    const double rotazione = t ? kMezzoPi - t->Direzione : 0.0;

    const bool modoContorno = w.Modalita == 3 || w.Modalita == 4;
    const bool olivaPossibile = var != Variante::Raddrizzate && modoContorno;
    const bool speciali = var != Variante::Contorno && (imp.FacciaPandrel || imp.FacciaMalattie);
    const int alfaLinea = var == Variante::Raddrizzate ? 200 : imp.TraspPass;
    const double spessLinea = var == Variante::Raddrizzate ? imp.SpessLinePassMezz : imp.SpessLinePassCorr;
    const bool numeri = var == Variante::Contorno && w.Modalita == 4 && static_cast<bool>(imp.NumeroFila);

    Canvas& vg = s.VG();
    Stile stileBatch;
    double giroBatch = 0.0;
    xyFacce_.clear();
    nFacce_.clear();
    xyLinea_.clear();

    // The first edges (corners 1 and 2, in pixels) of the faces of the last
    // pair in the running shape, and of this pair: a face that shrank to
    // one of them adds nothing to the shape.
    using Lato = std::array<double, 4>;
    std::vector<Lato>& latiPrima = latiPrima_;
    std::vector<Lato>& latiOra = latiOra_;
    latiPrima.clear();
    latiOra.clear();
    // The runs of thin faces of the running shape, one per strip: the
    // corners along the strip's two sides, newest first; closed, the two
    // sides and the two ends are the run's outline.
    std::size_t nRun = 0;
    bool runAperto = false;
    std::uint32_t gruppoRun = 0;
    std::size_t ultimaCoppiaRun = 0;
    xyContorni_.clear();
    nContorni_.clear();
    const auto aggiungiSeNuovo = [](std::vector<double>& v, double x, double y) {
        const std::size_t m = v.size();
        if (m < 2 || v[m - 2] != x || v[m - 1] != y) {
            v.push_back(x);
            v.push_back(y);
        }
    };
    const auto chiudiRun = [&](std::size_t k) {
        RunStriscia& r = runs_[k];
        if (!r.sx.empty()) {
            const std::size_t prima = xyContorni_.size();
            xyContorni_.insert(xyContorni_.end(), r.sx.begin(), r.sx.end());
            for (std::size_t i = r.dx.size(); i >= 2; i -= 2) {
                xyContorni_.push_back(r.dx[i - 2]);
                xyContorni_.push_back(r.dx[i - 1]);
            }
            nContorni_.push_back(static_cast<std::uint32_t>((xyContorni_.size() - prima) / 2));
        }
        r.sx.clear();
        r.dx.clear();
    };
    const auto chiudiRuns = [&]() {
        for (std::size_t k = 0; k < nRun; ++k)
            chiudiRun(k);
        runAperto = false;
    };
    // Out go the shape's faces and the outlines of the runs that ended. A
    // shape cut only because its pass turned leaves its runs open: they go
    // on in the next shape, so the cut draws no ends across the strips.
    // Out go the shape's faces, the outlines of the runs that ended, then
    // the centre line drawn so far, always in this order, so the line lies
    // on its faces wherever the walk breaks off (a tile's edge, a pair out
    // of sight). A shape cut only because its pass turned leaves its runs
    // open: they go on in the next shape, and the cut draws no ends across
    // the strips.
    const auto svuotaFacce = [&](bool chiudi = true) {
        latiPrima.clear();
        latiOra.clear();
        if (chiudi)
            chiudiRuns();
        if ((!nFacce_.empty() || !nContorni_.empty()) && s.Attacca()) {
            vg.fillColor(stileBatch.riempi, stileBatch.alfa);
            if (stileBatch.sottile)
                vg.noLine();
            else
                vg.lineColor(stileBatch.bordo, 255);
            vg.lineWidth(imp.SpessLineAree);
            vg.polygons(xyFacce_, nFacce_);
            ++conteggi_.Forme;
            if (!nContorni_.empty() && s.Attacca()) {
                vg.noFill();
                vg.lineColor(stileBatch.bordo, 255);
                vg.lineWidth(imp.SpessLineAree);
                vg.polygons(xyContorni_, nContorni_);
            }
        }
        xyFacce_.clear();
        nFacce_.clear();
        xyContorni_.clear();
        nContorni_.clear();
        if (xyLinea_.size() >= 4 && s.Attacca()) {
            vg.noFill();
            vg.lineColor(imp.ColNeroBianco, alfaLinea);
            vg.lineWidth(spessLinea);
            vg.lineCap(LineCap::Square);
            vg.polyline(xyLinea_);
        }
        xyLinea_.clear();
    };
    // A break of the centre line: what there is of it goes out, over its
    // faces (without a line the shape goes on).
    const auto svuotaLinea = [&]() {
        if (!xyLinea_.empty())
            svuotaFacce(false);
    };
    // A special face sends out the shape held so far before it draws.
    const std::function<void()> svuotaPrimaSpeciale = [&svuotaFacce]() { svuotaFacce(); };
    const auto pixelX = [&v](double x) { return static_cast<double>(v.RXPixel(x)); };
    const auto pixelY = [&v](double y) { return static_cast<double>(v.RYPixel(y)); };

    // The walk, newest pair first, over pairs [da, fino).
    const auto primo = static_cast<std::ptrdiff_t>(da);
    std::ptrdiff_t e = static_cast<std::ptrdiff_t>(std::min(fino, n - 1)) - 1;

    while (e >= primo) {
        const std::size_t ue = static_cast<std::size_t>(e);
        // A block out of sight goes whole.
        if (ue < coppieNeiBlocchi_) {
            const Blocco& b = blocchi_[ue / kCoppieBlocco];
            if (b.maxE < vMinE || b.minE > vMaxE || b.maxN < vMinN || b.minN > vMaxN) {
                const std::ptrdiff_t inizioBlocco =
                    static_cast<std::ptrdiff_t>((ue / kCoppieBlocco) * kCoppieBlocco);
                e = inizioBlocco - 1;
                ++conteggi_.BlocchiScartati;
                svuotaLinea();
                continue;
            }
        }
        // A walk that finds the cache shorter than when it began stops
        // rather than read past its end.
        if (ue + 1 >= punti_.size())
            break;
        const PuntoCache& a = punti_[ue];
        const PuntoCache& b = punti_[ue + 1];
        --e;
        ++conteggi_.Coppie;
        if (a.Fila != b.Fila) {
            svuotaLinea();
            continue;
        }
        double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
        inDisegno(a.E, a.N, x1, y1);
        inDisegno(b.E, b.N, x2, y2);
        if (t != nullptr && !tessera) {
            const double d1 = std::hypot(x1, y1);
            const double d2 = std::hypot(x2, y2);
            const double dm = std::hypot((x1 + x2) / 2.0, (y1 + y2) / 2.0);
            if (dm > std::min(d1, d2) && d1 > larghVista && d2 > larghVista) {
                svuotaLinea();
                continue;
            }
        }

        // Colour of the pair.
        Stile st;
        st.fila = a.Fila;
        const bool oliva = olivaPossibile && a.Fila == -1;
        st.riempi = oliva ? kOliva : imp.FinalHookColor;
        st.alfa = imp.TraspPass;
        if (imp.GradualColor) {
            if (!oliva)
                st.riempi = imp.RunningHookColor;
            st.alfa = AlfaVelocita(a.velocita, imp.MaxSpeed, imp.TraspPass);
        }
        if (imp.ColoriDaPunti)
            st.riempi = static_cast<std::uint32_t>(a.FinalColor) & 0xFFFFFF;
        st.bordo = st.riempi == kBiancoStrisceCopertura ? kBiancoStrisceCopertura : 0x000000;
        // The special faces draw borders of their own: theirs stay per face.
        st.sottile = !speciali && std::hypot(x2 - x1, y2 - y1) < kFacciaSottile * v.Rapporto;

        // A new shape when the style changes, or before the faces of one
        // shape could turn far enough to lie on each other.
        double svolta = std::remainder(b.ang - a.ang, 2.0 * std::numbers::pi);
        if (!std::isfinite(svolta))
            svolta = 0.0;
        if (!(st == stileBatch) || giroBatch + std::fabs(svolta) > kMezzoPi) {
            svuotaFacce(!(st == stileBatch));
            stileBatch = st;
            giroBatch = 0.0;
        }
        giroBatch += std::fabs(svolta);
        latiPrima.swap(latiOra);
        latiOra.clear();

        const Gruppo& g = gruppi_[a.gruppo];
        if (st.sottile) {
            // The pair goes on the runs of the pair after it when it has the
            // same strips; otherwise new runs start.
            if (!runAperto || gruppoRun != a.gruppo || ultimaCoppiaRun != ue + 1) {
                chiudiRuns();
                nRun = g.numero;
                if (runs_.size() < nRun)
                    runs_.resize(nRun);
                runAperto = true;
                gruppoRun = a.gruppo;
            }
            ultimaCoppiaRun = ue;
        }
        for (std::uint32_t k = 0; k < g.numero; ++k) {
            const auto [iniz, fine] = strisce_[g.inizio + k];
            double c[8];
            inDisegno(a.E + fine * a.cx, a.N + fine * a.cy, c[0], c[1]);
            inDisegno(a.E + iniz * a.cx, a.N + iniz * a.cy, c[2], c[3]);
            inDisegno(b.E + iniz * b.cx, b.N + iniz * b.cy, c[4], c[5]);
            inDisegno(b.E + fine * b.cx, b.N + fine * b.cy, c[6], c[7]);
            if (speciali) {
                FacciaStriscia f;
                f.X1 = x1;
                f.Y1 = y1;
                f.X2 = x2;
                f.Y2 = y2;
                f.Dir1 = a.ang - kMezzoPi + rotazione;
                f.Dir2 = b.ang - kMezzoPi + rotazione;
                f.Iniz = iniz;
                f.Fine = fine;
                std::copy(std::begin(c), std::end(c), std::begin(f.Angoli));
                f.Punto = ue;
                f.Svuota = &svuotaPrimaSpeciale;
                if (imp.FacciaPandrel && imp.FacciaPandrel(f))
                    continue;
                if (imp.FacciaMalattie && imp.FacciaMalattie(f))
                    continue;
            }
            bool finiti = true;
            for (double q : c)
                finiti = finiti && std::isfinite(q);
            if (!finiti) {
                if (st.sottile)
                    chiudiRun(k);
                continue;
            }
            const double px[4] = {pixelX(c[0]), pixelX(c[2]), pixelX(c[4]), pixelX(c[6])};
            const double py[4] = {pixelY(c[1]), pixelY(c[3]), pixelY(c[5]), pixelY(c[7])};
            const auto tutti = [](const double (&q)[4], auto pred) {
                return pred(q[0]) && pred(q[1]) && pred(q[2]) && pred(q[3]);
            };
            if (tutti(px, [](double q) { return q < 0.0; }) || tutti(px, [&](double q) { return q > larghPic; }) ||
                tutti(py, [](double q) { return q < 0.0; }) || tutti(py, [&](double q) { return q > altPic; })) {
                if (st.sottile)
                    chiudiRun(k);
                continue;
            }
            if (st.sottile) {
                RunStriscia& r = runs_[k];
                if (r.sx.empty()) {
                    r.sx = {px[3], py[3]};
                    r.dx = {px[2], py[2]};
                }
                aggiungiSeNuovo(r.sx, px[0], py[0]);
                aggiungiSeNuovo(r.dx, px[1], py[1]);
            }
            // At a small scale consecutive points fall on the same pixel and
            // the face shrinks to its first edge. When that edge is already
            // the first edge of a face of the previous pair in this shape,
            // the face adds nothing to the shape's fill or border: leave it.
            const Lato lato{px[0], py[0], px[1], py[1]};
            if (px[0] == px[3] && py[0] == py[3] && px[1] == px[2] && py[1] == py[2] &&
                std::find(latiPrima.begin(), latiPrima.end(), lato) != latiPrima.end()) {
                latiOra.push_back(lato);
                continue;
            }
            latiOra.push_back(lato);
            for (int i = 0; i < 4; ++i) {
                xyFacce_.push_back(px[i]);
                xyFacce_.push_back(py[i]);
            }
            nFacce_.push_back(4);
            ++conteggi_.Facce;
        }

        // The centre line, joined to the previous pair's when they meet.
        const double lx1 = pixelX(x1) + 0.5;
        const double ly1 = pixelY(y1) + 0.5;
        const double lx2 = pixelX(x2) + 0.5;
        const double ly2 = pixelY(y2) + 0.5;
        const bool visibile = !(std::max(lx1, lx2) < -kMarginePixel - spessLinea ||
                                std::min(lx1, lx2) > larghPic + kMarginePixel + spessLinea ||
                                std::max(ly1, ly2) < -kMarginePixel - spessLinea ||
                                std::min(ly1, ly2) > altPic + kMarginePixel + spessLinea);
        const bool sicuro = std::fabs(lx1) < kPixelSicuro && std::fabs(ly1) < kPixelSicuro &&
                            std::fabs(lx2) < kPixelSicuro && std::fabs(ly2) < kPixelSicuro;
        if (!visibile) {
            svuotaLinea();
        } else if (!sicuro) {
            svuotaLinea();
            svuotaFacce();
            s.TracciaLineaFast1(x1, y1, x2, y2, spessLinea, imp.ColNeroBianco,
                                static_cast<std::uint8_t>(std::clamp(alfaLinea, 0, 255)));
        } else {
            const std::size_t m = xyLinea_.size();
            if (m >= 2 && (xyLinea_[m - 2] != lx2 || xyLinea_[m - 1] != ly2))
                svuotaLinea();
            if (xyLinea_.empty()) {
                xyLinea_.push_back(lx2);
                xyLinea_.push_back(ly2);
            }
            // A point on the same pixel as the last adds nothing to the line.
            if (xyLinea_[xyLinea_.size() - 2] != lx1 || xyLinea_.back() != ly1) {
                xyLinea_.push_back(lx1);
                xyLinea_.push_back(ly1);
            }
        }
        if (numeri) {
            svuotaFacce();
            svuotaLinea();
            imp.NumeroFila(x1, y1, x2, y2, a.Fila);
        }
        // A pass ends where the next pair belongs to another: its shape and
        // line go out before the next pass's faces.
        if (e >= primo && static_cast<std::size_t>(e) < punti_.size() &&
            punti_[static_cast<std::size_t>(e)].Fila != a.Fila) {
            svuotaFacce();
            svuotaLinea();
        }
    }
    svuotaFacce();
    svuotaLinea();
}

namespace {

// What the picture of the layer depends on besides the track itself.
std::uint64_t improntaImpostazioni(const ImpostazioniCopertura& imp, int modalita, int variante)
{
    std::uint64_t h = 1469598103934665603ull;
    const auto mescola = [&h](std::uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    };
    const auto reale = [&mescola](double d) {
        std::uint64_t b = 0;
        std::memcpy(&b, &d, sizeof b);
        mescola(b);
    };
    mescola(imp.FinalHookColor);
    mescola(imp.RunningHookColor);
    mescola(imp.GradualColor ? 1 : 0);
    mescola(static_cast<std::uint64_t>(imp.MaxSpeed));
    mescola(static_cast<std::uint64_t>(imp.TraspPass));
    reale(imp.SpessLineAree);
    reale(imp.SpessLinePassCorr);
    reale(imp.SpessLinePassMezz);
    mescola(imp.ColNeroBianco);
    mescola(imp.ColoriDaPunti ? 1 : 0);
    mescola(static_cast<std::uint64_t>(modalita));
    mescola(static_cast<std::uint64_t>(variante));
    return h;
}

} // namespace

bool StrisceCopertura::Completo() const
{
    return letto_ && (tessere_ == nullptr || tessere_->Completo());
}

void StrisceCopertura::UsaTessere(bool si)
{
    if (!si)
        tessere_.reset();
    else if (!tessere_)
        tessere_ = std::make_unique<TessereMappa>();
}

void StrisceCopertura::disegnaLivello(DrawSurface& s, const TWork& w, const TelaioRaddrizzato* t, Variante var,
                                      const ImpostazioniCopertura& imp)
{
    // The special faces follow their devices frame by frame, and the contour
    // variant numbers its passes at the view's edges: both are drawn straight.
    const bool speciali = var != Variante::Contorno && (imp.FacciaPandrel || imp.FacciaMalattie);
    if (!tessere_ || speciali || var == Variante::Contorno) {
        aggiorna(w);
        disegna(s, w, t, var, imp, 0, coppieDaDisegnare(w), false);
        return;
    }
    // A long track not yet read leaves the layer out of the frame until it
    // is: the frames go on meanwhile.
    letto_ = aggiorna(w, std::chrono::steady_clock::now() + kFettaLettura);
    if (!letto_)
        return;
    const std::size_t fine = coppieDaDisegnare(w);
    // A view that turns from one frame to the next (along the heading) would
    // make its tiles again in every frame: such a frame is drawn straight,
    // and the tiles serve again once the turn holds for a frame.
    if (t != nullptr) {
        const bool girata = t->Direzione != direzionePrec_;
        direzionePrec_ = t->Direzione;
        if (girata) {
            disegna(s, w, t, var, imp, 0, fine, false);
            return;
        }
    }
    const double R = s.Vista().Rapporto;
    ChiaveTessere k;
    k.Rapporto = R;
    k.Direzione = t != nullptr ? t->Direzione : 0.0;
    std::uint64_t impronta = improntaImpostazioni(imp, w.Modalita, static_cast<int>(var));
    // Points rewritten go out of the tiles they touched (below); a cache
    // that started over makes every tile again.
    impronta ^= conteggi_.Ricostruzioni * 0x100000001b3ull;
    impronta ^= reinterpret_cast<std::uintptr_t>(lista_) + (larghezzeVuote_ ? 1u : 0u);
    k.Impronta = impronta;
    // The tiles are drawn in the straightened frame with its origin at the
    // plane's origin: the frame's coordinates plus the turned work point.
    double ox = 0.0;
    double oy = 0.0;
    TelaioRaddrizzato griglia;
    if (t != nullptr) {
        griglia = TelaioRaddrizzato{0.0, 0.0, t->Direzione};
        griglia.Trasforma(t->OrigE, t->OrigN, ox, oy);
    }
    const TelaioRaddrizzato* tg = t != nullptr ? &griglia : nullptr;
    const auto disegnatore = [&](DrawSurface& ts, std::size_t da, std::size_t a) {
        disegna(ts, w, tg, var, imp, da, a, true);
    };
    const auto riquadro = [&](std::size_t da, std::size_t a) { return riquadroCoppie(tg, da, a); };
    // The pairs of the pass being driven stay out of the tiles and are drawn
    // over them in every frame, as one shape with the rest of their pass; a
    // pass goes into the tiles whole once the next one begins (a very long
    // one in pieces of half a tail).
    std::size_t impegnate = std::min(impegnate_, fine);
    const std::size_t limite = fine > kCoda ? fine - kCoda : 0;
    std::size_t inizio = fine;
    while (inizio > limite && punti_[inizio - 1].Fila == punti_[fine - 1].Fila)
        --inizio;
    if (inizio > limite || limite == 0)
        impegnate = std::max(impegnate, inizio);
    else if (fine - impegnate > kCoda)
        impegnate = fine - kCoda / 2;
    impegnate_ = impegnate;
    if (scartoDa_ != TListaPunti::kNessuno) {
        tessere_->Cambiati(k, scartoDa_, inGriglia(tg, scartoPiano_));
        scartoDa_ = TListaPunti::kNessuno;
    }
    if (!tessere_->Disegna(s, s.Pannelli().Pnl_Disegno.Area, k, ox, oy, impegnate, disegnatore, riquadro)) {
        disegna(s, w, t, var, imp, 0, fine, false);
        return;
    }
    disegna(s, w, t, var, imp, impegnate, fine, false);
}

RiquadroMetri StrisceCopertura::riquadroCoppie(const TelaioRaddrizzato* t, std::size_t da, std::size_t a) const
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    double minE = inf, minN = inf, maxE = -inf, maxN = -inf;
    const std::size_t fino = std::min(a + 1, punti_.size());
    for (std::size_t i = da; i < fino; ++i) {
        const PuntoCache& p = punti_[i];
        // A point reaches as far as the strips of its own pair and of the
        // pair before.
        double r = gruppi_[p.gruppo].maxAbs;
        if (i > 0)
            r = std::max(r, gruppi_[punti_[i - 1].gruppo].maxAbs);
        if (!std::isfinite(p.E) || !std::isfinite(p.N))
            continue;
        minE = std::min(minE, p.E - r);
        minN = std::min(minN, p.N - r);
        maxE = std::max(maxE, p.E + r);
        maxN = std::max(maxN, p.N + r);
    }
    if (!(minE <= maxE))
        return {0.0, 0.0, -1.0, -1.0};  // nothing drawn: touches no tile
    return inGriglia(t, {minE, minN, maxE, maxN});
}

RiquadroMetri StrisceCopertura::inGriglia(const TelaioRaddrizzato* t, const RiquadroMetri& piano)
{
    if (t == nullptr || piano.MaxX < piano.MinX)
        return piano;
    constexpr double inf = std::numeric_limits<double>::infinity();
    RiquadroMetri r{inf, inf, -inf, -inf};
    for (const double e : {piano.MinX, piano.MaxX})
        for (const double n : {piano.MinY, piano.MaxY}) {
            double x = 0.0;
            double y = 0.0;
            t->Trasforma(e, n, x, y);
            r.MinX = std::min(r.MinX, x);
            r.MinY = std::min(r.MinY, y);
            r.MaxX = std::max(r.MaxX, x);
            r.MaxY = std::max(r.MaxY, y);
        }
    return r;
}

void StrisceCopertura::DisegnaFileDettNord(DrawSurface& s, const TWork& w, const ImpostazioniCopertura& imp)
{
    disegnaLivello(s, w, nullptr, Variante::Nord, imp);
}

void StrisceCopertura::DisegnaFileDettRaddrizzate(DrawSurface& s, const TWork* w, const TelaioRaddrizzato& t,
                                                  const ImpostazioniCopertura& imp)
{
    if (w == nullptr || w->LPunti.size() < 2)
        return;
    disegnaLivello(s, *w, &t, Variante::Raddrizzate, imp);
}

void StrisceCopertura::VKModFreeContDisegnaFileDettRaddrizzate(DrawSurface& s, const TWork* w,
                                                               const TelaioRaddrizzato& t,
                                                               const ImpostazioniCopertura& imp)
{
    if (w == nullptr || w->LPunti.size() < 2)
        return;
    disegnaLivello(s, *w, &t, Variante::Contorno, imp);
}

void StrisceCopertura::VKModPTABDisegnaFileDettNord(DrawSurface& s, const TWork& w, const ImpostazioniCopertura& imp)
{
    DisegnaFileDettNord(s, w, imp);
}

void StrisceCopertura::VKModCurvABDisegnaFileDettNord(DrawSurface& s, const TWork& w,
                                                      const ImpostazioniCopertura& imp)
{
    DisegnaFileDettNord(s, w, imp);
}

void StrisceCopertura::VKModFreeContDisegnaFileDettNord(DrawSurface& s, const TWork& w,
                                                        const ImpostazioniCopertura& imp)
{
    DisegnaFileDettNord(s, w, imp);
}

void StrisceCopertura::VKModDrittoContDisegnaFileDettNord(DrawSurface& s, const TWork& w,
                                                          const ImpostazioniCopertura& imp)
{
    DisegnaFileDettNord(s, w, imp);
    if (imp.ExtendedMode && imp.BordiContorno)
        imp.BordiContorno();
}

void StrisceCopertura::VKModPiantaPaliDisegnaFileDettNord(DrawSurface& s, const TWork& w,
                                                          const ImpostazioniCopertura& imp)
{
    if (imp.PiantaPaliPassate)
        DisegnaFileDettNord(s, w, imp);
}

void StrisceCopertura::VKModAutocadDisegnaFileDettNord(DrawSurface& s, const TWork& w,
                                                       const ImpostazioniCopertura& imp)
{
    DisegnaFileDettNord(s, w, imp);
}

void StrisceCopertura::VKModPTABDisegnaFileDettRaddrizzate(DrawSurface& s, const TWork* w,
                                                           const TelaioRaddrizzato& t,
                                                           const ImpostazioniCopertura& imp)
{
    DisegnaFileDettRaddrizzate(s, w, t, imp);
}

void StrisceCopertura::VKModCurvABDisegnaFileDettRaddrizzate(DrawSurface& s, const TWork* w,
                                                             const TelaioRaddrizzato& t,
                                                             const ImpostazioniCopertura& imp)
{
    DisegnaFileDettRaddrizzate(s, w, t, imp);
}

void StrisceCopertura::VKModPiantaPaliDisegnaFileDettRaddrizzate(DrawSurface& s, const TWork* w,
                                                                 const TelaioRaddrizzato& t,
                                                                 const ImpostazioniCopertura& imp)
{
    if (imp.PiantaPaliPassate)
        DisegnaFileDettRaddrizzate(s, w, t, imp);
}

void StrisceCopertura::VKModAutocadDisegnaFileDettRaddrizzate(DrawSurface& s, const TWork* w,
                                                              const TelaioRaddrizzato& t,
                                                              const ImpostazioniCopertura& imp)
{
    DisegnaFileDettRaddrizzate(s, w, t, imp);
}

} // namespace velkor

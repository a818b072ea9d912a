#include "guidance/passate_lavorate.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/stringhe.h"

namespace velkor {

namespace {

// A quadrilateral whose bounding box spans more cells than this on a side
// (a jump of the position, a strip of hundreds of metres) is kept out of the
// grid and tested on every query.
constexpr std::int64_t kCelleMassimePerLato = 64;
// Cell numbers beyond this are no real field.
constexpr double kCellaMassima = 1e9;

using Strisce = std::vector<std::pair<double, double>>;

// The "start;end" strips of a treated-strip text, as ToolLarg1Dente reads
// them; none for an empty text.
Strisce parseStrips(std::string_view testo)
{
    Strisce out;
    if (testo.empty())
        return out;
    for (std::string_view pair : SplitFields(testo, "#")) {
        const std::vector<std::string_view> f = SplitFields(pair, ";");
        out.emplace_back(FVal(f[0]), f.size() > 1 ? FVal(f[1]) : 0.0);
    }
    return out;
}

struct Corners {
    double x[4];
    double y[4];
};

// The quadrilateral strip (s, e) sweeps from point a to point b; r(j) is the
// unit vector to the right of the heading (gon) of point j. Index and scan
// build it with this one function, so both hold the same numbers.
Corners sweep(double ea, double na, double dira, double eb, double nb, double dirb, double s, double e)
{
    const double ka = dira * std::numbers::pi / 200.0;
    const double kb = dirb * std::numbers::pi / 200.0;
    const double rax = std::cos(ka);
    const double ray = -std::sin(ka);
    const double rbx = std::cos(kb);
    const double rby = -std::sin(kb);
    return {{ea + e * rax, ea + s * rax, eb + s * rbx, eb + e * rbx},
            {na + e * ray, na + s * ray, nb + s * rby, nb + e * rby}};
}

// Half-open crossing parity, relative to the point. Each edge is taken from
// its lower end, so the edge two neighbouring quadrilaterals share gives
// both the same crossing and a point on it belongs to exactly one of them.
bool insideQuad(const double* qx, const double* qy, double x, double y)
{
    bool in = false;
    for (int i = 0; i < 4; ++i) {
        int lo = i;
        int hi = (i + 1) & 3;
        if (qy[lo] > qy[hi])
            std::swap(lo, hi);
        const double ylo = qy[lo] - y;
        const double yhi = qy[hi] - y;
        if (ylo > 0.0 || !(yhi > 0.0))
            continue;
        const double xlo = qx[lo] - x;
        const double xhi = qx[hi] - x;
        if (xlo + (0.0 - ylo) * (xhi - xlo) / (yhi - ylo) > 0.0)
            in = !in;
    }
    return in;
}

// A quadrilateral with a corner that is not a number (a heading or a
// position that is not one) covers nothing.
bool finite(const Corners& c)
{
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(c.x[i]) || !std::isfinite(c.y[i]))
            return false;
    return true;
}

// The last segment that counts: the newest one is left out unless reversing.
std::int64_t lastSegment(std::int64_t punti, double Velocita)
{
    return Velocita >= 0.0 ? punti - 3 : punti - 2;
}

} // namespace

bool VKSezioneDentroPassataScansione(const TWork* Work, double Est, double Nord, double Velocita)
{
    if (Work == nullptr || Work->Agganciato <= 0)
        return false;
    const TListaPunti& lp = Work->LPunti;
    const std::int64_t kMax = lastSegment(static_cast<std::int64_t>(lp.size()), Velocita);
    for (std::int64_t k = 0; k <= kMax; ++k) {
        const TPunti& a = lp[static_cast<std::size_t>(k)];
        const TPunti& b = lp[static_cast<std::size_t>(k) + 1];
        if (a.Fila != b.Fila || a.Fase == 0)
            continue;
        for (const auto& [s, e] : parseStrips(a.LargAttStr.view())) {
            const Corners q = sweep(a.Est, a.Nord, a.Dir, b.Est, b.Nord, b.Dir, s, e);
            if (finite(q) && insideQuad(q.x, q.y, Est, Nord))
                return true;
        }
    }
    return false;
}

IndicePassate::IndicePassate(double latoCella) : lato_(latoCella > 0.01 ? latoCella : 10.0) {}

IndicePassate::Fonte IndicePassate::fonteDi(const TPunti& p)
{
    return Fonte{p.Est, p.Nord, p.Dir, p.Fila, p.Fase != 0, &p.LargAttStr.str()};
}

const Strisce& IndicePassate::strisce(const std::string* testo)
{
    auto it = cacheStrisce_.find(testo);
    if (it == cacheStrisce_.end())
        it = cacheStrisce_.emplace(testo, parseStrips(*testo)).first;
    return it->second;
}

std::int64_t IndicePassate::cella(double v, double origine) const
{
    const double c = std::floor((v - origine) / lato_);
    if (!(std::fabs(c) < kCellaMassima))
        return static_cast<std::int64_t>(kCellaMassima) + 1; // no cell of the grid
    return static_cast<std::int64_t>(c);
}

std::uint64_t IndicePassate::chiave(std::int64_t ix, std::int64_t iy)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ix)) << 32) |
           static_cast<std::uint32_t>(iy);
}

void IndicePassate::registra(std::uint32_t id)
{
    const Quad& q = quads_[id];
    const auto [xmin, xmax] = std::minmax({q.x[0], q.x[1], q.x[2], q.x[3]});
    const auto [ymin, ymax] = std::minmax({q.y[0], q.y[1], q.y[2], q.y[3]});
    const std::int64_t ix0 = cella(xmin, x0_);
    const std::int64_t ix1 = cella(xmax, x0_);
    const std::int64_t iy0 = cella(ymin, y0_);
    const std::int64_t iy1 = cella(ymax, y0_);
    const std::int64_t fuori = static_cast<std::int64_t>(kCellaMassima);
    if (ix0 > fuori || ix1 > fuori || iy0 > fuori || iy1 > fuori || ix1 - ix0 >= kCelleMassimePerLato ||
        iy1 - iy0 >= kCelleMassimePerLato) {
        grandi_.push_back(id);
        return;
    }
    for (std::int64_t ix = ix0; ix <= ix1; ++ix)
        for (std::int64_t iy = iy0; iy <= iy1; ++iy)
            celle_[chiave(ix, iy)].push_back(id);
}

void IndicePassate::aggiungiSegmento(std::size_t k)
{
    primoQuadDelSegmento_.push_back(static_cast<std::uint32_t>(quads_.size()));
    const Fonte& a = fonti_[k];
    const Fonte& b = fonti_[k + 1];
    if (a.Fila != b.Fila || !a.FaseAttiva)
        return;
    for (const auto& [s, e] : strisce(a.Strisce)) {
        const Corners c = sweep(a.Est, a.Nord, a.Dir, b.Est, b.Nord, b.Dir, s, e);
        if (!finite(c))
            continue;
        Quad q;
        std::copy(std::begin(c.x), std::end(c.x), q.x);
        std::copy(std::begin(c.y), std::end(c.y), q.y);
        q.seg = static_cast<std::uint32_t>(k);
        quads_.push_back(q);
        registra(static_cast<std::uint32_t>(quads_.size() - 1));
    }
}

void IndicePassate::troncaA(std::size_t punti)
{
    if (punti == 0) {
        fonti_.clear();
        quads_.clear();
        primoQuadDelSegmento_.clear();
        celle_.clear();
        grandi_.clear();
        return;
    }
    if (punti >= fonti_.size())
        return;
    const std::size_t segmenti = punti - 1; // segments 0 … punti−2 stay
    const std::uint32_t primoTolto = segmenti < primoQuadDelSegmento_.size()
                                         ? primoQuadDelSegmento_[segmenti]
                                         : static_cast<std::uint32_t>(quads_.size());
    // Every cell lists its quadrilaterals in the order they came, so the ones
    // going are at the ends of the lists.
    for (auto it = celle_.begin(); it != celle_.end();) {
        std::vector<std::uint32_t>& v = it->second;
        while (!v.empty() && v.back() >= primoTolto)
            v.pop_back();
        it = v.empty() ? celle_.erase(it) : std::next(it);
    }
    while (!grandi_.empty() && grandi_.back() >= primoTolto)
        grandi_.pop_back();
    quads_.resize(primoTolto);
    primoQuadDelSegmento_.resize(segmenti);
    fonti_.resize(punti);
}

void IndicePassate::Aggiorna(const TWork& Work)
{
    const TListaPunti& lp = Work.LPunti;
    const std::size_t n = lp.size();
    if (lp.Generazione() != generazione_) {
        // Points already indexed may have changed: keep what still matches,
        // looked at from the list's first changed point (the ones before it
        // are as they were).
        const auto cambio = lp.CambiatoDa(generazione_);
        const std::size_t limite = std::min(n, fonti_.size());
        std::size_t uguali = std::min(cambio.Primo, limite);
        while (uguali < limite && fonti_[uguali] == fonteDi(lp[uguali]))
            ++uguali;
        troncaA(uguali);
        generazione_ = cambio.Generazione;
    } else if (n < fonti_.size()) {
        troncaA(n);
    }
    if (fonti_.empty() && n > 0) {
        x0_ = lp[0].Est;
        y0_ = lp[0].Nord;
        if (!std::isfinite(x0_) || !std::isfinite(y0_))
            x0_ = y0_ = 0.0;
    }
    for (std::size_t i = fonti_.size(); i < n; ++i) {
        fonti_.push_back(fonteDi(lp[i]));
        if (i >= 1)
            aggiungiSegmento(i - 1);
    }
}

bool IndicePassate::dentro(double Est, double Nord, std::int64_t segMassimo) const
{
    auto prova = [&](std::uint32_t id) {
        const Quad& q = quads_[id];
        return static_cast<std::int64_t>(q.seg) <= segMassimo && insideQuad(q.x, q.y, Est, Nord);
    };
    const std::int64_t ix = cella(Est, x0_);
    const std::int64_t iy = cella(Nord, y0_);
    const std::int64_t fuori = static_cast<std::int64_t>(kCellaMassima);
    if (ix <= fuori && iy <= fuori) {
        const auto it = celle_.find(chiave(ix, iy));
        if (it != celle_.end())
            for (std::uint32_t id : it->second) {
                if (static_cast<std::int64_t>(quads_[id].seg) > segMassimo)
                    break; // ids, and so segments, only grow along the list
                if (prova(id))
                    return true;
            }
    }
    return std::any_of(grandi_.begin(), grandi_.end(), prova);
}

bool VKSezioneDentroPassata(IndicePassate& indice, const TWork* Work, double Est, double Nord, double Velocita)
{
    if (Work == nullptr || Work->Agganciato <= 0)
        return false;
    indice.Aggiorna(*Work);
    const std::int64_t kMax = lastSegment(static_cast<std::int64_t>(indice.fonti_.size()), Velocita);
    if (kMax < 0)
        return false;
    return indice.dentro(Est, Nord, kMax);
}

} // namespace velkor

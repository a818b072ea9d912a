#include "guidance/funzioni_guida.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include "core/funzioni_math.h"
#include "core/stringhe.h"
#include "guidance/direzioni.h"
#include "guidance/poligoni.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

namespace velkor {

namespace {

constexpr double kDistanzaMassimaFila = 1000.0;
constexpr double kLunghezzaRaggio = 10000.0;

} // namespace

double VKAngoloFilaVicina(const TWork* Work, double EstLav, double NordLav, double dirCorrente)
{
    if (Work == nullptr)
        return dirCorrente;
    const TFile* nearest = nullptr;
    double best = kDistanzaMassimaFila;
    for (const TFile& f : Work->LFile) {
        const double d = DistPSegmento(EstLav, NordLav, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord);
        if (d < kDistanzaMassimaFila && (nearest == nullptr || d <= best)) {
            nearest = &f;
            best = d;
        }
    }
    if (nearest != nullptr)
        return TrovaAngolo(nearest->PT1.Est, nearest->PT1.Nord, nearest->PT2.Est, nearest->PT2.Nord);
    return TrovaAngolo(Work->ModPtA.Est, Work->ModPtA.Nord, Work->ModPtB.Est, Work->ModPtB.Nord);
}

double TrovaDirezioneMediaPt(const TWork& Work, std::int64_t i, double precPtDistMin)
{
    const TListaPunti& lp = Work.LPunti;
    const std::int64_t n = static_cast<std::int64_t>(lp.size());
    if (n == 0 || i < 0 || i >= n)
        return 0.0;
    const TPunti& P = lp[static_cast<std::size_t>(i)];

    auto neighbour = [&](std::int64_t step) -> const TPunti* {
        for (std::int64_t k = i + step; k >= 0 && k < n; k += step) {
            const TPunti& q = lp[static_cast<std::size_t>(k)];
            if (q.Fila != P.Fila)
                return nullptr;
            if (Distanza2D(q.Est, q.Nord, P.Est, P.Nord) >= precPtDistMin)
                return &q;
        }
        return nullptr;
    };
    const TPunti* back = neighbour(-1);
    const TPunti* ahead = neighbour(+1);

    const double own = (100.0 - P.Dir) * std::numbers::pi / 200.0;
    double aBack = back ? TrovaAngolo(back->Est, back->Nord, P.Est, P.Nord) : own;
    double aAhead = ahead ? TrovaAngolo(P.Est, P.Nord, ahead->Est, ahead->Nord) : own;
    if (back && !ahead)
        aAhead = aBack;
    if (ahead && !back)
        aBack = aAhead;

    const double media = std::fabs(aAhead - aBack) <= std::numbers::pi ? aBack + (aAhead - aBack) / 2.0
                                                          : (aBack + aAhead) / 2.0 + std::numbers::pi;
    return AngCheckRad(media);
}

bool VKSensoPercContornoOrario(const TWork& Work)
{
    const std::int64_t n = static_cast<std::int64_t>(Work.LPunti.size());
    if (n < 3)
        return false;
    return VKSensoPercContornoOrario2(Work, 0, n - 1);
}

bool VKSensoPercContornoOrario2(const TWork& Work, std::int64_t primo, std::int64_t ultimo)
{
    const std::int64_t n = static_cast<std::int64_t>(Work.LPunti.size());
    if ((n < 3 && ultimo < primo + 3) || primo < 0 || primo > n - 3 || ultimo > n - 1)
        return false;
    CPolig pol;
    for (std::int64_t k = primo; k <= ultimo; ++k) {
        const TPunti& p = Work.LPunti[static_cast<std::size_t>(k)];
        pol.AddVertex(p.Est, p.Nord, p.Quota);
    }
    return pol.ClockWise();
}

AreaPerimetro VKCalcolaAreaPerim(const std::vector<TPunti>& punti)
{
    AreaPerimetro r;
    if (punti.empty())
        return r;
    // Relative to the first point: projected coordinates are large. With the
    // closing term the sum does not depend on that choice.
    const double ox = punti.front().Est;
    const double oy = punti.front().Nord;
    const std::size_t n = punti.size();
    double doppia = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1 == n) ? 0 : i + 1;
        const double xi = punti[i].Est - ox;
        const double yi = punti[i].Nord - oy;
        const double xj = punti[j].Est - ox;
        const double yj = punti[j].Nord - oy;
        doppia += (yi + yj) * (xi - xj);
        r.Perimetro += Distanza2D(punti[i].Est, punti[i].Nord, punti[j].Est, punti[j].Nord);
    }
    r.Area = std::fabs(doppia / 2.0);
    return r;
}

bool VKModalitaDXFAttiva(const TWork* Work)
{
    return Work != nullptr && !Work->FileDXFImportato.empty();
}

int VKModInizioFine(const std::filesystem::path& file, bool puntiRichiesti)
{
    const std::optional<std::string> bytes = platform::readFileBytes(file);
    const std::string testo = bytes ? platform::decodeText(*bytes).utf8 : std::string();

    bool inStatus = false;
    bool inPoints = false;
    bool inInfo = false;
    int statusKeys = 0;
    int modo = 0;
    int fase = 0;
    int puntiTrovati = 0;
    bool demoLetto = false;
    bool demo = false;

    std::size_t start = 0;
    while (start <= testo.size()) {
        std::size_t end = testo.find('\n', start);
        if (end == std::string::npos)
            end = testo.size();
        const std::string riga = Upper(TRIMALL(std::string_view(testo).substr(start, end - start)));
        start = end + 1;

        if (riga == "[STATUS]")
            inStatus = true;
        else if (riga == "[POINTS]")
            inPoints = true;
        else if (riga == "[INFO]")
            inInfo = true;
        const std::size_t eq = riga.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string chiave = TRIMALL(std::string_view(riga).substr(0, eq));
        const std::string valore = TRIMALL(std::string_view(riga).substr(eq + 1));
        if (inStatus && statusKeys < 2 && (chiave == "WORKMOD" || chiave == "WSTEP")) {
            (chiave == "WORKMOD" ? modo : fase) = LVal(valore);
            ++statusKeys;
        }
        if (inPoints && chiave == "PT" && !valore.empty())
            ++puntiTrovati;
        if (inInfo && !demoLetto && chiave == "DEMO") {
            demoLetto = true;
            demo = LVal(valore) == 1;
        }
    }

    if (demo)
        return -1;
    if (puntiRichiesti && puntiTrovati < 2)
        return 0;
    return StatoDaModoFase(modo, fase);
}

int StatoDaModoFase(int modo, int fase)
{
    switch (modo) {
    case 3:
        return fase == -1 ? 0 : fase == 4 ? 2 : 1;
    case 4:
        return fase == -1 ? 0 : fase == 2 ? 2 : 1;
    default:
        return fase == 0 ? 0 : fase == 3 ? 2 : 1;
    }
}

void VKImpostaColorePassata(int schema, std::int32_t& coloreCorrente, std::int32_t& coloreFinito)
{
    struct Schema {
        std::int32_t corrente;
        std::int32_t finito;
    };
    static constexpr Schema kSchemi[] = {
        {0x00FF00, 0x008000}, {0xFFFFFF, 0xFFFFFF}, {0x00FFFF, 0x20A5DA}, {0x00A5FF, 0x1E69D2},
        {0x0045FF, 0x0000FF}, {0x13458B, 0x000080}, {0xD670DA, 0x800080}, {0xE16941, 0xFF0000},
    };
    if (schema < 0 || schema >= static_cast<int>(std::size(kSchemi)))
        return;
    coloreCorrente = kSchemi[schema].corrente;
    coloreFinito = kSchemi[schema].finito;
}

namespace {

// Moves `dest` to the nearest crossing of the contour along the 10 km ray
// from `from` in direction `from` → ... given by (ux, uy). Nothing when the
// ray meets no edge.
void extendToContour(TPunti& dest, double fx, double fy, double ux, double uy, const std::vector<TPunti>& contorno)
{
    const double ex = fx + kLunghezzaRaggio * ux;
    const double ey = fy + kLunghezzaRaggio * uy;
    const std::size_t n = contorno.size();
    double best = std::numeric_limits<double>::infinity();
    double bx = 0.0;
    double by = 0.0;
    for (std::size_t i = 0; n >= 2 && i < n; ++i) {
        const TPunti& a = contorno[i];
        const TPunti& b = contorno[(i + 1) % n];
        double xi = 0.0;
        double yi = 0.0;
        if (!IntersezSegmentiR(fx, fy, ex, ey, a.Est, a.Nord, b.Est, b.Nord, xi, yi))
            continue;
        const double d = Distanza2D(fx, fy, xi, yi);
        if (d < best) {
            best = d;
            bx = xi;
            by = yi;
        }
    }
    if (std::isfinite(best)) {
        dest.Est = bx;
        dest.Nord = by;
    }
}

// The pair of points that gives the direction of an end extension, counted
// from that end: (0, count−1) for 1, (0, 1) for 2, for 3 by the length of
// the list.
std::pair<std::int64_t, std::int64_t> extensionPair(int Prolunga, std::int64_t count)
{
    if (Prolunga == 1)
        return {0, count - 1};
    if (Prolunga == 3) {
        if (count <= 20)
            return {0, 1};
        if (count <= 40)
            return {1, 3};
        return {2, 5};
    }
    return {0, 1};
}

} // namespace

bool OttimizzaPassata(std::vector<TPunti>& Fil, int Prolunga, const ContestoOttimizza& ctx)
{
    if (Fil.size() < 4 || (ctx.ContornoAMano && Fil.size() < 12 && ctx.Modalita == 3))
        return false;
    auto count = [&] { return static_cast<std::int64_t>(Fil.size()); };
    auto at = [&](std::int64_t k) -> TPunti& { return Fil[static_cast<std::size_t>(k)]; };

    // 2. Window of the loop search.
    const std::int64_t N =
        ctx.PrecOttimizzaPass >= 0.0 ? std::clamp<std::int64_t>(count() / 10, 10, 50) : count() - 1;

    // 3. Loops: two segments that cross within the window.
    bool tagliato = false;
    for (std::int64_t i = 0; i <= count() - 4; ++i) {
        for (std::int64_t j = i + 2; j <= count() - 2 && j - i < N; ++j) {
            double xi = 0.0;
            double yi = 0.0;
            if (!IntersezSegmentiR(at(i).Est, at(i).Nord, at(i + 1).Est, at(i + 1).Nord, at(j).Est, at(j).Nord,
                                   at(j + 1).Est, at(j + 1).Nord, xi, yi))
                continue;
            at(i + 1).Est = xi;
            at(i + 1).Nord = yi;
            const std::int64_t tolti = j - (i + 2) + 1; // points i+2 … j
            Fil.erase(Fil.begin() + static_cast<std::ptrdiff_t>(i + 2), Fil.begin() + static_cast<std::ptrdiff_t>(j + 1));
            j -= tolti;
            tagliato = true;
        }
    }

    // 4. Thinning.
    const double raggio = std::fabs(ctx.PrecOttimizzaPass);
    const std::int64_t M = std::clamp<std::int64_t>(count() / 20, 5, 30);
    for (std::int64_t i = 1; i <= count() - 2; ++i) {
        std::int64_t j = i + 1;
        while (j <= count() - 2 && j - i < M) {
            if (Distanza2D(at(i).Est, at(i).Nord, at(j).Est, at(j).Nord) < raggio)
                Fil.erase(Fil.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
    }

    // 5. Only an open list is extended.
    if (Prolunga == 0 || ctx.Contorno == nullptr || Fil.size() < 2)
        return tagliato;
    if (Distanza2D(Fil.front().Est, Fil.front().Nord, Fil.back().Est, Fil.back().Nord) < raggio)
        return tagliato;
    const std::vector<TPunti>& contorno = *ctx.Contorno;
    const std::int64_t n = count();

    // 6. Start: the ray from P2 through P1 and on.
    {
        auto [p1, p2] = extensionPair(Prolunga, n);
        p1 = std::min(p1, n - 1);
        while (p2 < n && Distanza2D(at(p2).Est, at(p2).Nord, at(p1).Est, at(p1).Nord) < ctx.PrecPtDistMin)
            ++p2;
        if (p2 < n) {
            const double d = Distanza2D(at(p2).Est, at(p2).Nord, at(p1).Est, at(p1).Nord);
            if (d >= kGeometryTolerance)
                extendToContour(Fil.front(), at(p2).Est, at(p2).Nord, (at(p1).Est - at(p2).Est) / d,
                                (at(p1).Nord - at(p2).Nord) / d, contorno);
        }
    }
    // 7. End: the ray from P1 away from P2.
    {
        auto [o1, o2] = extensionPair(Prolunga, n);
        std::int64_t p1 = std::max<std::int64_t>(0, n - 1 - o1);
        std::int64_t p2 = n - 1 - o2;
        while (p2 >= 0 && Distanza2D(at(p2).Est, at(p2).Nord, at(p1).Est, at(p1).Nord) < ctx.PrecPtDistMin)
            --p2;
        if (p2 >= 0) {
            const double d = Distanza2D(at(p2).Est, at(p2).Nord, at(p1).Est, at(p1).Nord);
            if (d >= kGeometryTolerance)
                extendToContour(Fil.back(), at(p1).Est, at(p1).Nord, (at(p1).Est - at(p2).Est) / d,
                                (at(p1).Nord - at(p2).Nord) / d, contorno);
        }
    }
    return tagliato;
}

} // namespace velkor

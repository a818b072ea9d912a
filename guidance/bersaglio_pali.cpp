/*
 * Steers to the pile nearest the work point within a fixed radius and marks the piles reached. On
 * each fix Elabora refreshes a grid index under a shared hold, asks it for the nearest pile,
 * publishes that pile as the target and, when marking, works out the offset along the pass. The
 * shared hold ends before the exclusive one is asked for, which happens only if a mark or the done
 * count has to be written. Without a job, only a test point can be the target.
 */
#include "guidance/bersaglio_pali.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>

#include "core/funzioni_math.h"
#include "core/program_state.h"
#include "guidance/direzioni.h"
#include "guidance/funzioni_guida.h"

namespace velkor {

namespace {

// The cell of a coordinate, kept within 32 bits so far-off values share the
// border cells instead of overflowing.
std::int64_t cellaPali(double v)
{
    // Floor, not truncation, keeps the cells equally wide across zero: with a 20 m radius, 45
    // falls in cell 2 and -5 in cell -1. The value must be finite, which the callers check first.
    const double c = std::floor(v / kRaggioBersaglioPali);
    constexpr double lim = 2147483000.0;
    return static_cast<std::int64_t>(std::clamp(c, -lim, lim));
}

std::uint64_t chiavePali(std::int64_t ix, std::int64_t iy)
{
    // Without the step through 32 unsigned bits, a negative iy would fill the half that holds ix
    // with ones.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ix)) << 32) |
           static_cast<std::uint32_t>(iy);
}

// The i-th "_"-separated token (0-based), empty when missing.
std::string_view tokenPali(std::string_view s, int i)
{
    std::size_t a = 0;
    for (int k = 0; k < i; ++k) {
        const std::size_t p = s.find('_', a);
        if (p == std::string_view::npos)
            return {};
        a = p + 1;
    }
    const std::size_t e = s.find('_', a);
    return s.substr(a, e == std::string_view::npos ? std::string_view::npos : e - a);
}

} // namespace

OffsetPalo VKPiantaPaliDistanzaPuntoCerchio(const BersaglioPalo& b, double EstLav, double NordLav, double QuotaLav,
                                            double dirCorrente, double angoloFila)
{
    OffsetPalo o;
    if (!b.Valido)
        return o;
    double th = angoloFila;
    if (!IsSimilarDirectionR(dirCorrente, th))
        th += std::numbers::pi;
    const double dE = EstLav - b.X;
    const double dN = NordLav - b.Y;
    // Turns the difference into the frame of the pass as driven: X is positive right of the pile,
    // Y beyond it. Facing north, a work point 0.5 m east and 2 m south of the pile gives X = 0.5
    // and Y = -2.
    o.X = std::sin(th) * dE - std::cos(th) * dN;
    o.Y = std::cos(th) * dE + std::sin(th) * dN;
    o.Z = QuotaLav - b.Z;
    o.N = b.Numero;
    o.BX = std::fabs(o.X) <= kDimCerchioPali;
    o.BY = std::fabs(o.Y) <= kDimCerchioPali;
    return o;
}

OffsetPalo VKPiantaPaliDistanzaPuntoCerchio(const ProgramState& p, const TWork* w, const GnssSnapshot& g,
                                            bool posizioneAttrezzo)
{
    const TStatoGPS& s = g.StatoGPS;
    const double dir = VKTrovaDirCorrente(g, posizioneAttrezzo);
    return VKPiantaPaliDistanzaPuntoCerchio(p.Bersaglio_ABPPali.get(), s.EstLav, s.NordLav, s.QuotaLav, dir,
                                            VKAngoloFilaVicina(w, s.EstLav, s.NordLav, dir));
}

void VKModPiantaPaliAggiungiPalo(std::vector<EntPPali>& pali, std::int32_t Fila, std::int32_t Palo, bool Ordina,
                                 double Est, double Nord, double Quota, const TPunti& A)
{
    EntPPali p;
    // Numbers follow the order of adding, not the place in the list: a third pile that is nearest
    // to A gets number 3 at index 0.
    p.Numero = static_cast<std::int32_t>(pali.size()) + 1;
    p.Fila = Fila;
    p.Palo = Palo;
    p.Est = Est;
    p.Nord = Nord;
    p.Quota = Quota;
    p.Raggio = kDimCerchioPali;
    if (!Ordina) {
        pali.push_back(std::move(p));
        return;
    }
    // The search below needs a list already sorted by DistAP, which plain appending doesn't fill
    // in, so the two ways shouldn't be mixed in one list.
    p.DistAP = Distanza2D(A.Est, A.Nord, Est, Nord);
    // Before the first pile farther from A: after every equal one.
    const auto dove = std::upper_bound(pali.begin(), pali.end(), p.DistAP,
                                       [](double d, const EntPPali& q) { return d < q.DistAP; });
    pali.insert(dove, std::move(p));
}

// Counts the marks after the first token: "7" gives 0, "7_OK" gives 1 and "7_OK_OK" gives 2.
int MarchePalo(const std::string& Testo)
{
    if (tokenPali(Testo, 1) != "OK")
        return 0;
    return tokenPali(Testo, 2) == "OK" ? 2 : 1;
}

std::int32_t ContaPaliFatti(const std::vector<EntPPali>& pali)
{
    std::int32_t n = 0;
    for (const EntPPali& p : pali)
        if (MarchePalo(p.Testo) > 0)
            ++n;
    return n;
}

// Scans the whole list by the rules IndicePali::Vicino also keeps: a pile exactly at the radius is
// refused, and the lowest index wins a tie.
int PaloVicinoScansione(const std::vector<EntPPali>& pali, double E, double N)
{
    int best = -1;
    double dBest = kRaggioBersaglioPali;
    for (std::size_t i = 0; i < pali.size(); ++i) {
        const double d = Distanza2D(E, N, pali[i].Est, pali[i].Nord);
        if (d < dBest) {
            dBest = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Costs the same for any list length: of 100 piles it samples the positions of numbers 0, 50 and
// 99, besides the buffer address and the size.
IndicePali::Firma IndicePali::firmaDi(const std::vector<EntPPali>& pali)
{
    Firma f;
    f.dati = pali.data();
    f.n = pali.size();
    if (!pali.empty()) {
        const std::size_t idx[3] = {0, pali.size() / 2, pali.size() - 1};
        for (int k = 0; k < 3; ++k) {
            f.e[k] = pali[idx[k]].Est;
            f.nn[k] = pali[idx[k]].Nord;
        }
    }
    return f;
}

// Makes the next Aggiorna rebuild even if the new list happens to have the old signature.
void IndicePali::Svuota()
{
    celle_.clear();
    fatto_ = false;
    firma_ = {};
}

bool IndicePali::Aggiorna(const std::vector<EntPPali>& pali)
{
    const Firma f = firmaDi(pali);
    // NaN positions make the signature unequal to itself: compare bitwise.
    if (fatto_ && std::memcmp(&f, &firma_, sizeof f) == 0)
        return false;
    celle_.clear();
    for (std::size_t i = 0; i < pali.size(); ++i) {
        const EntPPali& p = pali[i];
        if (!std::isfinite(p.Est) || !std::isfinite(p.Nord))
            continue; // never nearer than 20 m to anything
        celle_[chiavePali(cellaPali(p.Est), cellaPali(p.Nord))].push_back(static_cast<std::int32_t>(i));
    }
    firma_ = f;
    fatto_ = true;
    ++costruzioni_;
    return true;
}

// Cells are as wide as the radius, so the nine around the point cover it: 45 lies in cell 2, and
// cells 1 to 3 span 20 to 80, more than the 25 to 65 needed.
int IndicePali::Vicino(const std::vector<EntPPali>& pali, double E, double N) const
{
    if (!std::isfinite(E) || !std::isfinite(N))
        return -1;
    const std::int64_t cx = cellaPali(E);
    const std::int64_t cy = cellaPali(N);
    int best = -1;
    double dBest = kRaggioBersaglioPali;
    for (std::int64_t ix = cx - 1; ix <= cx + 1; ++ix)
        for (std::int64_t iy = cy - 1; iy <= cy + 1; ++iy) {
            const auto it = celle_.find(chiavePali(ix, iy));
            if (it == celle_.end())
                continue;
            for (const std::int32_t i : it->second) {
                if (static_cast<std::size_t>(i) >= pali.size())
                    continue;
                const double d = Distanza2D(E, N, pali[static_cast<std::size_t>(i)].Est,
                                            pali[static_cast<std::size_t>(i)].Nord);
                // Cells are visited by place, not in list order, so a tie has to compare indices.
                // While best is -1, a pile exactly at the radius stays refused.
                if (d < dBest || (d == dBest && best >= 0 && i < best)) {
                    dBest = d;
                    best = i;
                }
            }
        }
    return best;
}

void PassoBersaglioPali::pubblica(const BersaglioPalo& b)
{
    if (programma_.Bersaglio_ABPPali.get() == b)
        return;
    programma_.Bersaglio_ABPPali.set(b);
    programma_.PointN_ABPPali.store(b.Numero);
    programma_.PointX_ABPPali.store(b.X);
    programma_.PointY_ABPPali.store(b.Y);
    programma_.PointZ_ABPPali.store(b.Z);
}

void PassoBersaglioPali::Elabora(const GnssSnapshot& g, bool Segnare, bool posizioneAttrezzo)
{
    const TStatoGPS& s = g.StatoGPS;
    const double E = s.EstLav, N = s.NordLav, Q = s.QuotaLav;
    int scelto = -1;
    EntPPali palo;
    std::string testo;
    bool scrivi = false;
    {
        auto l = lavoro_.Leggi();
        if (!l) {
            indice_.Svuota();
            fattiNoti_ = false;
            BersaglioPalo b = programma_.Bersaglio_ABPPali.get();
            // A target of the closed job is never steered to.
            if (b.Valido && !b.Prova)
                b = {};
            const PuntoProvaPali t = programma_.Prova_ABPPali.get();
            if (t.Impostato) {
                // The point takes the current height, so its height offset starts at zero.
                // Resetting the request afterwards makes it count once.
                b = {0, t.X, t.Y, Q, true, true};
                programma_.Prova_ABPPali.set({});
                programma_.TestX_ABPPali.store(0.0);
                programma_.TestY_ABPPali.store(0.0);
            }
            pubblica(b);
            return;
        }
        const std::vector<EntPPali>& pali = l->LstPPali;
        // Aggiorna stands first so that it runs even while the count is unknown; swapped, the
        // short circuit would skip the refresh.
        if (indice_.Aggiorna(pali) || !fattiNoti_) {
            fatti_ = ContaPaliFatti(pali);
            fattiNoti_ = true;
            scrivi = fatti_ != l->PaliFatti;
        }
        scelto = indice_.Vicino(pali, E, N);
        if (scelto < 0) {
            pubblica({});
        } else {
            palo = pali[static_cast<std::size_t>(scelto)];
            const BersaglioPalo b{palo.Palo, palo.Est, palo.Nord, palo.Quota, true, false};
            pubblica(b);
            if (Segnare) {
                const double dir = VKTrovaDirCorrente(g, posizioneAttrezzo);
                const OffsetPalo o =
                    VKPiantaPaliDistanzaPuntoCerchio(b, E, N, Q, dir, VKAngoloFilaVicina(l.get(), E, N, dir));
                testo = palo.Testo;
                if (o.BX && o.BY && MarchePalo(testo) == 0)
                    testo += "_OK";
                // Needs the first mark, which may be only a line old: "7" can become "7_OK_OK" in
                // one fix.
                if (std::fabs(o.Z) <= kDimCerchioPali && MarchePalo(testo) == 1)
                    testo += "_OK";
                if (testo != palo.Testo)
                    scrivi = true;
            }
        }
    }
    if (!scrivi)
        return;
    auto w = lavoro_.Scrivi();
    if (!w)
        return;
    if (scelto >= 0 && static_cast<std::size_t>(scelto) < w->LstPPali.size() && testo != palo.Testo) {
        EntPPali& p = w->LstPPali[static_cast<std::size_t>(scelto)];
        // The list may have changed between the two holds.
        if (p.Numero == palo.Numero && p.Testo == palo.Testo) {
            // Marks aren't part of the index signature, so they cause no recount and the cached
            // count is raised here, once per pile: going from 0 to 2 marks adds one.
            if (MarchePalo(p.Testo) == 0 && MarchePalo(testo) > 0)
                ++fatti_;
            p.Testo = testo;
        }
    }
    w->PaliFatti = fatti_;
}

} // namespace velkor

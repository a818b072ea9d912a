/*
 * Measures how far the machine stands from a pass, then lays parallel passes again from that
 * measure. The opening functions write the pass number, start point, heading and signed distance
 * into TWork; the recalculation reads them back, so the bar has to be opened first. It settles one
 * base line L and steps copies of it to the left and then to the right. Preview and confirmation
 * share this geometry, but one ends in map objects and the other in a new LFile.
 */
#include "guidance/barra_offset_ab.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/funzioni_math.h"
#include "guidance/direzioni.h"
#include "guidance/modo_ab.h"

namespace velkor {

namespace {

// Arm length in metres for finding the pass's side. Only which arm end lies nearer counts, so any
// positive length gives the same answer.
constexpr double kLato = 10.0;
constexpr std::int32_t kAlphaPassate = 180;
constexpr std::int32_t kAlphaInizio = 100;

struct Linea {
    double E1 = 0.0, N1 = 0.0, E2 = 0.0, N2 = 0.0;

    // Moves both ends by the same vector, so length and direction stay. Angle 0 with distance 3
    // adds 3 to E, pi/2 adds 3 to N.
    Linea spostata(double ang, double dist) const
    {
        const double dx = dist * std::cos(ang), dy = dist * std::sin(ang);
        return {E1 + dx, N1 + dy, E2 + dx, N2 + dy};
    }
};

Linea lineaDi(const TFile& f) { return {f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord}; }

void inserisci(std::vector<TFile>& lista, std::size_t pos, TFile f)
{
    pos = std::min(pos, lista.size());
    lista.insert(lista.begin() + static_cast<std::ptrdiff_t>(pos), std::move(f));
}

ROgg oggettoLinea(std::int32_t colore, std::int32_t alpha, double E1, double N1, double E2, double N2)
{
    ROgg o;
    o.Tipo = std::string(tipo_ogg::Offset);
    o.X1 = E1;
    o.Y1 = N1;
    o.X2 = E2;
    o.Y2 = N2;
    o.DimX = kSpessoreOffset;
    o.ColIn = colore;
    o.ColOut = colore;
    o.Trasp = alpha;
    return o;
}

} // namespace

ROgg LineaOffset(std::int32_t colore, std::int32_t alpha, double E1, double N1, double E2, double N2,
                 double prolunga)
{
    const double ang = TrovaAngolo(E1, N1, E2, N2);
    // From (0, 0) to (0, 100) with prolunga 1000, the drawn line runs from (0, -1000) to (0,
    // 1100).
    const double ux = std::cos(ang) * prolunga, uy = std::sin(ang) * prolunga;
    return oggettoLinea(colore, alpha, E1 - ux, N1 - uy, E2 + ux, N2 + uy);
}

EsitoOffsetAB VKModPtABRicalcolaFile(TWork& Work, bool Anteprima, const ParametriOffsetAB& p, CElemVK* oggetti)
{
    if (Work.LFile.empty())
        return EsitoOffsetAB::NessunaPassata;
    const int r = std::max(0, VKModPtABTrovaIndiceFila(Work, kFilaRiferimento));
    const TFile& rif = Work.LFile[static_cast<std::size_t>(r)];
    const double dirAB = AngCheckRad(TrovaAngolo(rif.PT1.Est, rif.PT1.Nord, rif.PT2.Est, rif.PT2.Nord));
    // The shift further down goes to the right of the pass, while the bar's value means the
    // machine's right. A machine that headed against the pass needs the opposite sign: 2 becomes
    // -2.
    const double offDist = IsSimilarDirectionR(dirAB, Work.OffSetDirTratt) ? p.OffSetLarg : -p.OffSetLarg;
    Work.OffSetDist = offDist;
    // Unlocked, the distance measured at opening carries the base pass through the start point: a
    // northward pass at E = 0 with OffSetVal 3 gives a line at E = 3.
    const double spostamento = Work.OffSetBlock ? offDist : Work.OffSetVal;
    const double startE = Work.OffsetStartE, startN = Work.OffSetStartN;

    std::vector<ROgg> disegno;
    if (Anteprima)
        disegno.push_back(oggettoLinea(kColorePasseOffset, kAlphaInizio, startE, startN, Work.OffsetProiE,
                                       Work.OffsetProiN));

    // The new list is built aside; the job's list stays as it is until the
    // swap at the end.
    std::vector<TFile> lista;
    std::int32_t fatte = Work.FileFatte;
    if (!Anteprima) {
        for (const TFile& f : Work.LFile) {
            if (f.Num != kFilaRiferimento && f.Num != Work.OffSetPass)
                continue;
            TFile copia = f;
            if (!Work.OffSetBlock && copia.Fatta == 1 && copia.Num == Work.OffSetPass)
                --fatte;
            copia.Fatta = 0;
            lista.push_back(std::move(copia));
        }
    }
    // ind, base and posizione are positions in this list and mean nothing in the other one.
    const std::vector<TFile>& cerca = Anteprima ? Work.LFile : lista;

    int ind = -1, lato = 0;
    VKModPtABFilaVicina2(cerca, startE, startN, p.PrecPtDistMin, false, p.Segmento, ind, lato);
    if (ind < 0)
        return EsitoOffsetAB::NessunaPassata;
    const std::size_t posizione = static_cast<std::size_t>(lato == 1 ? ind + 1 : ind);

    int base = ind;
    if (!Work.OffSetBlock) {
        // The unlocked shift was measured from OffSetPass, so that pass is tried first. The
        // reference pass, the pass nearest the work point and the one nearest the start follow, in
        // that order.
        base = VKModPtABTrovaIndiceFila(cerca, Work.OffSetPass);
        if (base < 0)
            base = VKModPtABTrovaIndiceFila(cerca, kFilaRiferimento);
        if (base < 0) {
            int p1op2 = 1;
            VKModPtABFilaVicina(cerca, p.EstLav, p.NordLav, false, p.Segmento, base, p1op2);
        }
        if (base < 0)
            base = ind;
        if (base < 0)
            return EsitoOffsetAB::NessunaBase;
    }

    Linea L;
    if (lato != 0) {
        // A stored line exists once any of its coordinates was written.
        const bool rifSalvato = Work.Rif1E != 0.0 || Work.Rif1N != 0.0 || Work.Rif2E != 0.0 || Work.Rif2N != 0.0;
        if (Work.OffSetBlock && rifSalvato)
            L = {Work.Rif1E, Work.Rif1N, Work.Rif2E, Work.Rif2N};
        else
            L = lineaDi(cerca[static_cast<std::size_t>(base)]).spostata(dirAB - std::numbers::pi / 2, spostamento);
        if (!Anteprima) {
            // As for the predicted passes: no second pass where a kept one
            // already lies (the stored line may be the line of a kept pass).
            int gia = -1, latoGia = 0;
            VKModPtABFilaVicina2(lista, L.E1, L.N1, p.PrecPtDistMin, false, p.Segmento, gia, latoGia);
            if (gia < 0 || latoGia != 0) {
                const std::int32_t num = VKModPtABTRovaNuovoNomeFila(lista, lato == 1, false);
                inserisci(lista, posizione, CreaFilaAB(Work.Campitor, num, 0, L.E1, L.N1, L.E2, L.N2));
            }
        }
    } else {
        // The start point already lies on a pass, which becomes the base line unshifted. Its ends
        // are stored so that a later locked recalculation can begin from the same line.
        L = lineaDi(cerca[std::min(posizione, cerca.size() - 1)]);
        Work.Rif1E = L.E1;
        Work.Rif1N = L.N1;
        Work.Rif2E = L.E2;
        Work.Rif2N = L.N2;
    }
    if (Anteprima)
        disegno.push_back(LineaOffset(kColoreLineaOffset, kAlphaPassate, L.E1, L.N1, L.E2, L.N2, p.DimFileProlunga));

    // With OffSetLarg at -3, locked passes lie 3 m apart, and 30 predicted passes reach 90 m on
    // each side.
    const double passo = Work.OffSetBlock ? std::fabs(offDist) : Work.Campitor.LargMax;
    const int n = std::max(0, p.NFilePredette);
    for (const bool destra : {false, true}) {
        const double ang = destra ? dirAB - std::numbers::pi / 2 : dirAB + std::numbers::pi / 2;
        for (int k = 1; k <= n; ++k) {
            const Linea Lk = L.spostata(ang, k * passo);
            if (Anteprima) {
                disegno.push_back(
                    LineaOffset(kColorePasseOffset, kAlphaPassate, Lk.E1, Lk.N1, Lk.E2, Lk.N2, p.DimFileProlunga));
                continue;
            }
            int vicina = -1, latoK = 0;
            // Searched again for each line, because an insertion shifts the positions and adds a
            // possible neighbour. The new number, too, is taken from the list as it stands now.
            VKModPtABFilaVicina2(lista, Lk.E1, Lk.N1, p.PrecPtDistMin, false, p.Segmento, vicina, latoK);
            if (vicina < 0 || latoK == 0)
                continue; // a kept pass already lies there
            const std::int32_t num = VKModPtABTRovaNuovoNomeFila(lista, destra, false);
            inserisci(lista, static_cast<std::size_t>(latoK == 1 ? vicina + 1 : vicina),
                      CreaFilaAB(Work.Campitor, num, 0, Lk.E1, Lk.N1, Lk.E2, Lk.N2));
        }
    }

    if (Anteprima) {
        if (oggetti)
            oggetti->Modifica([&](CElemVK::Liste& l) {
                std::erase_if(l.LOgg, [](const ROgg& o) { return o.Tipo == tipo_ogg::Offset; });
                l.LOgg.insert(l.LOgg.end(), disegno.begin(), disegno.end());
            });
    } else {
        Work.LFile.swap(lista);
        Work.FileFatte = fatte;
    }
    return EsitoOffsetAB::Fatto;
}

bool ApriOffsetAB(TWork& Work, double EstLav, double NordLav, double dirCorrente)
{
    if (Work.LFile.empty())
        return false;
    int i = VKModPtABTrovaIndiceFila(Work, Work.FilaUltimaFinita);
    if (i < 0)
        i = VKModPtABTrovaIndiceFila(Work, kFilaRiferimento);
    if (i < 0)
        i = 0;
    return ApriOffsetDaFila(Work, i, EstLav, NordLav, dirCorrente);
}

bool ApriOffsetDaFila(TWork& Work, int IndFila, double EstLav, double NordLav, double dirCorrente)
{
    if (IndFila < 0 || static_cast<std::size_t>(IndFila) >= Work.LFile.size())
        return false;
    const TFile& f = Work.LFile[static_cast<std::size_t>(IndFila)];
    double pe = EstLav, pn = NordLav;
    IntersezPRetta(EstLav, NordLav, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord, pe, pn);
    double val = DistPRetta(EstLav, NordLav, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord);
    const double dir = AngCheckRad(dirCorrente);
    const double sx = Distanza2D(pe, pn, EstLav + kLato * std::cos(dir + std::numbers::pi / 2), NordLav + kLato * std::sin(dir + std::numbers::pi / 2));
    const double dx = Distanza2D(pe, pn, EstLav + kLato * std::cos(dir - std::numbers::pi / 2), NordLav + kLato * std::sin(dir - std::numbers::pi / 2));
    // The projection is nearer the right arm, so the pass is on the machine's right and the
    // machine on its left.
    if (dx < sx)
        val = -val;
    const double dirFila = AngCheckRad(TrovaAngolo(f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord));
    // Turns the machine's side into the side seen along the pass. For a northward pass at E = 0
    // and a machine at E = 3 heading south, the arms end at E = 13 and E = -7, so val becomes -3
    // above and 3 again here.
    if (!IsSimilarDirectionR(dirFila, dir))
        val = -val;
    Work.OffsetProiE = pe;
    Work.OffsetProiN = pn;
    Work.OffSetVal = val;
    Work.OffSetDirTratt = dir;
    Work.OffSetPass = f.Num;
    Work.OffsetStartE = EstLav;
    Work.OffSetStartN = NordLav;
    return true;
}

} // namespace velkor

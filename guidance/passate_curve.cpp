/*
 * Builds new passes beside a driven track, as polylines offset from it or as circles round a
 * centre, and finds the pass and the point on it nearest to a position. Generation runs in two
 * steps: CalcolaFileNuoveCurve, which hands circle jobs to CalcolaCerchiNuovi, reads a const job
 * and returns a FileNuove, and ApplicaFileNuove then puts that into the pass list. The
 * nearest-pass search on polylines can take an IndiceFileCurve of bounding boxes, built beforehand
 * from the same job; when Superato reports it outdated, the search scans all segments instead.
 */
#include "guidance/passate_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/funzioni_math.h"
#include "guidance/direzioni.h"
#include "guidance/funzioni_guida.h"
#include "guidance/modo_ab.h"

namespace velkor {

namespace {

// A box may be skipped only when it is clearly no nearer than the best
// segment so far, so rounding never changes which segment wins.
constexpr double kMargineScatola = 1e-6;

double dist(const TPunti& a, const TPunti& b) { return Distanza2D(a.Est, a.Nord, b.Est, b.Nord); }

// The pointer goes into W.LFile and holds only until that list is changed; it is null when no pass
// has the number.
const TFile* filaNumero(const TWork& w, std::int32_t num)
{
    const int i = VKModPtABTrovaIndiceFila(w, num);
    return i < 0 ? nullptr : &w.LFile[static_cast<std::size_t>(i)];
}

TFile nuovaFila(const TWork& w, std::int32_t num, const TPunti& a, const TPunti& b)
{
    // Makes the pass from its two ends only; a curved pass gets its polyline from the caller
    // afterwards.
    return CreaFilaAB(w.Campitor, num, 0, a.Est, a.Nord, b.Est, b.Nord);
}

// Passes after the last done one (all of them when none is done).
int oltreUltimaFatta(const std::vector<TFile>& l, bool contaRiferimento)
{
    // Testing before decrementing lets the unsigned index run down to 0 without wrapping. With 5
    // passes and the last done one at index 2 the result is 5 - 1 - 2 = 2. contaRiferimento makes
    // the reference pass end the count like a done one.
    for (std::size_t i = l.size(); i-- > 0;)
        if (l[i].Fatta == 1 || (contaRiferimento && l[i].Num == kFilaRiferimento))
            return static_cast<int>(l.size() - 1 - i);
    return static_cast<int>(l.size());
}

// Passes before the first done one (all of them when none is done).
int primaDellaPrimaFatta(const std::vector<TFile>& l, bool contaRiferimento)
{
    // The index of the first done pass is also the number of passes before it.
    for (std::size_t i = 0; i < l.size(); ++i)
        if (l[i].Fatta == 1 || (contaRiferimento && l[i].Num == kFilaRiferimento))
            return static_cast<int>(i);
    return static_cast<int>(l.size());
}

} // namespace

bool ModoCerchi(const TWork& Work) { return Work.SubModalita == kSubModalitaCerchi; }

// ---- the reference track

bool VKModCurvABTrovaPTEstremiFila(const TWork& Work, std::int32_t Pass1, double DistMinPt, EstremiFila& e)
{
    // Returns true on failure, and e is written only on success. On success the four indices are
    // in the order Primo < Secondo < Penult < Ultimo.
    const auto& T = Work.LPunti;
    const std::int64_t n = static_cast<std::int64_t>(T.size());
    if (n < 2)
        return true;
    const auto di = [&T](std::int64_t i) -> const TPunti& { return T[static_cast<std::size_t>(i)]; };
    std::int64_t F = -1;
    // Only the first unbroken run of points with this number is used; a later run with the same
    // number is ignored.
    for (std::int64_t i = 0; i < n; ++i)
        if (di(i).Fila == Pass1) {
            F = i;
            break;
        }
    if (F < 0)
        return true;
    // Moves on until the second point is at least DistMinPt from the first: with points 0.4 m
    // apart and a minimum of 1.0 it ends up three after F, at 1.2 m. The distance keeps a
    // direction taken between them from resting on jitter.
    std::int64_t S = F + 1;
    while (S + 1 < n && di(S + 1).Fila == Pass1 && dist(di(S), di(F)) < DistMinPt)
        ++S;
    // Too few points after the second one.
    if (S > n - 3)
        return true;
    // L is the last point of the same run, not of the whole track.
    std::int64_t L = S;
    while (L + 1 < n && di(L + 1).Fila == Pass1)
        ++L;
    // The mirror of the search for S, walking back from the last point.
    std::int64_t Q = L - 1;
    while (Q > 0 && dist(di(Q), di(L)) < DistMinPt && di(Q - 1).Fila == Pass1)
        --Q;
    // The two inner points must not meet or pass each other, or the run is too short for distinct
    // ends.
    if (Q <= S)
        return true;
    e = EstremiFila{F, S, L, Q};
    return false;
}

// ---- pass generation

void ProlungaEstremi(std::vector<TPunti>& P, int E, double PrecOttimizzaPass, double X)
{
    if (P.size() < 2 || E == 0)
        return;
    const std::vector<TPunti> o = P; // the anchors are taken on the polyline as it was
    // Index of the last point, not the number of points.
    const std::size_t n = o.size() - 1;
    const double R = std::fabs(PrecOttimizzaPass);
    // Modes 2 and 3 extend along the direction near each end; the other modes use the straight
    // line from the first to the last point for both ends.
    const bool segmentoFinale = E == 2 || E == 3;
    // Number of points that mode 3 leaves out at an end before it takes its anchor; short
    // polylines leave out none.
    const std::size_t c = o.size() >= 13 ? 3 : (o.size() >= 7 ? 2 : 0);

    // Start.
    std::size_t a = 0, b = 1;
    // Looks for a second point at least R away, so that closely spaced points do not set the
    // direction. It stops one short of the last point.
    while (b + 1 < n && dist(o[0], o[b]) < R)
        ++b;
    // Mode 3 measures further inside: with 13 points c is 3, the anchor is point 3 and the second
    // point is 7. The second one moves on if it is still nearer than R.
    if (E == 3) {
        a = c;
        b = a + 1 + c < n ? a + 1 + c : a + 1;
        while (dist(o[a], o[b]) < R && b < n)
            ++b;
    }
    double dir = segmentoFinale ? TrovaAngolo(o[a].Est, o[a].Nord, o[b].Est, o[b].Nord)
                                : TrovaAngolo(o[0].Est, o[0].Nord, o[n].Est, o[n].Nord);
    // dir points into the polyline, so half a turn is added to go outwards from the anchor. Only
    // P[0] is replaced.
    P[0].Est = o[a].Est + X * std::cos(dir + std::numbers::pi);
    P[0].Nord = o[a].Nord + X * std::sin(dir + std::numbers::pi);

    // End.
    a = n;
    b = n - 1;
    while (b >= 2 && dist(o[n], o[b]) < R)
        --b;
    // The same from the other end: with 13 points n is 12, the anchor is 9 and the second point 5.
    if (E == 3) {
        a = n - c;
        b = a > c + 1 ? a - c - 1 : a - 1;
        while (dist(o[a], o[b]) < R && b >= 1)
            --b;
    }
    // Here the direction runs from the inner point to the anchor and already points outwards, so
    // no half turn is added.
    dir = segmentoFinale ? TrovaAngolo(o[b].Est, o[b].Nord, o[a].Est, o[a].Nord)
                         : TrovaAngolo(o[0].Est, o[0].Nord, o[n].Est, o[n].Nord);
    P[n].Est = o[a].Est + X * std::cos(dir);
    P[n].Nord = o[a].Nord + X * std::sin(dir);
}

FileNuove CalcolaFileNuoveCurve(const TWork& W, const ParametriPassateCurve& p)
{
    if (ModoCerchi(W))
        return CalcolaCerchiNuovi(W);
    FileNuove r;
    r.SumOffSetSx = W.SumOffSetSx;
    r.SumOffSetDx = W.SumOffSetDx;
    // On the first generation the passes are spaced from the reference track; later ones follow
    // the track driven last.
    const bool prima = W.PassRifM2 == 0;
    const int N = std::max(0, prima ? p.NFilePredette : W.NLast);
    const RegolaPrimaPassata regola = CalcolaRegolaPrimaPassata(W.Campitor);
    const double largMax = W.Campitor.LargMax;

    // The reference track.
    EstremiFila e;
    if (prima) {
        // True means that no usable run was found; Generate is still false, so ApplicaFileNuove
        // leaves the job as it is.
        if (VKModCurvABTrovaPTEstremiFila(W, kFilaRiferimento, 1.0, e))
            return r;
    } else {
        if (W.LPunti.size() < 2)
            return r;
        const std::int32_t rif = W.LPunti.back()->Fila;
        if (VKModCurvABTrovaPTEstremiFila(W, rif, 1.0, e))
            return r;
        // A run too short to follow: its points stay, no pass comes of it.
        if (W.LFile.size() > 1 && e.Ultimo - e.Primo < kPuntiMinimiFilaUltima)
            return r;
    }
    r.Generate = true;
    // When following the last track the existing passes will be marked done, so the counts below
    // treat none of them as open.
    r.SegnaFatte = !prima;
    const auto punto = [&W](std::int64_t i) -> const TPunti& { return W.LPunti[static_cast<std::size_t>(i)]; };

    // Sense: a "last" reference driven from B towards A is turned round.
    double s = 1.0;
    // The ends of the track are brought onto A-B first, so that the comparison is between the
    // sense of travel along that line and not the shape of the curve.
    if (!prima) {
        const TPunti& A = W.ModPtA;
        const TPunti& B = W.ModPtB;
        double fx = punto(e.Primo).Est, fy = punto(e.Primo).Nord;
        double lx = punto(e.Ultimo).Est, ly = punto(e.Ultimo).Nord;
        IntersezPSegmento(fx, fy, A.Est, A.Nord, B.Est, B.Nord, fx, fy);
        IntersezPSegmento(lx, ly, A.Est, A.Nord, B.Est, B.Nord, lx, ly);
        double a = TrovaAngolo(A.Est, A.Nord, B.Est, B.Nord);
        const double b = TrovaAngolo(fx, fy, lx, ly);
        // Adding a full turn keeps a - b from being negative. A->B at 10 degrees and a track at
        // 190 give 370 - 190 = 180, so the track is turned round; 350 against 10 gives 340, which
        // counts as the same sense.
        if (a < b)
            a += 2.0 * std::numbers::pi;
        const double d = std::fabs(a - b);
        if (d > std::numbers::pi / 2.0 && d < 3.0 * std::numbers::pi / 2.0)
            s = -1.0;
    }

    // The reference points used, thinned, with their mean directions.
    std::vector<std::int64_t> usati{e.Primo};
    {
        const double R = std::fabs(p.PrecOttimizzaPass);
        std::int64_t ultimo = e.Primo;
        for (std::int64_t i = e.Secondo; i <= e.Penult; ++i) {
            if (i != e.Ultimo && dist(punto(i), punto(ultimo)) < R)
                continue;
            usati.push_back(i);
            ultimo = i;
        }
        usati.push_back(e.Ultimo);
    }
    // Runs parallel to usati, index by index. The directions are taken once on the track itself
    // and serve all the new passes.
    std::vector<double> dirs;
    dirs.reserve(usati.size());
    for (std::int64_t i : usati)
        dirs.push_back(TrovaDirezioneMediaPt(W, i, p.PrecPtDistMin));

    // One new pass at offset d on a side (lato +1 left, -1 right).
    const auto crea = [&](std::int32_t num, double d, double lato) {
        // Offsets the points of the reference square to its direction there. On a track heading
        // east, lato +1 and d 6 put a point 6 m north; s turns the side round when the track was
        // driven from B to A, so left stays left as seen from A.
        std::vector<TPunti> poli;
        poli.reserve(usati.size());
        for (std::size_t k = 0; k < usati.size(); ++k) {
            TPunti q = punto(usati[k]);
            const double ang = dirs[k] + lato * s * std::numbers::pi / 2.0;
            TPunti o;
            o.Est = q.Est + d * std::cos(ang);
            o.Nord = q.Nord + d * std::sin(ang);
            o.Quota = q.Quota;
            poli.push_back(o);
        }
        if (s < 0)
            std::reverse(poli.begin(), poli.end()); // stored from the A side
        // The pass is made before the extension, so it gets the ends of the plain offset line
        // while LPtPrg holds the extended one.
        TFile f = nuovaFila(W, num, poli.front(), poli.back());
        if (p.Pass_ExtensionMode != 0)
            ProlungaEstremi(poli, p.Pass_ExtensionMode, p.PrecOttimizzaPass, p.DimFileProlunga);
        f.LPtPrg = std::move(poli);
        return f;
    };

    // Left: topped up to N open passes before the first done one.
    const int sinistre = N - (r.SegnaFatte ? 0 : primaDellaPrimaFatta(W.LFile, false));
    // Numbers on the left go down from here: a numSx of -4 gives -4, -5, -6. When enough open
    // passes exist sinistre is 0 or less and the loop does not run.
    const std::int32_t numSx = VKModPtABTRovaNuovoNomeFila(W.LFile, false, false);
    const bool rifDavanti = !W.LFile.empty() && W.LFile.front().Num == kFilaRiferimento;
    for (int k = 1; k <= sinistre; ++k) {
        // Only the pass next to the reference takes the special first spacing; the others lie a
        // full working width apart.
        const double w = k == 1 && rifDavanti ? regola.SpaziaturaSx : largMax;
        r.SumOffSetSx += w;
        // On the first generation the distance is the running sum from the reference: with a first
        // spacing of 3 and a width of 6 it is 3, 9, 15. When following the last track it starts
        // afresh from there: 6, 12, 18.
        const double d = prima ? r.SumOffSetSx : k * w;
        // Inserting at the front puts the pass farthest from the track first, the order the job
        // list needs.
        r.Sinistra.insert(r.Sinistra.begin(), crea(numSx - (k - 1), d, 1.0));
    }
    // Right: the same beyond the last done one.
    const int destre = N - (r.SegnaFatte ? 0 : oltreUltimaFatta(W.LFile, false));
    const std::int32_t numDx = VKModPtABTRovaNuovoNomeFila(W.LFile, true, false);
    const bool rifInFondo = !W.LFile.empty() && W.LFile.back().Num == kFilaRiferimento;
    // Mirrors the left side with rising numbers, and appends so that the farthest pass comes last.
    for (int k = 1; k <= destre; ++k) {
        const double w = k == 1 && rifInFondo ? regola.SpaziaturaDx : largMax;
        r.SumOffSetDx += w;
        const double d = prima ? r.SumOffSetDx : k * w;
        r.Destra.push_back(crea(numDx + (k - 1), d, -1.0));
    }
    return r;
}

int ApplicaFileNuove(TWork& W, FileNuove nuove)
{
    if (!nuove.Generate)
        return 0;
    // Marking must come before the insertion, otherwise the new passes would be marked done too.
    if (nuove.SegnaFatte)
        for (TFile& f : W.LFile)
            f.Fatta = 1;
    const int n = static_cast<int>(nuove.Sinistra.size() + nuove.Destra.size());
    // The old passes move back by the size of Sinistra, so positions in the list taken earlier no
    // longer hold; pass numbers still do.
    W.LFile.insert(W.LFile.begin(), std::make_move_iterator(nuove.Sinistra.begin()),
                   std::make_move_iterator(nuove.Sinistra.end()));
    W.LFile.insert(W.LFile.end(), std::make_move_iterator(nuove.Destra.begin()),
                   std::make_move_iterator(nuove.Destra.end()));
    W.SumOffSetSx = nuove.SumOffSetSx;
    W.SumOffSetDx = nuove.SumOffSetDx;
    return n;
}

// ---- nearest pass and point on curved passes

double IndiceFileCurve::Scatola::Distanza(double E, double N) const
{
    // Zero on an axis where the point lies within the box. For a box from (0,0) to (10,5) and the
    // point (13,9) the gaps are 3 and 4, so the result is 5. No segment inside the box can be
    // nearer than this.
    const double dx = std::max({MinE - E, 0.0, E - MaxE});
    const double dy = std::max({MinN - N, 0.0, N - MaxN});
    return std::hypot(dx, dy);
}

bool IndiceFileCurve::Superato(const TWork& Work) const
{
    // Compares the address of the job, the number of passes and the address and size of their
    // point lists. Coordinates changed in place do not show here, so Costruisci has to be run
    // again after such an edit.
    if (lavoro_ != &Work || file_.size() != Work.LFile.size())
        return true;
    for (std::size_t i = 0; i < file_.size(); ++i) {
        const std::vector<TPunti>& P = Work.LFile[i].LPtPrg;
        if (file_[i].Dati != P.data() || file_[i].Punti != P.size())
            return true;
    }
    return false;
}

void IndiceFileCurve::Costruisci(const TWork& Work)
{
    // Keeps the address of the job for the check in Superato; the index does not own the job.
    lavoro_ = &Work;
    file_.clear();
    file_.reserve(Work.LFile.size());
    const auto allarga = [](Scatola& s, const TPunti& p) {
        s.MinE = std::min(s.MinE, p.Est);
        s.MaxE = std::max(s.MaxE, p.Est);
        s.MinN = std::min(s.MinN, p.Nord);
        s.MaxN = std::max(s.MaxN, p.Nord);
    };
    for (const TFile& f : Work.LFile) {
        const std::vector<TPunti>& P = f.LPtPrg;
        Fila fi;
        fi.Dati = P.data();
        fi.Punti = P.size();
        if (P.size() >= 2) {
            fi.Tutta = Scatola{P[0].Est, P[0].Nord, P[0].Est, P[0].Nord};
            // Neighbouring blocks share a point, so the segment between them is not lost: if
            // kBlocco were 4, ten points would give the blocks 0-4, 4-8 and 8-9.
            for (std::size_t k = 0; k + 1 < P.size(); k += kBlocco) {
                Scatola s{P[k].Est, P[k].Nord, P[k].Est, P[k].Nord};
                const std::size_t fine = std::min(k + kBlocco, P.size() - 1);
                for (std::size_t j = k + 1; j <= fine; ++j)
                    allarga(s, P[j]);
                fi.Tutta.MinE = std::min(fi.Tutta.MinE, s.MinE);
                fi.Tutta.MaxE = std::max(fi.Tutta.MaxE, s.MaxE);
                fi.Tutta.MinN = std::min(fi.Tutta.MinN, s.MinN);
                fi.Tutta.MaxN = std::max(fi.Tutta.MaxN, s.MaxN);
                fi.Blocchi.push_back(s);
            }
        }
        // A pass with fewer than two points gets an entry as well, so that positions here match
        // those in Work.LFile.
        file_.push_back(std::move(fi));
    }
}

double VKModCurvABFilaVicina(const TWork& Work, double E, double N, bool SoloPassateNonFatte, int& IndFila,
                             int& P1oP2, const IndiceFileCurve* indice)
{
    // An outdated index could hide the right segment, so it is dropped. The full scan costs more
    // time but finds the same pass.
    if (indice != nullptr && indice->Superato(Work))
        indice = nullptr;
    IndFila = -1;
    P1oP2 = 1;
    double best = std::numeric_limits<double>::max();
    const auto segmenti = [&](const std::vector<TPunti>& P, std::size_t da, std::size_t a, std::size_t i) {
        for (std::size_t k = da; k < a; ++k) {
            const double d = DistPSegmento(E, N, P[k].Est, P[k].Nord, P[k + 1].Est, P[k + 1].Nord);
            // The strict comparison lets the first of equally near passes win, with or without the
            // index.
            if (d < best) {
                best = d;
                IndFila = static_cast<int>(i);
            }
        }
    };
    for (std::size_t i = 0; i < Work.LFile.size(); ++i) {
        const TFile& f = Work.LFile[i];
        if (SoloPassateNonFatte && f.Fatta == 1)
            continue;
        const std::vector<TPunti>& P = f.LPtPrg;
        if (P.size() < 2)
            continue;
        if (indice == nullptr) {
            segmenti(P, 0, P.size() - 1, i);
            continue;
        }
        const IndiceFileCurve::Fila& fi = indice->File()[i];
        // The box distance is a lower bound for the segments inside it. With a best of 2.0 a box
        // at 2.0000005 is still searched, because the margin brings it below 2.0.
        if (fi.Tutta.Distanza(E, N) - kMargineScatola >= best)
            continue;
        for (std::size_t b = 0; b < fi.Blocchi.size(); ++b) {
            if (fi.Blocchi[b].Distanza(E, N) - kMargineScatola >= best)
                continue;
            // Must match the cut made in Costruisci: block b starts at point b * kBlocco and ends
            // at the first point of the next block or at the last point of the pass.
            const std::size_t da = b * IndiceFileCurve::kBlocco;
            segmenti(P, da, std::min(da + IndiceFileCurve::kBlocco, P.size() - 1), i);
        }
    }
    if (IndFila < 0)
        return -1.0;
    const TFile& f = Work.LFile[static_cast<std::size_t>(IndFila)];
    // The nearer end is judged from PT1 and PT2, not from the ends of the polyline, which may be
    // extended. Equal distances give 2.
    P1oP2 = Distanza2D(E, N, f.PT1.Est, f.PT1.Nord) < Distanza2D(E, N, f.PT2.Est, f.PT2.Nord) ? 1 : 2;
    return best;
}

double VKModCurvABPuntoDiFilaVicina(const TWork& Work, std::int32_t CodFila, double PosX, double PosY,
                                    double dirCorrente, double DimFileProlunga, double& IX, double& IY,
                                    double& DirTratto)
{
    // When -1 is returned DirTratto is 0, while IX and IY keep the values they came in with.
    DirTratto = 0.0;
    const TFile* f = filaNumero(Work, CodFila);
    if (f == nullptr)
        return -1.0;
    const std::vector<TPunti>& P = f->LPtPrg;
    double best = std::numeric_limits<double>::max();
    // The size stands for "no segment found"; it stays so for a pass with fewer than two points.
    std::size_t j = P.size();
    for (std::size_t k = 0; k + 1 < P.size(); ++k) {
        const double d = DistPSegmento(PosX, PosY, P[k].Est, P[k].Nord, P[k + 1].Est, P[k + 1].Nord);
        if (d < best) {
            best = d;
            j = k;
        }
    }
    if (j >= P.size())
        return -1.0;
    double x = PosX, y = PosY;
    IntersezPRetta(PosX, PosY, P[j].Est, P[j].Nord, P[j + 1].Est, P[j + 1].Nord, x, y);
    IX = x;
    IY = y;
    // The segment's direction along the travel.
    const double avanti = 10.0 * DimFileProlunga;
    // The end of the segment nearer to a point well ahead on the current heading is taken as the
    // end being driven to. With DimFileProlunga 5 that point is 50 m ahead: heading east on a
    // segment stored from east to west, P[j] is nearer and the direction is reversed to east.
    const double ax = x + avanti * std::cos(dirCorrente);
    const double ay = y + avanti * std::sin(dirCorrente);
    if (Distanza2D(ax, ay, P[j + 1].Est, P[j + 1].Nord) < Distanza2D(ax, ay, P[j].Est, P[j].Nord))
        DirTratto = TrovaAngolo(P[j].Est, P[j].Nord, P[j + 1].Est, P[j + 1].Nord);
    else
        DirTratto = TrovaAngolo(P[j + 1].Est, P[j + 1].Nord, P[j].Est, P[j].Nord);
    return best;
}

bool OltreEstremiFilaCurva(const TFile& fila, double E, double N)
{
    const std::vector<TPunti>& P = fila.LPtPrg;
    if (P.size() < 2)
        return true; // nothing to follow: ended as at a pass end
    // Past an end means close to it and farther from the other end than the two ends are from each
    // other. With ends 100 m apart, 2 m before the first gives 102 and counts as past, while 2 m
    // after it gives 98 and does not. The distances are straight, not along the curve.
    const double dF = Distanza2D(E, N, P.front().Est, P.front().Nord);
    const double dL = Distanza2D(E, N, P.back().Est, P.back().Nord);
    const double dFL = dist(P.front(), P.back());
    return (dF < kDistanzaFineFilaCurva && dL > dFL) || (dL < kDistanzaFineFilaCurva && dF > dFL);
}

// ---- circles

bool CentroCerchioAB(const TPunti& A, const TPunti& M, const TPunti& B, TPunti& Centro)
{
    // Works on local values so that Centro keeps its old content when no circle is found; on
    // success its other fields go back to their defaults.
    double x = 0.0, y = 0.0;
    if (!Cerchio_CentroDa3P(A.Est, A.Nord, M.Est, M.Nord, B.Est, B.Nord, x, y))
        return false;
    Centro = TPunti{};
    Centro.Est = x;
    Centro.Nord = y;
    return true;
}

FileNuove CalcolaCerchiNuovi(const TWork& W)
{
    FileNuove r;
    r.SumOffSetSx = W.SumOffSetSx;
    r.SumOffSetDx = W.SumOffSetDx;
    // The new radii start from the first and the last pass in the list, so the list must not be
    // empty.
    if (W.LPunti.size() < 2 || W.LFile.empty())
        return r;
    r.Generate = true;
    const RegolaPrimaPassata regola = CalcolaRegolaPrimaPassata(W.Campitor);
    const double largMax = W.Campitor.LargMax;
    const TPunti& C = W.Centro;
    // The new circles get their first point on the ray from the centre through A.
    const double dir = TrovaAngolo(C.Est, C.Nord, W.ModPtA.Est, W.ModPtA.Nord);
    const auto cerchio = [&](std::int32_t num, double raggio) {
        TPunti p;
        p.Est = C.Est + raggio * std::cos(dir);
        p.Nord = C.Nord + raggio * std::sin(dir);
        TFile f = nuovaFila(W, num, p, p);
        // A circle has no second end, so the point given only to make the pass is cleared again.
        f.PT2 = TPunti{};
        return f;
    };

    // Inner circles, in front of the list.
    const int interni = kCerchiPerLato - primaDellaPrimaFatta(W.LFile, true);
    const std::int32_t numSx = VKModPtABTRovaNuovoNomeFila(W.LFile, false, false);
    // Relies on the list running from the innermost circle at the front to the outermost at the
    // back.
    double raggio = W.LFile.front().CalcolaRaggio(C);
    for (int k = 1; k <= interni; ++k) {
        raggio -= largMax;
        // Stops before a circle becomes too small to drive, so fewer than the number asked for may
        // come out. From 50 m with a width of 6 the radii are 44, 38 and so on.
        if (raggio < kRaggioMinimoCerchio)
            break;
        r.SumOffSetSx += k == 1 && W.LFile.front().Num == kFilaRiferimento ? regola.SpaziaturaSx : largMax;
        // The smallest circle ends up first, and the numbers go down towards the centre.
        r.Sinistra.insert(r.Sinistra.begin(), cerchio(numSx - (k - 1), raggio));
    }
    // Outer circles, appended.
    const int esterni = kCerchiPerLato - oltreUltimaFatta(W.LFile, true);
    const std::int32_t numDx = VKModPtABTRovaNuovoNomeFila(W.LFile, true, false);
    // The outer circles start from the last pass and are appended with rising radius and number.
    raggio = W.LFile.back().CalcolaRaggio(C);
    for (int k = 1; k <= esterni; ++k) {
        raggio += largMax;
        if (raggio < kRaggioMinimoCerchio)
            break;
        r.SumOffSetDx += k == 1 && W.LFile.back().Num == kFilaRiferimento ? regola.SpaziaturaDx : largMax;
        r.Destra.push_back(cerchio(numDx + (k - 1), raggio));
    }
    return r;
}

bool SensoOrarioCerchio(const TWork& Work, double E, double N, double dir)
{
    // A quarter turn back from the bearing of the position seen from the centre is the clockwise
    // tangent: east of the centre the bearing is 0 and clockwise travel heads south.
    const double c = TrovaAngolo(Work.Centro.Est, Work.Centro.Nord, E, N);
    return IsSimilarDirectionR(AngCheckRad(dir), AngCheckRad(c - std::numbers::pi / 2.0));
}

double VKModCerchiABFilaVicina(const TWork& Work, double PosX, double PosY, double dirCorrente,
                               bool SoloPassateNonFatte, int& IndFila, int& SensoOrario)
{
    IndFila = -1;
    // Set before the search, so the sense is valid even when no pass is found.
    SensoOrario = SensoOrarioCerchio(Work, PosX, PosY, dirCorrente) ? 1 : 0;
    const double dc = Distanza2D(PosX, PosY, Work.Centro.Est, Work.Centro.Nord);
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < Work.LFile.size(); ++i) {
        const TFile& f = Work.LFile[i];
        if (SoloPassateNonFatte && f.Fatta == 1)
            continue;
        // The distance to a circle is the difference between the distance to the centre and the
        // radius. At 47 m with circles of 44 and 50 both give 3, and the one earlier in the list
        // wins.
        const double d = std::fabs(dc - f.CalcolaRaggio(Work.Centro));
        if (d < best) {
            best = d;
            IndFila = static_cast<int>(i);
        }
    }
    return IndFila < 0 ? -1.0 : best;
}

double VKModCerchiABPuntoDiFilaVicina(const TWork& Work, std::int32_t CodFila, double PosX, double PosY,
                                      double dirCorrente, double& IX, double& IY, double& DirTeorica)
{
    DirTeorica = 0.0;
    const TFile* f = filaNumero(Work, CodFila);
    if (f == nullptr)
        return -1.0;
    const TPunti& C = Work.Centro;
    const double raggio = f->CalcolaRaggio(C);
    const double c = TrovaAngolo(C.Est, C.Nord, PosX, PosY);
    // The two tangents at this bearing are a quarter turn either way; the one that agrees with the
    // current heading becomes the direction to follow.
    const double antiorario = AngCheckRad(c + std::numbers::pi / 2.0);
    DirTeorica = IsSimilarDirectionR(AngCheckRad(dirCorrente), antiorario) ? antiorario : AngCheckRad(c - std::numbers::pi / 2.0);
    // The nearest point of the circle lies on the same bearing from the centre as the position.
    IX = C.Est + raggio * std::cos(c);
    IY = C.Nord + raggio * std::sin(c);
    // Signed, unlike in VKModCerchiABFilaVicina: at 53 m from the centre of a 50 m circle it is 3,
    // at 47 m it is -3.
    return Distanza2D(PosX, PosY, C.Est, C.Nord) - raggio;
}

} // namespace velkor

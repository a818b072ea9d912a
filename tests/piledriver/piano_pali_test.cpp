// labels: pilerows
// The plan of rows and piles: the field layouts of the settings, the
// head-line layout against Boost.Geometry's cut of the same lines, the
// refused plans and the offset step.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <vector>

#include "core/elementi_mappa.h"
#include "core/funzioni_math.h"
#include "core/impostazioni.h"
#include "core/interruttori_pianta_pali.h"
#include "guidance/modo_ab.h"
#include "piledriver/piano_pali.h"

using namespace velkor;

namespace bg = boost::geometry;
using BgPunto = bg::model::d2::point_xy<double>;
using BgPoligono = bg::model::polygon<BgPunto, true, true>;
using BgLinea = bg::model::linestring<BgPunto>;
using BgLinee = bg::model::multi_linestring<BgLinea>;

namespace {

// A job with A, B and the reference pass in place, as point B leaves it.
void preparaLavoro(TWork& w, TPunti a, TPunti b)
{
    w.ModPtA = a;
    w.ModPtB = b;
    // Both lists start empty so that the reference pass is the job's one row before a plan is
    // laid. The tests count on this: a refused plan must leave exactly one row and no piles, and a
    // laid plan has one entry more than its own rows.
    w.LFile.clear();
    w.LstPPali.clear();
    TFile rif = CreaFilaAB(w.Campitor, kFilaRiferimento, 1, a.Est, a.Nord, b.Est, b.Nord);
    w.LFile.push_back(rif);
}

// The height defaults to 0, so A and B are level and a plan has no slope unless a test gives one
// of them a height.
TPunti punto(double e, double n, double q = 0.0)
{
    TPunti p;
    p.Est = e;
    p.Nord = n;
    p.Quota = q;
    return p;
}

// Groups the job's piles by row number, each row in pile order. The result holds pointers into the
// job's own pile list, so it is good only while the job lives and that list is not changed; lay
// the plan first, then call this.
std::map<int, std::vector<const EntPPali*>> paliPerFila(const TWork& w)
{
    std::map<int, std::vector<const EntPPali*>> m;
    for (const EntPPali& p : w.LstPPali)
        m[p.Fila].push_back(&p);
    // The job keeps its piles by distance from A, which mixes the two ends of a row, so each row
    // is sorted again by pile number before a test reads positions by index.
    for (auto& [f, v] : m)
        std::sort(v.begin(), v.end(), [](const EntPPali* a, const EntPPali* b) { return a->Palo < b->Palo; });
    return m;
}

} // namespace

// Lays the plan with untouched parameters and checks the three orders other code can lean on: rows
// from left to right, piles numbered along each row, and the whole pile list by distance from A.
TEST(PianoPali, DefaultsGiveAHundredAndOneRowsOfAHundredPiles)
{
    TWork w;
    preparaLavoro(w, punto(100, 200), punto(100, 230)); // towards north
    ParametriPianoPali p;
    ASSERT_EQ(VKModPiantaPaliCreaFileNuove(w, p), EsitoPianoPali::Fatto);
    // 50 rows to the left, row 0 through A, 50 rows to the right and the reference pass make 102.
    ASSERT_EQ(w.LFile.size(), 102u);
    // Leftmost first: rows -50 ... 0, the reference pass, then 1 ... 50.
    EXPECT_EQ(w.LFile.front().Num, -50);
    // Rows -50 to -1 fill places 0 to 49, so row 0 is at 50. The reference pass lies on the same
    // line and comes just after it.
    EXPECT_EQ(w.LFile[50].Num, 0);
    EXPECT_EQ(w.LFile[51].Num, kFilaRiferimento);
    EXPECT_EQ(w.LFile.back().Num, 50);
    // Row -1 lies west of A -> B (its left), 2 m away.
    EXPECT_NEAR(w.LFile[49].PT1.Est, 98.0, 1e-9);
    const auto m = paliPerFila(w);
    ASSERT_EQ(m.size(), 101u);
    for (const auto& [fila, v] : m) {
        ASSERT_EQ(v.size(), 100u) << fila;
        EXPECT_EQ(v.front()->Palo, 1);
        EXPECT_EQ(v.back()->Palo, 100);
    }
    // Numbering starts at the rearmost pile: 50 piles lie behind A, so the one standing on A is
    // number 51, at index 50.
    const EntPPali* a = m.at(0)[50];
    EXPECT_EQ(a->Palo, 51);
    EXPECT_NEAR(a->Est, 100.0, 1e-9);
    EXPECT_NEAR(a->Nord, 200.0, 1e-9);
    // Sorted by the distance from A, equal distances in the order laid.
    for (std::size_t i = 1; i < w.LstPPali.size(); ++i) {
        ASSERT_LE(w.LstPPali[i - 1].DistAP, w.LstPPali[i].DistAP);
        // The comparison is exact on purpose: two piles tie only if their stored distances are
        // identical, and then the lower running number must come first, so the order is the same
        // on every run.
        if (w.LstPPali[i - 1].DistAP == w.LstPPali[i].DistAP) {
            ASSERT_LT(w.LstPPali[i - 1].Numero, w.LstPPali[i].Numero);
        }
    }
    EXPECT_EQ(w.LstPPali.front().DistAP, 0.0);
}

// Lays row 0 alone, with no rows beside it, and checks where its piles stand, their planned
// heights and where each field begins and ends.
TEST(PianoPali, FieldsSlopesAndHeightsAlongTheRow)
{
    struct Caso {
        const char* nome;
        ParametriPianoPali p;
        TPunti b;
        std::vector<double> lungo;  // positions of row 0's piles along A -> B
        std::vector<double> quote;  // their planned heights (empty: not checked)
        std::vector<std::pair<double, double>> campi; // the row's fields (start, end along A -> B)
    };
    ParametriPianoPali tre;
    tre.FileSx = 0;
    tre.FileDx = 0;
    // With piles 3 m apart, one behind A and two from A onwards give -3, 0 and 3. The next field
    // begins 5 m after the last pile, at 8, and the third at 14 + 5 = 19.
    tre.NumCampi = 3;
    tre.PaliAv = 2;
    tre.PaliIn = 1;
    tre.DistCampi = 5;
    // B lies 1 m lower over 30 m, so each 3 m step drops 0.1 m. Piles behind A follow the same
    // line upwards: the one at -6 m is planned at +0.2 m.
    ParametriPianoPali scende = tre;
    scende.NumCampi = 1;
    scende.PaliAv = 3;
    scende.PaliIn = 2;
    ParametriPianoPali pendio = scende;
    pendio.QuotaPali = 1;
    // With the slope option the 3 m are measured along the ground, not on the map. B is 30 m away
    // and 1 m higher, a slope length of sqrt(901), about 30.017 m, so a step covers 3 * 30 /
    // 30.017, about 2.998 m, on the map.
    const double s = 3.0 * 30.0 / std::sqrt(901.0);
    const std::vector<Caso> casi = {
        {"three fields", tre, punto(30, 0), {-3, 0, 3, 8, 11, 14, 19, 22, 25}, {}, {{-3, 3}, {8, 14}, {19, 25}}},
        {"falling heights", scende, punto(30, 0, -1), {-6, -3, 0, 3, 6}, {0.2, 0.1, 0.0, -0.1, -0.2}, {{-6, 6}}},
        {"slope spacing", pendio, punto(30, 0, 1), {-2 * s, -s, 0, s, 2 * s}, {}, {{-2 * s, 2 * s}}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        TWork w;
        // A is the origin and B lies due east, so a pile's east coordinate is directly its
        // position along the row and its north must stay 0.
        preparaLavoro(w, punto(0, 0), c.b);
        ASSERT_EQ(VKModPiantaPaliCreaFileNuove(w, c.p), EsitoPianoPali::Fatto);
        const auto m = paliPerFila(w);
        ASSERT_EQ(m.size(), 1u);
        const auto& v = m.at(0);
        ASSERT_EQ(v.size(), c.lungo.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Pile numbers run on across the gaps between fields; they do not start again at 1 in
            // each field.
            EXPECT_EQ(v[i]->Palo, static_cast<int>(i) + 1);
            EXPECT_NEAR(v[i]->Est, c.lungo[i], 1e-9);
            EXPECT_NEAR(v[i]->Nord, 0.0, 1e-9);
            if (!c.quote.empty()) {
                EXPECT_NEAR(v[i]->Quota, c.quote[i], 1e-9);
            }
        }
        std::vector<std::pair<double, double>> campi;
        // Each field is stored as a separate entry under the same row number, so three fields give
        // three entries numbered 0. The filter also leaves out the reference pass.
        for (const TFile& f : w.LFile)
            if (f.Num == 0)
                campi.emplace_back(f.PT1.Est, f.PT2.Est);
        std::sort(campi.begin(), campi.end());
        ASSERT_EQ(campi.size(), c.campi.size());
        for (std::size_t i = 0; i < campi.size(); ++i) {
            EXPECT_NEAR(campi[i].first, c.campi[i].first, 1e-9);
            EXPECT_NEAR(campi[i].second, c.campi[i].second, 1e-9);
        }
    }
}

// A refusal must come before anything is laid: the job keeps its reference pass and no piles, and
// the operator gets a message that is not empty.
TEST(PianoPali, ASpacingOfNothingOrAPlanTooBigIsRefusedWithNothingLaid)
{
    struct Caso {
        const char* nome;
        double distFile, distPali;
        std::int32_t fileSx;
        int testata;
        EsitoPianoPali atteso;
    };
    // Every ordered comparison with a NaN is false, so a check written as "refuse if below the
    // minimum" would let it through. This case guards against that.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The two size cases reach the limit by different ways. A million rows of 100 piles is about a
    // hundred million piles; with head lines the count comes from the polygon, 10 km across at 1
    // cm, again about a million rows.
    const std::vector<Caso> casi = {
        {"row spacing 0", 0.0, 3.0, 50, -1, EsitoPianoPali::SpaziaturaNonValida},
        {"pile spacing 0", 2.0, 0.0, 50, -1, EsitoPianoPali::SpaziaturaNonValida},
        {"negative", -2.0, 3.0, 50, -1, EsitoPianoPali::SpaziaturaNonValida},
        {"below a centimetre", 2.0, 0.005, 50, -1, EsitoPianoPali::SpaziaturaNonValida},
        {"not a number", nan, 3.0, 50, -1, EsitoPianoPali::SpaziaturaNonValida},
        {"head lines, row spacing 0", 0.0, 3.0, 50, 1, EsitoPianoPali::SpaziaturaNonValida},
        {"a million rows", 2.0, 3.0, 1000000, -1, EsitoPianoPali::TroppoGrande},
        {"head lines a centimetre apart over 10 km", 0.01, 3.0, 50, 1, EsitoPianoPali::TroppoGrande},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        TWork w;
        preparaLavoro(w, punto(0, 0), punto(0, 30));
        // The head lines are present in each case, but only the cases with the head-line switch at
        // 1 lay rows by them.
        w.Punti_ABPPali = {{{-5000, -10}, {5000, -10}, {5000, 40}, {-5000, 40}}};
        ParametriPianoPali p;
        p.DistFile = c.distFile;
        p.DistPali = c.distPali;
        p.FileSx = c.fileSx;
        p.Testata = c.testata;
        EXPECT_EQ(VKModPiantaPaliCreaFileNuove(w, p), c.atteso);
        EXPECT_EQ(w.LFile.size(), 1u);
        EXPECT_TRUE(w.LstPPali.empty());
        EXPECT_FALSE(MessaggioPianoPali(c.atteso).empty());
    }
}

// The settings and the live state both ask for head lines, slope and three fields, so only the
// mode can turn them off. Mode 6 with the same input then shows that the head-line request does
// get through elsewhere.
TEST(PianoPali, ModeEightNeverUsesHeadLinesFieldsOrSlope)
{
    Impostazioni imp;
    imp.ABTestata_ABPPali = true;
    imp.QuotaPali_ABPPali = true;
    imp.NumCampi_ABPPali = 3;
    StatoPiantaPali st;
    st.Testata = true;
    st.QuotaPali = true;
    st.NumCampi = 3;
    st.DistCampi = 5;
    st.VKModalita = 8;
    const ParametriPianoPali p8 = ParametriPianoPaliDa(imp, st);
    EXPECT_NE(p8.Testata, 1);
    EXPECT_NE(p8.QuotaPali, 1);
    EXPECT_LE(p8.NumCampi, 1);
    st.VKModalita = 6;
    const ParametriPianoPali p6 = ParametriPianoPaliDa(imp, st);
    EXPECT_EQ(p6.Testata, 1);
    EXPECT_EQ(p6.NumCampi, 0); // the head lines take the fields' place
}

namespace {

// Boost's cut of the row line (a long segment along A -> B through `da`)
// with the head-line polygon: the ends, or nothing.
std::optional<std::pair<BgPunto, BgPunto>> taglioBoost(const std::vector<PuntoTestata>& pol, PuntoTestata da, double th)
{
    BgPoligono poly;
    for (const PuntoTestata& p : pol)
        bg::append(poly.outer(), BgPunto(p.E, p.N));
    // Closes the ring and gives it the orientation the polygon type expects; Boost's intersection
    // can return wrong pieces without this.
    bg::correct(poly);
    // A segment of 100 km each way stands in for an endless line, far longer than the polygons in
    // these tests.
    BgLinea l{{da.E - 1e5 * std::cos(th), da.N - 1e5 * std::sin(th)},
              {da.E + 1e5 * std::cos(th), da.N + 1e5 * std::sin(th)}};
    BgLinee out;
    bg::intersection(l, poly, out);
    // A line that only touches a corner gives a piece of no length, which counts as a miss.
    if (out.empty() || bg::length(out) < 1e-6)
        return std::nullopt;
    BgPunto a = out.front().front(), b = out.back().back();
    return std::make_pair(a, b);
}

} // namespace

// Works out the expected rows independently, by moving a line sideways from A until Boost finds no
// cut, then compares count, numbers, ends and piles with the plan laid.
TEST(PianoPali, HeadLineRowsMatchBoostGeometrysCut)
{
    struct Caso {
        const char* nome;
        std::array<std::array<double, 2>, 4> testate;
        TPunti a, b;
        double distFile;
        std::size_t righe; // rows laid besides the reference pass
    };
    const std::vector<Caso> casi = {
        // T2 recorded in the same sense as T1: turned round, no bow-tie.
        {"rectangle, T2 same sense", {{{0, 0}, {20, 0}, {0, 30}, {20, 30}}}, punto(5, 5), punto(5, 25), 2.0, 10},
        {"rectangle, T2 reversed", {{{0, 0}, {20, 0}, {20, 30}, {0, 30}}}, punto(5, 5), punto(5, 25), 2.0, 10},
        // Axis-parallel T1, slanted T2, rows at 30 degrees.
        {"skewed", {{{0, 0}, {40, 0}, {50, 30}, {-5, 25}}}, punto(10, 5), punto(10 + 20 * std::cos(0.5236), 5 + 20 * std::sin(0.5236)), 3.0, 0},
        // Rows parallel to the head lines end on the side edges.
        {"rows parallel to the head lines", {{{0, 0}, {20, 0}, {20, 30}, {0, 30}}}, punto(5, 11), punto(15, 11), 4.0, 7},
        {"head lines far away", {{{100, 100}, {120, 100}, {120, 130}, {100, 130}}}, punto(5, 5), punto(5, 25), 2.0, 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        TWork w;
        preparaLavoro(w, c.a, c.b);
        w.Punti_ABPPali = c.testate;
        ParametriPianoPali p;
        p.Testata = 1;
        p.DistFile = c.distFile;
        p.DistPali = 1.5;
        ASSERT_EQ(VKModPiantaPaliCreaFileNuove(w, p), EsitoPianoPali::Fatto);
        const std::vector<PuntoTestata> pol = PoligonoTestate(c.testate);
        // The job keeps the head lines as the polygon was laid.
        for (std::size_t i = 0; i < 4; ++i) {
            // Compared exactly, because the corners are copied and not recomputed. In the first
            // case T2 goes in as (0, 30), (20, 30) and must be stored as (20, 30), (0, 30).
            EXPECT_EQ(w.Punti_ABPPali[i][0], pol[i].E);
            EXPECT_EQ(w.Punti_ABPPali[i][1], pol[i].N);
        }
        const double th = std::atan2(c.b.Nord - c.a.Nord, c.b.Est - c.a.Est);
        // The oracle: rows each side until the first that misses.
        std::vector<std::pair<int, double>> attese; // number, offset to the left
        // The left side starts with the row through A, which is number -1 here, and the right side
        // starts at 1, so a head-line plan has no row 0. For the first rectangle the left rows are
        // at east 5, 3 and 1, the right ones at 7 to 19: ten in all.
        for (int k = 0;; ++k) {
            if (!taglioBoost(pol, {c.a.Est - k * c.distFile * std::sin(th), c.a.Nord + k * c.distFile * std::cos(th)}, th))
                break;
            attese.emplace_back(-(k + 1), k * c.distFile);
        }
        for (int k = 1;; ++k) {
            if (!taglioBoost(pol, {c.a.Est + k * c.distFile * std::sin(th), c.a.Nord - k * c.distFile * std::cos(th)}, th))
                break;
            attese.emplace_back(k, -k * c.distFile);
        }
        // A zero in the table means the count is taken from Boost's cut alone.
        if (c.righe > 0) {
            EXPECT_EQ(attese.size(), c.righe);
        }
        ASSERT_EQ(w.LFile.size(), attese.size() + 1);
        const auto m = paliPerFila(w);
        std::optional<double> faseComune;
        for (const auto& [num, scosta] : attese) {
            SCOPED_TRACE(num);
            const int i = VKModPtABTrovaIndiceFila(w.LFile, num);
            ASSERT_GE(i, 0);
            const TFile& f = w.LFile[static_cast<std::size_t>(i)];
            const auto t = taglioBoost(pol, {c.a.Est - scosta * std::sin(th), c.a.Nord + scosta * std::cos(th)}, th);
            ASSERT_TRUE(t);
            // Same ends, in whichever order the edges gave them.
            const std::set<std::pair<long, long>> boost{
                {std::lround(t->first.x() * 1e6), std::lround(t->first.y() * 1e6)},
                {std::lround(t->second.x() * 1e6), std::lround(t->second.y() * 1e6)}};
            // Ends are rounded to whole micrometres so that they compare as integers, and sets are
            // used so that the order of the two ends does not matter.
            const std::set<std::pair<long, long>> nostri{
                {std::lround(f.PT1.Est * 1e6), std::lround(f.PT1.Nord * 1e6)},
                {std::lround(f.PT2.Est * 1e6), std::lround(f.PT2.Nord * 1e6)}};
            EXPECT_EQ(nostri, boost);
            // Piles on the row between its ends, all at A's height, in the
            // same phase on every row, numbered on along the row.
            ASSERT_TRUE(m.count(num));
            const double lung = Distanza2D(f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord);
            // The count depends on where the first pile falls: a 30 m row at 1.5 m holds 20 piles,
            // or 21 if one stands on each end. Hence the slack of one.
            EXPECT_NEAR(static_cast<double>(m.at(num).size()), lung / 1.5, 1.0 + 1e-9);
            for (const EntPPali* q : m.at(num)) {
                // Distance from A measured along the row direction; its fraction of a pile spacing
                // is the phase, the same for piles side by side on neighbouring rows.
                const double lungo = (q->Est - c.a.Est) * std::cos(th) + (q->Nord - c.a.Nord) * std::sin(th);
                const double fase = lungo / 1.5 - std::floor(lungo / 1.5);
                if (!faseComune)
                    faseComune = fase;
                // Phases wrap round: 0.9999999 and 0 are practically equal although their
                // difference is nearly 1. The remainder brings such a difference back close to 0.
                EXPECT_NEAR(std::remainder(fase - *faseComune, 1.0), 0.0, 1e-6);
                EXPECT_EQ(q->Quota, c.a.Quota);
                // A pile on the row's line that is no farther than the row's length from either
                // end must lie between the two ends.
                EXPECT_LE(Distanza2D(q->Est, q->Nord, f.PT1.Est, f.PT1.Nord), lung + 1e-6);
                EXPECT_LE(Distanza2D(q->Est, q->Nord, f.PT2.Est, f.PT2.Nord), lung + 1e-6);
            }
        }
    }
}

// Follows the offset step from preview to repeated application, then sideways placement on the
// machine, and last the lock that holds the rows while the piles move.
TEST(PianoPali, OffsetPreviewAndApply)
{
    TWork w;
    preparaLavoro(w, punto(0, 0), punto(30, 0));
    ParametriPianoPali p;
    p.FileSx = 1;
    p.FileDx = 1;
    p.PaliAv = 2;
    p.PaliIn = 1;
    ASSERT_EQ(VKModPiantaPaliCreaFileNuove(w, p), EsitoPianoPali::Fatto);
    const std::vector<EntPPali> prima = w.LstPPali;
    const std::vector<TFile> filePrima = w.LFile;

    ParametriOffsetPali o;
    o.OffSetLarg = 0.5;
    o.DirCorrente = 0.0;   // along A -> B
    o.OffsetColloc = 9;    // no placement
    o.EstLav = 0;
    o.NordLav = 12;        // 12 m from every pile
    CElemVK ogg;
    VKModPiantaPaliRicalcolaFile(w, true, o, &ogg);
    int linee = 0, punti = 0;
    for (const auto& x : ogg.Copia().LOgg) {
        linee += x.Tipo == tipo_ogg::Offset;
        punti += x.Tipo == tipo_ogg::OffPnt;
    }
    // The preview draws one line for each stored row, the reference pass included.
    EXPECT_EQ(linee, static_cast<int>(w.LFile.size()));
    EXPECT_EQ(punti, 0);
    EXPECT_EQ(w.LstPPali, prima); // a preview changes nothing

    // Along the rows, twice; travelling against A -> B turns the sign.
    VKModPiantaPaliRicalcolaFile(w, false, o, nullptr);
    // Steps add up: two of 0.5 m make an offset of 1.0 m, and piles, rows and A all move by that
    // total. The checks by index also need the step to keep the order of the lists.
    VKModPiantaPaliRicalcolaFile(w, false, o, nullptr);
    EXPECT_DOUBLE_EQ(w.OffSetDist, 1.0);
    EXPECT_NEAR(w.LstPPali[0].Est, prima[0].Est + 1.0, 1e-9);
    EXPECT_NEAR(w.LFile[0].PT1.Est, filePrima[0].PT1.Est + 1.0, 1e-9);
    EXPECT_NEAR(w.ModPtA.Est, 1.0, 1e-9);
    o.DirCorrente = std::numbers::pi;
    // The step follows the travel direction. Heading back towards A, the same 0.5 m is taken off,
    // so 1.0 becomes 0.5.
    VKModPiantaPaliRicalcolaFile(w, false, o, nullptr);
    EXPECT_DOUBLE_EQ(w.OffSetDist, 0.5);

    // Placed onto the machine sideways: row 0 then runs through it.
    TWork v;
    // A new job, so no offset is carried over from the steps above.
    preparaLavoro(v, punto(0, 0), punto(30, 0));
    ASSERT_EQ(VKModPiantaPaliCreaFileNuove(v, p), EsitoPianoPali::Fatto);
    o.DirCorrente = 0.0;
    o.OffsetColloc = 0;
    o.EstLav = 7;
    o.NordLav = -3.5;
    VKModPiantaPaliRicalcolaFile(v, false, o, nullptr);
    // Placement acts across the rows only: A takes the machine's north, -3.5, but not its east of
    // 7.
    EXPECT_NEAR(v.ModPtA.Nord, -3.5, 1e-9);
    EXPECT_NEAR(v.ModPtA.Est, 0.5, 1e-9); // the operator's offset along the rows
    // With the lock the rows stay and the piles move.
    v.OffSetBlock = true;
    o.OffsetPaliDX = true;
    const double filaPrima = v.LFile[0].PT1.Nord;
    const double paloPrima = v.LstPPali[0].Nord;
    VKModPiantaPaliRicalcolaFile(v, false, o, nullptr);
    EXPECT_EQ(v.LFile[0].PT1.Nord, filaPrima);
    // Travelling east, right is south, so a step of 0.5 m to the right lowers the pile's north by
    // 0.5.
    EXPECT_NEAR(v.LstPPali[0].Nord, paloPrima - 0.5, 1e-9);
}

// Without turning T2, the first case would join (20, 0) to (0, 30) and (20, 30) to (0, 0), and
// these two sides would cross at (10, 15).
TEST(PianoPali, HeadLinePolygonNeverCrossesItself)
{
    struct Caso {
        const char* nome;
        std::array<std::array<double, 2>, 4> testate;
        std::vector<PuntoTestata> atteso;
    };
    const std::vector<Caso> casi = {
        {"T2 the same way as T1: turned", {{{0, 0}, {20, 0}, {0, 30}, {20, 30}}}, {{0, 0}, {20, 0}, {20, 30}, {0, 30}}},
        {"T2 the other way: kept", {{{0, 0}, {20, 0}, {20, 30}, {0, 30}}}, {{0, 0}, {20, 0}, {20, 30}, {0, 30}}},
        {"slanted, same way: turned", {{{0, 0}, {40, 0}, {-5, 25}, {50, 30}}}, {{0, 0}, {40, 0}, {50, 30}, {-5, 25}}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(PoligonoTestate(c.testate), c.atteso);
        BgPoligono poly;
        for (const PuntoTestata& p : PoligonoTestate(c.testate))
            bg::append(poly.outer(), BgPunto(p.E, p.N));
        // This only closes the ring and sets its orientation. It cannot undo a crossing, so a
        // bow-tie would still fail the validity check, whatever the expected table says.
        bg::correct(poly);
        EXPECT_TRUE(bg::is_valid(poly));
    }
}

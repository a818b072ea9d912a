// The job model: creation, emptying and release with passes, points,
// section coverage and curves; the copy operations; the track list.
// labels: model

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/chunked_list.h"
#include "core/lavoro.h"
#include "core/lavoro_corrente.h"

namespace velkor {
namespace {

TPunti punto(double e, double n, const char* nota = "")
{
    TPunti p;
    p.Est = e;
    p.Nord = n;
    p.Nota = nota;
    p.LargAttStr = "-2.00;2.00";
    p.Data = "20240501";
    p.Ora = "10:11:12";
    return p;
}

TFile passata(int num, double x)
{
    TFile f;
    f.Num = num;
    f.PT1 = punto(x, 0);
    f.PT2 = punto(x, 100);
    f.First = punto(x, 1);
    f.Last = punto(x, 99);
    f.DistSx = 2;
    f.DistDx = 2;
    f.Pezzo = 3;
    f.Classe = 4;
    f.Tmp = 5;
    f.LPtPrg = {punto(x, 0), punto(x, 50), punto(x, 100)};
    TPassataSez s;
    s.CodSez = "A";
    s.DstAssMin = -2;
    s.DstAssMax = 0;
    s.DstAssMed = -1;
    s.Dentro = true;
    s.LProgSez = {TProgPassSez(0, 40, x, 0, x, 40), TProgPassSez(60, 100, x, 60, x, 100)};
    f.LInfoSez = {s, s};
    return f;
}

// A job with something in every list and every counter.
std::unique_ptr<TWork> lavoroPieno()
{
    auto w = std::make_unique<TWork>(TWorkInizio{"20240501", "812", "Orvalenzia B", "ITA"});
    w->Nome = "Field7";
    w->Descrizione = "d";
    w->Cliente = "c";
    w->Campo = "f";
    w->Operatore = "o";
    w->TipoLav = "t";
    w->TipoMat = "m";
    w->Coltura = "k";
    w->FileDXFImportato = "a.dxf";
    w->FileDXFDisegnato = "b.dxf";
    w->Perimetro = w->Area = w->AreaFatta = w->DistFatta = 1;
    w->LitriTot = w->LitriFatti = w->TmpPerimParz = w->TmpAreaParz = 1;
    w->Modalita = 2;
    w->SubModalita = 12;
    w->Fase = w->SubFase = w->SecTotali = w->FilaCorr = w->FileFatte = w->PaliFatti = 3;
    w->ModPtA = punto(1, 1);
    w->ModPtB = punto(2, 2);
    w->Centro = punto(3, 3);
    w->RilMinX = w->RilMinY = w->RilMaxX = w->RilMaxY = 4;
    w->PausaX = w->PausaY = w->PausaDir = 5;
    w->NAttrezzo = 2;
    w->Agganciato = 100;
    w->PInizFila = 1;
    w->Ripreso = 1;
    w->OffSetDist = 6;
    w->OffSetVal = 7;
    w->SumOffSetSx = 8;
    w->IsWorking = w->InPausa = w->IsInternoCont = w->IsInternoContPrec = true;
    w->IsLargIniz = false;
    for (int i = 0; i < 5000; ++i)
        w->LPunti.push_back(punto(i * 0.2, 0, i == 0 ? "BEGIN_JOB" : ""));
    w->LContInt = {punto(0, 0), punto(1, 0)};
    w->LContEst = {punto(0, 0)};
    w->LPassateCont = {passata(1, 0)};
    w->LFile = {passata(-100000, 0), passata(1, 4), passata(2, 8)};
    w->Curve = {CCurva(1, 2, {punto(4, 100), punto(6, 102), punto(8, 100)})};
    w->CurveFile = {CCurva(1, 2, {punto(4, 0)})};
    w->CurvaSgan = {CCurva(2, 3, {punto(8, 0)})};
    w->ExtraInclin = w->ExtraKili = w->ExtraPiante = "x";
    w->LstPPali = {EntPPali{1, 1, 1, 0, 0, 0, 0.5, 0, "_OK_"}};
    w->DXFTracciamento = 2;
    w->DXFStrade = -1;
    w->DXFNomeTracc = "piece|1";
    w->DXFLineList = {"L1"};
    w->DXFFailedList = {"F1"};
    w->Campitor.LargMax = 12;
    w->BaseRTK.StazID = "0042";
    return w;
}

TEST(Work, NewJob)
{
    TWork w(TWorkInizio{"20240501", "812", "Orvalenzia B", "ITA"});
    EXPECT_EQ(w.DataIniz, "20240501");
    EXPECT_EQ(w.Ver_BuildCrea, "1");
    EXPECT_EQ(w.Ver_BuildSave, "812");
    EXPECT_EQ(w.Ver_PrgName, "Orvalenzia B");
    EXPECT_EQ(w.Ver_LangCode, "ITA");
    EXPECT_EQ(w.ModPtA.Fase, -1); // created cleared
    EXPECT_EQ(w.Centro.Fase, -1);
    EXPECT_EQ(w.PassRifM2, 1);
    EXPECT_EQ(w.NLast, 2);
    EXPECT_TRUE(w.IsLargIniz);
    EXPECT_TRUE(w.LPunti.empty());
    EXPECT_DOUBLE_EQ(w.Campitor.LargMax, 4.0);
    EXPECT_FALSE(w.SonoTutteFileFatte()); // no passes
}

// Which fields Empty resets and which it keeps.
TEST(Work, EmptyResetsTheWorkAndKeepsTheSetUp)
{
    std::unique_ptr<TWork> w = lavoroPieno();
    w->Empty();

    struct Check {
        const char* what;
        std::function<bool(const TWork&)> ok;
    };
    const Check reset[] = {
        {"texts", [](const TWork& j) { return j.Descrizione.empty() && j.Cliente.empty() && j.Campo.empty() &&
                                              j.Operatore.empty() && j.TipoLav.empty() && j.TipoMat.empty() &&
                                              j.Coltura.empty() && j.DataIniz.empty() && j.FileDXFImportato.empty() &&
                                              j.FileDXFDisegnato.empty(); }},
        {"counters", [](const TWork& j) { return j.Perimetro == 0 && j.Area == 0 && j.AreaFatta == 0 &&
                                                 j.DistFatta == 0 && j.LitriTot == 0 && j.LitriFatti == 0 &&
                                                 j.TmpPerimParz == 0 && j.TmpAreaParz == 0; }},
        {"phase", [](const TWork& j) { return j.Fase == 0 && j.SubFase == 0 && j.SecTotali == 0 && j.FilaCorr == 0 &&
                                              j.FileFatte == 0 && j.PaliFatti == 0; }},
        {"A and B", [](const TWork& j) { return j.ModPtA.Est == 0 && j.ModPtA.Fase == -1 && j.ModPtB.Nord == 0 &&
                                                j.ModPtB.Fase == -1 && j.ModPtA.LargAttStr == "-2.00;2.00"; }},
        {"extent and pause", [](const TWork& j) { return j.RilMinX == 0 && j.RilMaxY == 0 && j.PausaX == 0 &&
                                                         j.PausaY == 0 && j.PausaDir == 0; }},
        {"hook", [](const TWork& j) { return j.NAttrezzo == 0 && j.Agganciato == 0 && j.PInizFila == 0 &&
                                             j.Ripreso == 0 && j.OffSetDist == 0; }},
        {"flags", [](const TWork& j) { return !j.IsWorking && !j.InPausa && !j.IsInternoCont &&
                                              !j.IsInternoContPrec && j.IsLargIniz; }},
        {"lists", [](const TWork& j) { return j.LPunti.empty() && j.LContInt.empty() && j.LContEst.empty() &&
                                              j.LPassateCont.empty() && j.LFile.empty(); }},
        {"curves", [](const TWork& j) { return j.Curve.empty() && j.CurveFile.empty() && j.CurvaSgan.empty(); }},
        {"devices and DXF", [](const TWork& j) { return j.ExtraInclin.empty() && j.ExtraKili.empty() &&
                                                        j.ExtraPiante.empty() && j.LstPPali.empty() &&
                                                        j.DXFTracciamento == 0 && j.DXFStrade == 0 &&
                                                        j.DXFNomeTracc.empty() && j.DXFLineList.empty() &&
                                                        j.DXFFailedList.empty(); }},
    };
    const Check kept[] = {
        {"name and versions", [](const TWork& j) { return j.Nome == "Field7" && j.Ver_BuildCrea == "1" &&
                                                          j.Ver_BuildSave == "812" && j.Ver_PrgName == "Orvalenzia B" &&
                                                          j.Ver_LangCode == "ITA"; }},
        {"mode", [](const TWork& j) { return j.Modalita == 2 && j.SubModalita == 12; }},
        {"offsets", [](const TWork& j) { return j.OffSetVal == 7 && j.SumOffSetSx == 8; }},
        {"centre", [](const TWork& j) { return j.Centro.Est == 3; }},
        {"tool copy and base", [](const TWork& j) { return j.Campitor.LargMax == 12 && j.BaseRTK.StazID == "0042"; }},
    };
    for (const Check& c : reset)
        EXPECT_TRUE(c.ok(*w)) << "reset: " << c.what;
    for (const Check& c : kept)
        EXPECT_TRUE(c.ok(*w)) << "kept: " << c.what;

    // The emptied job is usable again.
    w->LPunti.push_back(punto(1, 1));
    w->Curve.push_back(CCurva(1, 2, {punto(0, 0)}));
    w->CurvesClear();
    w->CurvesClear(); // on an empty list: nothing
    EXPECT_TRUE(w->Curve.empty());
    EXPECT_EQ(w->LPunti.size(), 1u);
}

TEST(Work, PassOperations)
{
    TWork w;
    const TFile p = passata(1, 4);
    w.AggiungiFilaDa(p, 0, true);
    w.AggiungiFilaDa(passata(2, 8), 1, false);
    ASSERT_EQ(w.LFile.size(), 2u);
    EXPECT_EQ(w.LFile[0].Num, 2); // not appended: at the front
    EXPECT_EQ(w.LFile[0].Fatta, 1);
    EXPECT_EQ(w.LFile[1].Tmp, 0); // Tmp is not copied
    EXPECT_EQ(w.LFile[1].LInfoSez.size(), 2u);
    EXPECT_FALSE(w.SonoTutteFileFatte());
    w.LFile[1].Fatta = 1;
    EXPECT_TRUE(w.SonoTutteFileFatte());

    // A pass added from the job's own list.
    w.AggiungiFilaDa(w.LFile[0], 1, true);
    EXPECT_EQ(w.LFile.back().Num, 2);
    EXPECT_EQ(w.LFile.back().LPtPrg.size(), 3u);
}

TEST(Work, CopiesOwnTheirPoints)
{
    const TFile src = passata(5, 10);
    TFile copy;
    copy.LPtPrg = {punto(99, 99)}; // not emptied by the copy
    copy.CopiaDa(src);
    EXPECT_EQ(copy.Num, 5);
    EXPECT_EQ(copy.Pezzo, 3);
    EXPECT_EQ(copy.Classe, 4);
    EXPECT_EQ(copy.LPtPrg.size(), 4u);
    ASSERT_EQ(copy.LInfoSez.size(), 2u);
    EXPECT_FALSE(copy.LInfoSez[0].Dentro); // not copied
    EXPECT_EQ(copy.LInfoSez[0].LProgSez.size(), 2u);
    copy.PT1.Est = -1;
    copy.LInfoSez[0].LProgSez[0].PIniz.Est = -1;
    EXPECT_DOUBLE_EQ(src.PT1.Est, 10);
    EXPECT_DOUBLE_EQ(src.LInfoSez[0].LProgSez[0].PIniz.Est, 10);

    // Copying a pass onto itself appends its own lists once.
    TFile self = passata(1, 0);
    self.CopiaDa(self);
    EXPECT_EQ(self.LPtPrg.size(), 6u);
    EXPECT_EQ(self.LInfoSez.size(), 4u);
    TPassataSez ps = src.LInfoSez[0];
    ps.CopiaDa(ps);
    EXPECT_EQ(ps.LProgSez.size(), 4u);

    TProgPassSez stretch(1, 2, 3, 4, 5, 6);
    EXPECT_DOUBLE_EQ(stretch.PFine.Nord, 6);
    TProgPassSez s2;
    s2.CopiaDa(stretch);
    EXPECT_EQ(s2, stretch);

    TPunti c;
    c.Est = 3;
    c.Nord = 4;
    EXPECT_DOUBLE_EQ(passata(1, 0).CalcolaRaggio(c), 5.0); // PT1 (0, 0) to the centre (3, 4)
}

TEST(Work, PointAzzera)
{
    TPunti p = punto(1, 2, "PASS_START");
    p.Fase = 3;
    p.RunningColor = 1;
    p.Azzera();
    EXPECT_EQ(p.Fase, -1);
    EXPECT_EQ(p.LargAttStr, "-2.00;2.00");
    EXPECT_EQ(p.Nota, "");
    EXPECT_EQ(p.Ora, "");
    EXPECT_EQ(p.Est, 0.0);
    EXPECT_EQ(p.RunningColor, 0x00FF00);
    EXPECT_EQ(p.FinalColor, 0x008000);
    EXPECT_EQ(TPunti().Fase, 0);
}

TEST(Work, ReleasingATemporaryJobLeavesTheCurrentOneAlone)
{
    LavoroCorrente corrente;
    corrente.Sostituisci(lavoroPieno());
    {
        std::unique_ptr<TWork> temp = lavoroPieno(); // a job loaded for its companion file
        temp->Curve.push_back(CCurva(7, 8, {punto(1, 1)}));
        temp->CurvesClear();
    }
    auto r = corrente.Leggi();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Curve.size(), 1u);
    EXPECT_EQ(r->Curve[0].LPtCurva.size(), 3u);
    EXPECT_EQ(r->LPunti.size(), 5000u);
    EXPECT_EQ(r->LPunti[0].Nota, "BEGIN_JOB");
}

TEST(Work, CurrentJobAccess)
{
    LavoroCorrente corrente;
    EXPECT_FALSE(corrente.Leggi());
    EXPECT_FALSE(corrente.AccodaPunto(punto(0, 0))); // no job open
    EXPECT_THROW(corrente.Work(), std::logic_error); // not without the lock
    auto old = corrente.Sostituisci(std::make_shared<TWork>());
    EXPECT_EQ(old, nullptr);
    EXPECT_TRUE(corrente.AccodaPunto(punto(1, 1)));
    {
        auto w = corrente.Scrivi();
        ASSERT_TRUE(w);
        w->FilaCorr = 4;
        EXPECT_NE(corrente.Work(), nullptr); // under the hold
        // A replacement inside our own pause nests in it.
        auto prev = corrente.Sostituisci(std::make_shared<TWork>());
        EXPECT_EQ(prev->FilaCorr, 4);
    }
    auto r = corrente.Leggi();
    EXPECT_EQ(r->FilaCorr, 0);
}

TEST(ChunkedList, GrowsAcrossChunksAndEmpties)
{
    ChunkedList<int, 4, 3> l;
    EXPECT_EQ(l.back(), nullptr);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(l.push_back(i));
    EXPECT_FALSE(l.push_back(12)); // full: not kept
    EXPECT_EQ(l.size(), 12u);
    EXPECT_EQ(*l.back(), 11);
    int sum = 0;
    for (int v : l)
        sum += v;
    EXPECT_EQ(sum, 66);
    EXPECT_THROW(static_cast<void>(l[12]), std::out_of_range);
    l.Modifica(5) = 50;
    EXPECT_EQ(l[5], 50);
    l.Svuota();
    EXPECT_TRUE(l.empty());
    EXPECT_THROW(static_cast<void>(l[0]), std::out_of_range);
    EXPECT_TRUE(l.push_back(7));
    EXPECT_EQ(l[0], 7);
}

TEST(InternedTextTest, EqualTextsShareOneCopy)
{
    TPunti a;
    TPunti b;
    a.Nota = std::string("PASS_") + "END";
    b.Nota = "PASS_END";
    EXPECT_EQ(&a.Nota.str(), &b.Nota.str());
    EXPECT_TRUE(a.Nota == "PASS_END");
    EXPECT_TRUE(TPunti().Nota.empty());
    EXPECT_EQ(a, b);
}

} // namespace
} // namespace velkor

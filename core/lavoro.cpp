#include "core/lavoro.h"

#include <atomic>
#include <mutex>

#include "core/funzioni_math.h"

namespace velkor {

void TPunti::Azzera()
{
    const InternedText strips = LargAttStr;
    *this = TPunti();
    LargAttStr = strips;
    Fase = -1;
}

TProgPassSez::TProgPassSez(double PrgIn, double PrgFi, double epi, double npi, double epf, double npf)
    : ProgIniz(PrgIn), ProgFine(PrgFi)
{
    PIniz.Est = epi;
    PIniz.Nord = npi;
    PFine.Est = epf;
    PFine.Nord = npf;
}

void TProgPassSez::CopiaDa(const TProgPassSez& El)
{
    ProgIniz = El.ProgIniz;
    ProgFine = El.ProgFine;
    PIniz.CopiaDa(El.PIniz);
    PFine.CopiaDa(El.PFine);
}

void TPassataSez::CopiaDa(const TPassataSez& El)
{
    // Copied aside first: El may be this record.
    const std::vector<TProgPassSez> stretches = El.LProgSez;
    CodSez = El.CodSez;
    DstAssMin = El.DstAssMin;
    DstAssMax = El.DstAssMax;
    DstAssMed = El.DstAssMed;
    for (const TProgPassSez& s : stretches) {
        TProgPassSez copy;
        copy.CopiaDa(s);
        LProgSez.push_back(std::move(copy));
    }
}

void TFile::CopiaLInfoSezDa(const std::vector<TPassataSez>& LstPS)
{
    // Copied aside first: LstPS may be this pass's own list.
    const std::vector<TPassataSez> records = LstPS;
    for (const TPassataSez& ps : records) {
        TPassataSez copy;
        copy.CopiaDa(ps);
        LInfoSez.push_back(std::move(copy));
    }
}

void TFile::CopiaDa(const TFile& El)
{
    const std::vector<TPunti> projected = El.LPtPrg;
    Num = El.Num;
    PT1.CopiaDa(El.PT1);
    PT2.CopiaDa(El.PT2);
    First.CopiaDa(El.First);
    Last.CopiaDa(El.Last);
    DistSx = El.DistSx;
    DistDx = El.DistDx;
    Fatta = El.Fatta;
    Classe = El.Classe;
    Pezzo = El.Pezzo;
    CopiaLInfoSezDa(El.LInfoSez);
    LPtPrg.insert(LPtPrg.end(), projected.begin(), projected.end());
}

double TFile::CalcolaRaggio(const TPunti& Centro) const
{
    return Distanza2D(PT1.Est, PT1.Nord, Centro.Est, Centro.Nord);
}

CCurva::CCurva(std::int32_t P1, std::int32_t P2, std::vector<TPunti> LPt)
    : Pass1(P1), Pass2(P2), LPtCurva(std::move(LPt))
{
}

TWork::TWork(const TWorkInizio& inizio)
    : Ver_BuildSave(inizio.VKBuild), Ver_PrgName(inizio.TitoloFinP), Ver_LangCode(inizio.LangCode),
      DataIniz(inizio.Oggi)
{
    ModPtA.Azzera();
    ModPtB.Azzera();
    Centro.Azzera();
}

void TWork::Empty()
{
    // 1. Texts (Nome and the four version texts stay).
    Descrizione.clear();
    Cliente.clear();
    Campo.clear();
    Operatore.clear();
    TipoLav.clear();
    TipoMat.clear();
    Coltura.clear();
    DataIniz.clear();
    FileDXFImportato.clear();
    FileDXFDisegnato.clear();
    // 2. Counters.
    Perimetro = 0.0;
    Area = 0.0;
    AreaFatta = 0.0;
    DistFatta = 0.0;
    LitriTot = 0.0;
    LitriFatti = 0.0;
    TmpPerimParz = 0.0;
    TmpAreaParz = 0.0;
    Fase = 0;
    SubFase = 0;
    SecTotali = 0;
    FilaCorr = 0;
    FileFatte = 0;
    PaliFatti = 0;
    // 3. Points A and B (the centre stays).
    ModPtA.Azzera();
    ModPtB.Azzera();
    // 4. Extent, pause, hook state and flags.
    RilMinX = 0.0;
    RilMinY = 0.0;
    RilMaxX = 0.0;
    RilMaxY = 0.0;
    PausaX = 0.0;
    PausaY = 0.0;
    PausaDir = 0.0;
    NAttrezzo = 0;
    Agganciato = 0;
    PInizFila = 0;
    Ripreso = 0;
    OffSetDist = 0.0;
    IsWorking = false;
    InPausa = false;
    IsInternoCont = false;
    IsInternoContPrec = false;
    IsLargIniz = true;
    // 5. Track, contours and passes.
    LPunti.Svuota();
    LContInt.clear();
    LContEst.clear();
    LPassateCont.clear();
    LFile.clear();
    // 6. Curves.
    CurvesClear();
    CurveFile.clear();
    CurvaSgan.clear();
    // 7. Device texts, piles and the DXF data.
    for (std::string* s : {&ExtraInclin, &ExtraVolt, &ExtraPress, &ExtraPross, &ExtraUltras, &ExtraInclMtr,
                           &ExtraLitri, &ExtraLivello, &ExtraSezione, &ExtraTemps, &ExtraGasolio, &ExtraCont,
                           &ExtraKili, &ExtraBalle, &ExtraPiante})
        s->clear();
    LstPPali.clear();
    DXFTracciamento = 0;
    DXFStrade = 0;
    DXFNomeTracc.clear();
    for (std::vector<std::string>* l : {&DXFDrawList, &DXFLineList, &DXFVertexPolylineList, &DXFPointList,
                                        &DXFTextList, &DXFTraccList, &DXFFailedList})
        l->clear();
}

void TWork::AggiungiFilaDa(const TFile& Pass, std::uint8_t Fatta, bool Appendi)
{
    TFile copy;
    copy.CopiaDa(Pass);
    copy.Fatta = Fatta;
    if (Appendi)
        LFile.push_back(std::move(copy));
    else
        LFile.insert(LFile.begin(), std::move(copy));
}

bool TWork::SonoTutteFileFatte() const
{
    if (LFile.empty())
        return false;
    for (const TFile& f : LFile)
        if (f.Fatta != 1)
            return false;
    return true;
}

void TWork::CurvesClear()
{
    for (CCurva& c : Curve)
        c.Svuota();
    Curve.clear();
}

namespace {

// One lock for the stretch name of every job: it is written at most once a
// frame, and only when the vehicle enters or leaves a stretch.
std::mutex& lavoroMutexNomeTracc()
{
    static std::mutex m;
    return m;
}

} // namespace

std::int32_t TracciamentoDXF(const TWork& w)
{
    return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(w.DXFTracciamento)).load(std::memory_order_relaxed);
}

std::string NomeTracciamentoDXF(const TWork& w)
{
    const std::lock_guard<std::mutex> g(lavoroMutexNomeTracc());
    return w.DXFNomeTracc;
}

void ImpostaTracciamentoDXF(TWork& w, std::int32_t stato, const std::string& nome)
{
    std::atomic_ref<std::int32_t>(w.DXFTracciamento).store(stato, std::memory_order_relaxed);
    if (w.DXFNomeTracc == nome)
        return;
    const std::lock_guard<std::mutex> g(lavoroMutexNomeTracc());
    w.DXFNomeTracc = nome;
}

} // namespace velkor

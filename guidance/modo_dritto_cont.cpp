#include "guidance/modo_dritto_cont.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

#include "core/bottoni.h"
#include "core/elementi_mappa.h"
#include "core/funzioni_grafiche.h"
#include "core/funzioni_math.h"
#include "core/impostazioni.h"
#include "core/log_errori.h"
#include "core/view_porta.h"
#include "guidance/barra_offset_ab.h"
#include "guidance/contorno_campo.h"
#include "guidance/crea_sezioni.h"
#include "guidance/direzioni.h"
#include "guidance/salva_punto.h"

namespace velkor {

namespace {

constexpr double kPiDc = std::numbers::pi;
constexpr int kDurataMsgDc = 5;       // s
constexpr int kDurataMsgPuntoDc = 10; // s
constexpr double kRaggioTocco = 30.0; // pixels of the snap onto the track
constexpr double kVicinoAB = 1.0;     // m: a point this near the other clears it
constexpr double kLimiteCurva = 10000.0;
constexpr platform::Tick kAttesaFineLavoroDc = 1000;
constexpr std::int32_t kBlu = 16711680, kAcqua = 16776960, kBianco = 16777215, kVerdeDc = 65280,
                       kVerdeScuro = 32768, kArgento = 12632256, kGrigio = 8421504, kRossoDc = 255;
constexpr std::uint8_t kBtnMuto = 5; // drawn, never answers
constexpr std::string_view kMsgSpaziatura = "Cannot create new row: working width is zero";
constexpr std::string_view kMsgTroppe = kMsgLineeTroppe;

bool impostato(const TPunti& p) { return !p.Nota.view().empty(); }

TPunti puntoAB(double E, double N, std::string_view nota)
{
    TPunti p = PuntoContorno(E, N);
    p.Nota = InternedText(nota);
    return p;
}

} // namespace

ModoDrittoCont::ModoDrittoCont(ContestoDrittoCont c)
    : c_(std::move(c)), bordo_(c_.Contorno, VarianteDrittoCont())
{
    VarianteContorno& v = bordo_.Variante();
    v.FineInitFase0 = [this] { VKModDrittoCont_BtABDuranteCont(); };
    v.DopoAnelli = [this](std::int64_t, bool) { VKModDrittoCont_A_B_Cont(true); };
}

std::shared_ptr<ModoDrittoCont> RegistraModoDrittoCont(RegistroModalita& registro, MotoreAggancio* motore,
                                                        ContestoDrittoCont c,
                                                        std::function<CicloAggancio(platform::Tick)> ciclo)
{
    auto modo = std::make_shared<ModoDrittoCont>(std::move(c));
    modo->ImpostaMotore(motore, CicloContorno(std::move(ciclo)));
    registro.Registra(3, modo);
    if (motore)
        motore->ImpostaOperazioniModo(3, modo->OperazioniAggancio());
    return modo;
}

void ModoDrittoCont::ImpostaMotore(MotoreAggancio* m,
                                   std::function<CicloAggancio(const GnssSnapshot&, platform::Tick)> ciclo)
{
    bordo_.ImpostaMotore(m, std::move(ciclo));
}

double ModoDrittoCont::dirCorrente(const GnssSnapshot& g) const
{
    return VKTrovaDirCorrente(g, base().PosizioneAttrezzo);
}

OperazioniModoAB ModoDrittoCont::OperazioniAggancio()
{
    OperazioniModoAB op;
    op.FilaVicina = [](const TWork& w, double E, double N, bool soloNonFatte) {
        const FilaContornoVicina f = VKModDrittoContFilaVicina(w.LFile, E, N, soloNonFatte);
        FilaVicinaTrovata t;
        t.IndFila = f.IndFila;
        t.P1oP2 = f.P1oP2;
        t.Distanza = f.IndFila >= 0 ? f.Distanza : -1.0;
        return t;
    };
    op.TerminaFila = [this] { VKModDrittoContTerminaFila(false); };
    return op;
}

std::pair<bool, bool> ModoDrittoCont::puntiImpostati() const
{
    auto l = base().Lavoro->Leggi();
    if (!l)
        return {false, false};
    return {impostato(l->ModPtA), impostato(l->ModPtB)};
}

bool ModoDrittoCont::barraLibera() const
{
    const ContestoAB& c = base();
    const bool mappa = !c.Vista || c.Vista->FormVirtual.load() == kPaginaMappa;
    return mappa && c.Barra && !c.Barra->Visible();
}

void ModoDrittoCont::mostraBarraLed()
{
    const ContestoAB& c = base();
    if (c.Vista && !c.Vista->Disposizione().Led)
        VKAbilitaBarraLed(*c.Vista, !c.Imp || c.Imp->InfoBarLed.load(), false);
}

// ---------------------------------------------------------------------------
// Start and A/B selection

void ModoDrittoCont::VKModDrittoContInitPrepara()
{
    const ContestoAB& c = base();
    if (!c.Lavoro)
        return;
    {
        auto w = c.Lavoro->Scrivi();
        if (!w)
            return;
        w->Fase = -1;
        w->SubFase = 0;
        w->FilaCorr = -1;
        w->IsWorking = false;
    }
    bordo_.BtInizioCont();
}

void ModoDrittoCont::VKModDrittoCont_BtABDuranteCont()
{
    const ContestoAB& c = base();
    if (!c.Barra || !c.Lavoro)
        return;
    const auto [a, b] = puntiImpostati();
    const bool mano = c.Imp && c.Imp->ContornoAMano.load();
    TVkMainButtons& bar = *c.Barra;
    bar.Clear();
    bar.SetDomanda("STRAIGHTCONT_ABINBORDER[UP]", "");
    bar.Add("", -1, mano ? 2 : 15, 0, kBtnNascosto, kBianco, kBianco);
    bar.Add(ab().Trad("BtPointA"), -1, mano ? 31 : 35, 38, kBtnAttivo, a ? kBlu : kAcqua, 0);
    bar.Add(ab().Trad("BtPointB"), -1, mano ? 31 : 35, 39, kBtnAttivo, b ? kBlu : kAcqua, 0);
    bar.Add("", -1, mano ? 3 : 15, 0, kBtnNascosto, kBianco, kBianco);
    if (mano) {
        bar.Add("", -1, 31, 40, kBtnAttivo, kVerdeDc, 0);
        bar.Add("", -1, 2, 0, kBtnNascosto, kBianco, kBianco);
    }
}

void ModoDrittoCont::piazzaPunto(bool IsA, double E, double N)
{
    const ContestoAB& c = base();
    const std::string_view mia = IsA ? "A" : "B";
    const std::string_view altra = IsA ? "B" : "A";
    bool cancellata = false;
    {
        auto w = c.Lavoro->Scrivi();
        if (!w)
            return;
        TPunti& p = IsA ? w->ModPtA : w->ModPtB;
        TPunti& o = IsA ? w->ModPtB : w->ModPtA;
        p = puntoAB(E, N, mia);
        if (Distanza2D(o.Est, o.Nord, E, N) < kVicinoAB) {
            o = TPunti{};
            o.Est = 0.0;
            o.Nord = 0.0;
            std::vector<TFile>().swap(w->LFile);
            w->CurvesClear();
            cancellata = true;
        }
    }
    if (c.Vista) {
        c.Vista->VKElGr.DelAllObjsByTypeByText(tipo_ogg::PtText, mia);
        c.Vista->VKElGr.AddObj(tipo_ogg::PtText, E, N, 0, 0, 30, 0, 0, kRossoDc, kRossoDc, mia);
        if (cancellata)
            c.Vista->VKElGr.DelAllObjsByTypeByText(tipo_ogg::PtText, altra);
    }
}

void ModoDrittoCont::VKModDrittoContPuntoABDaPosizione(bool IsA)
{
    const ContestoAB& c = base();
    if (!c.Lavoro)
        return;
    if (c.Vista)
        c.Vista->FlashMsg(" ", 0, 0);
    const GnssSnapshot g = ab().SnapshotAttuale();
    piazzaPunto(IsA, g.StatoGPS.EstLav, g.StatoGPS.NordLav);
    VKModDrittoCont_BtABDuranteCont();
}

void ModoDrittoCont::VKModDrittoCont_A_B_Cont(bool Primo)
{
    const ContestoAB& c = base();
    if (!c.Lavoro)
        return;
    bool entrambi = false;
    {
        auto l = c.Lavoro->Leggi();
        if (!l)
            return;
        entrambi = impostato(l->ModPtA) && impostato(l->ModPtB);
    }
    if (entrambi)
        VKModDrittoContCreaFile(false, false);
    {
        auto w = c.Lavoro->Scrivi();
        if (!w)
            return;
        w->Fase = 1;
        w->SubFase = 0;
    }
    if (Primo && c.Vista)
        VKTogliBarraLed(*c.Vista);
    if (c.Barra)
        c.Barra->Clear();
    if (Primo)
        ab().Salva(false);
    if (c.Vista) {
        c.Vista->Zoom_Type.store(ZT_Job);
        c.Vista->TipoCoord.store(0);
    }
    VKModDrittoCont_MenuSelez_A_B_Cont();
}

void ModoDrittoCont::VKModDrittoCont_MenuSelez_A_B_Cont()
{
    const ContestoAB& c = base();
    if (!c.Barra || !c.Lavoro)
        return;
    const auto [a, b] = puntiImpostati();
    const bool entrambi = a && b;
    TVkMainButtons& bar = *c.Barra;
    bar.Clear();
    bar.SetDomanda("STRAIGHTCONT_SELECTAB[UP]", "");
    bar.Add(ab().Trad("StrSelectA"), -1, 33, 34, kBtnAttivo, a ? kVerdeScuro : kVerdeDc, 0);
    bar.Add(ab().Trad("StrSelectB"), -1, 33, 35, kBtnAttivo, b ? kVerdeScuro : kVerdeDc, 0);
    bar.Add(ab().Trad("StrContinue"), -1, 33, 37, entrambi ? kBtnNormale : kBtnMuto, entrambi ? kVerdeDc : kArgento,
            entrambi ? 0 : kGrigio);
}

void ModoDrittoCont::VKModDrittoCont_AskPoint(int A1B2)
{
    const ContestoAB& c = base();
    if (!c.Lavoro)
        return;
    if (c.Barra)
        c.Barra->Clear();
    {
        auto w = c.Lavoro->Scrivi();
        if (!w)
            return;
        w->Fase = 2;
        w->SubFase = A1B2;
    }
    if (c.Vista)
        c.Vista->FlashMsg(ab().Trad(A1B2 == 1 ? "StrSelectStartingPtA" : "StrSelectEndingPtB"), 0, kDurataMsgPuntoDc);
}

void ModoDrittoCont::VKModDrittoContCalcolaPt()
{
    const ContestoAB& c = base();
    TGeneralStatus* stato = c_.Contorno.StatoGen;
    if (!c.Lavoro || !c.Vista || !stato)
        return;
    c.Vista->FlashMsg(" ", 0, 0);
    const double x = c.Vista->PXReale(stato->LastMouseX.load());
    const double y = c.Vista->PYReale(stato->LastMouseY.load());
    const double raggio = kRaggioTocco * c.Vista->PG_Disegno().Rapporto;
    TPunti t;
    {
        auto l = c.Lavoro->Leggi();
        if (!l)
            return;
        t = PuntoAgganciatoTraccia(*l, x, y, raggio);
    }
    piazzaPunto(stato->LastMouseFlag.load() == 1, t.Est, t.Nord);
    VKModDrittoCont_A_B_Cont(false);
}

void ModoDrittoCont::VKModDrittoFineSelezione()
{
    const ContestoAB& c = base();
    if (!c.Lavoro)
        return;
    {
        auto w = c.Lavoro->Scrivi();
        if (!w || !impostato(w->ModPtA) || !impostato(w->ModPtB))
            return; // "Continue" does not answer before both points are set
        w->Fase = 3;
        w->SubFase = 1;
    }
    if (c.Barra)
        c.Barra->Clear();
    if (c.Vista) {
        c.Vista->Zoom_Type.store(ZT_Tractor);
        if (c.Imp)
            c.Vista->Zoom_Tractor_Larg.store(c.Imp->ZoomDimNorm.load());
        c.Vista->TipoCoord.store(1);
    }
    ab().Salva(false);
    if (c.Vista)
        c.Vista->FlashMsg(ab().Trad("StrMoveToNewPass"), 0, kDurataMsgDc);
}

// ---------------------------------------------------------------------------
// Passes and curves

void ModoDrittoCont::VKModDrittoContCreaFile(bool OffSet, bool AntePrimaOffset)
{
    const ContestoAB& c = base();
    if (!c.Lavoro)
        return;
    const GnssSnapshot g = ab().SnapshotAttuale();
    {
        auto l = c.Lavoro->Leggi();
        if (!l || l->LPunti.size() <= 2)
            return;
        const std::int64_t N = static_cast<std::int64_t>(l->LPunti.size()) - 1;
        if (N < InizioUltimoAnello(l->LPassateCont) + 3)
            return;
    }
    if (!OffSet) {
        // The rings from the last loop, built aside and swapped in.
        auto w = c.Lavoro->Scrivi();
        if (!w)
            return;
        ParametriAnelli p;
        p.PrecPtDistMin = PrecPtDistMin().load();
        p.Ottimizza.PrecPtDistMin = p.PrecPtDistMin;
        p.Ottimizza.Modalita = w->Modalita;
        if (c.Imp) {
            p.Ottimizza.PrecOttimizzaPass = c.Imp->PrecOttimizzaPass.load();
            p.Ottimizza.ContornoAMano = c.Imp->ContornoAMano.load();
        }
        std::optional<AnelliContorno> a = CalcolaAnelliContorno(*w, p);
        if (a) {
            w->LContInt.swap(a->Int);
            w->LContEst.swap(a->Est);
            w->Area = a->Misure.Area;
            w->Perimetro = a->Misure.Perimetro;
            w->AreaFatta.store(w->Area - VKCalcolaAreaPerim(w->LContInt).Area);
        }
    }
    ParametriPassateContorno p;
    p.PrecPtDistMin = PrecPtDistMin().load();
    p.OffSet = OffSet;
    p.AntePrima = AntePrimaOffset;
    p.OffSetLarg = c.Imp ? c.Imp->OffSetLarg.load() : 0.0;
    p.EstLav = g.StatoGPS.EstLav;
    p.NordLav = g.StatoGPS.NordLav;
    PassateContorno r;
    {
        auto l = c.Lavoro->Leggi();
        if (!l)
            return;
        r = CalcolaPassateContorno(*l, p);
    }
    for (int i = 0; i < r.ErroriMinMax; ++i)
        VKSalvaLOGErrori("Global Error MinProg>MaxProg");
    switch (r.Cosa) {
    case PassateContorno::Esito::SpaziaturaNulla:
        bordo_.Flash10(kMsgSpaziatura);
        return;
    case PassateContorno::Esito::TroppeLinee:
        bordo_.Flash10(kMsgTroppe);
        return;
    case PassateContorno::Esito::NessunaPassata:
        if (c.Vista)
            c.Vista->FlashMsg("Err", 0, kDurataMsgDc);
        VKModDrittoContCalcolaCurve();
        return;
    case PassateContorno::Esito::Fatto:
        break;
    }
    if (OffSet) {
        auto w = c.Lavoro->Scrivi();
        if (w)
            w->OffSetDist = r.OffSetDist;
    }
    if (AntePrimaOffset) {
        if (c.Vista) {
            std::vector<ROgg> linee;
            for (const LineaAnteprima& a : r.Anteprima)
                linee.push_back(LineaOffset(kColorePasseOffset, 180, a.E1, a.N1, a.E2, a.N2, 0.0));
            c.Vista->VKElGr.Modifica([&](CElemVK::Liste& l) {
                std::erase_if(l.LOgg, [](const ROgg& o) { return o.Tipo == tipo_ogg::Offset; });
                l.LOgg.insert(l.LOgg.end(), linee.begin(), linee.end());
            });
        }
    } else {
        auto w = c.Lavoro->Scrivi();
        if (w) {
            w->LFile.swap(r.File);
            w->CurvesClear();
        }
    }
    VKModDrittoContCalcolaCurve();
}

void ModoDrittoCont::VKModDrittoContCalcolaCurve()
{
    const ContestoAB& c = base();
    if (!c.Lavoro)
        return;
    const GnssSnapshot g = ab().SnapshotAttuale();
    const bool curveFile = c.Imp && c.Imp->CurveFile.load();
    ContestoCurva ctx = c_.Curva ? c_.Curva(g) : ContestoCurva{};
    const double prolunga = curveFile ? 0.0
                            : c_.ProlungaCurve ? c_.ProlungaCurve()
                            : (c.DistAsseSterzo ? c.DistAsseSterzo() : 0.0);
    std::vector<CCurva> curve;
    {
        auto l = c.Lavoro->Leggi();
        if (!l)
            return;
        curve = CalcolaCurveContorno(l->LFile, curveFile, prolunga, ctx);
    }
    auto w = c.Lavoro->Scrivi();
    if (!w)
        return;
    if (curveFile)
        w->CurveFile.swap(curve);
    else
        w->Curve.swap(curve);
}

void ModoDrittoCont::VKModDrittoContApriOffset()
{
    const ContestoAB& c = base();
    if (!c.Lavoro)
        return;
    const GnssSnapshot g = ab().SnapshotAttuale();
    const double E = g.StatoGPS.EstLav, N = g.StatoGPS.NordLav;
    bool aperta = false;
    {
        auto w = c.Lavoro->Scrivi();
        if (!w)
            return;
        if (c.Imp)
            c.Imp->OffSetLarg.store(w->Campitor.LargMax);
        int i = w->FilaUltimaFinita < 1 ? VKModDrittoContFilaVicina(w->LFile, E, N, false).IndFila
                                        : VKModDrittoContTrovaIndiceFila(w->LFile, w->FilaUltimaFinita);
        if (i < 0)
            i = 0;
        aperta = ApriOffsetDaFila(*w, i, E, N, dirCorrente(g));
    }
    if (aperta)
        VKModDrittoContCreaFile(true, true);
}

// ---------------------------------------------------------------------------
// Guidance

bool ModoDrittoCont::VKModDrittoCont_IsDentroCont(const TWork& w, const GnssSnapshot& g) const
{
    const double h = dirCorrente(g);
    const double m = w.Campitor.LargMax / 2.0;
    const double E = g.StatoGPS.EstLav, N = g.StatoGPS.NordLav;
    auto in = [&](double e, double n) { return VKModFreeContDentro(w.LContInt, false, e, n); };
    return in(E, N) || in(E + m * std::cos(h + kPiDc / 2), N + m * std::sin(h + kPiDc / 2)) ||
           in(E + m * std::cos(h - kPiDc / 2), N + m * std::sin(h - kPiDc / 2));
}

void ModoDrittoCont::VKModDrittoContAgganciaTentativoContinua(const GnssSnapshot& g, platform::Tick adesso)
{
    if (!bordo_.Motore() || !base().Lavoro)
        return;
    const CicloAggancio ca = bordo_.Ciclo(g, adesso);
    bool fuori = false;
    {
        auto l = base().Lavoro->Leggi();
        if (!l)
            return;
        const int i = VKModDrittoContTrovaIndiceFila(l->LFile, l->FilaCorr);
        if (i >= 0) {
            const TFile& f = l->LFile[static_cast<std::size_t>(i)];
            const double d =
                DistPRetta(g.StatoGPS.EstLav, g.StatoGPS.NordLav, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord);
            fuori = d < ca.Imp.PrecDistAggancio && bordo_.Motore()->VKModPtABDirezioneOK(ca, *l, i) &&
                    !VKModDrittoCont_IsDentroCont(*l, g);
        }
    }
    // Distance and heading fit, but the machine is outside the field.
    if (fuori) {
        bordo_.Motore()->VKSganciaDaTentativoAB(ca);
        return;
    }
    bordo_.Motore()->VKModPTABAgganciaTentativoContinua(ca);
}

bool ModoDrittoCont::VKModDrittoContGestioneAggancio(const GnssSnapshot& g, platform::Tick adesso)
{
    if (!bordo_.Motore() || !base().Lavoro)
        return true;
    const CicloAggancio ca = bordo_.Ciclo(g, adesso);
    bool dentro = true, direzione = true;
    {
        auto l = base().Lavoro->Leggi();
        if (!l)
            return true;
        dentro = VKModDrittoCont_IsDentroCont(*l, g);
        if (dentro)
            direzione = bordo_.Motore()->VKModPtABDirezioneOK(ca, *l, VKModDrittoContTrovaIndiceFila(l->LFile, l->FilaCorr));
    }
    if (!dentro || !direzione)
        VKModDrittoContTerminaFila(false);
    return dentro;
}

void ModoDrittoCont::disegnaCurve(const std::function<bool(std::size_t)>& disegna)
{
    bool cambia = false;
    {
        auto l = base().Lavoro->Leggi();
        if (!l)
            return;
        for (std::size_t k = 0; k < l->Curve.size() && !cambia; ++k)
            cambia = l->Curve[k].Disegna != disegna(k);
    }
    // Written only when a flag changes, so the drawing is not paused every
    // cycle.
    if (!cambia)
        return;
    auto w = base().Lavoro->Scrivi();
    if (!w)
        return;
    for (std::size_t k = 0; k < w->Curve.size(); ++k)
        w->Curve[k].Disegna = disegna(k);
}

void ModoDrittoCont::VKModDrittoContAggancioManuale()
{
    const ContestoAB& c = base();
    if (!c.Lavoro || !bordo_.Motore())
        return;
    disegnaCurve([](std::size_t) { return false; });
    const GnssSnapshot g = ab().SnapshotAttuale();
    const CicloAggancio ca = bordo_.Ciclo(g, ab().Adesso());
    const double E = g.StatoGPS.EstLav, N = g.StatoGPS.NordLav;
    FilaContornoVicina f;
    {
        auto l = c.Lavoro->Leggi();
        if (!l)
            return;
        f = VKModDrittoContFilaVicina(l->LFile, E, N, true);
    }
    double x = 0.0, y = 0.0;
    if (f.IndFila >= 0 && f.Distanza < ca.Imp.PrecDistAggancio) {
        bordo_.Motore()->VKAgganciaAB(ca, f.IndFila, f.P1oP2, false, x, y, false);
        return;
    }
    {
        auto w = c.Lavoro->Scrivi();
        if (!w)
            return;
        f = VKModDrittoContFilaVicina(w->LFile, E, N, false);
        if (f.IndFila < 0 || !(f.Distanza < 2.0 * ca.Imp.PrecDistAggancio))
            return;
        ab().Suona(400);
        w->FileFatte -= 1;
        w->LFile[static_cast<std::size_t>(f.IndFila)].Fatta = 0;
    }
    bordo_.Motore()->VKAgganciaAB(ca, f.IndFila, f.P1oP2, false, x, y, false);
}

void ModoDrittoCont::VKModDrittoContTerminaFila(bool Manuale)
{
    const ContestoAB& c = base();
    if (!c.Lavoro)
        return;
    disegnaCurve([](std::size_t) { return false; });
    const GnssSnapshot g = ab().SnapshotAttuale();
    const platform::Tick adesso = ab().Adesso();
    bool curva = false;
    {
        auto w = c.Lavoro->Scrivi();
        if (!w || w->Agganciato == kStatoNonAgganciato)
            return;
        ab().Suona(403);
        curva = w->Agganciato == kStatoCurva98 || w->Agganciato == kStatoCurva;
        if (curva) {
            ToolExtensionCalc(w->Campitor);
        } else {
            // Two pass-end points (with the sections as they were, then
            // off), the pass done up to the work point's projection.
            ab().ChiudiFilaCorrente(*w, g, adesso, [&g](const TWork&, const TFile& f) -> std::optional<TPunti> {
                TPunti p;
                p.Est = g.StatoGPS.EstLav;
                p.Nord = g.StatoGPS.NordLav;
                IntersezPRetta(p.Est, p.Nord, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord, p.Est, p.Nord);
                return p;
            });
        }
        // A pass that ended by itself leads onto the headland curve.
        w->Agganciato = (Manuale || curva) ? kStatoNonAgganciato : kStatoCurva;
    }
    if (Manuale || curva) {
        if (c.Vista)
            VKTogliBarraLed(*c.Vista);
        if (c.Imp && c.Vista && c.Imp->ZoomChange.load()) {
            c.Vista->Zoom_Tractor_Larg.store(c.Imp->ZoomDimNorm.load());
            c.Vista->Zoom_Job_Larg.store(c.Imp->ZoomDimNorm.load());
        }
    } else {
        mostraBarraLed();
    }
    ab().Salva(true);
}

bool ModoDrittoCont::VKModDrittoContGestDist(const GnssSnapshot& g, platform::Tick adesso)
{
    return ab().VKModABGestDist(g, adesso);
}

bool ModoDrittoCont::VKModDrittoContGestDist_Curve(const GnssSnapshot& g, platform::Tick)
{
    const ContestoAB& c = base();
    if (!c.Lavoro || !c.Programma)
        return false;
    const double L = c.DistAsseSterzo ? c.DistAsseSterzo() : 0.0;
    const double h = dirCorrente(g);
    const double sx = g.StatoGPS.EstGPSCentro + L * std::cos(h);
    const double sy = g.StatoGPS.NordGPSCentro + L * std::sin(h);
    int migliore = -1;
    double d = 0.0;
    bool fineCurva = false;
    {
        auto l = c.Lavoro->Leggi();
        if (!l)
            return false;
        const TWork& w = *l;
        const bool inCurva = w.Agganciato == kStatoCurva98 || w.Agganciato == kStatoCurva;
        if (VKModDrittoContTrovaIndiceFila(w.LFile, w.FilaCorr) < 0) {
            if (c.Vista)
                c.Vista->FlashMsg("ERROR", 0, kDurataMsgDc);
            fineCurva = inCurva;
        } else {
            auto fatta = [&](std::int32_t num) {
                const int i = VKModDrittoContTrovaIndiceFila(w.LFile, num);
                return i < 0 || w.LFile[static_cast<std::size_t>(i)].Fatta == 1;
            };
            double best = 1.7e308;
            TFile segmento;
            for (std::size_t k = 0; k < w.Curve.size(); ++k) {
                const CCurva& cu = w.Curve[k];
                bool salta = true;
                if (cu.Pass1 == w.FilaCorr)
                    salta = fatta(cu.Pass2);
                if (salta && cu.Pass2 == w.FilaCorr)
                    salta = fatta(cu.Pass1);
                if (salta || cu.LPtCurva.size() < 2)
                    continue;
                for (std::size_t j = 0; j + 1 < cu.LPtCurva.size(); ++j) {
                    const TPunti& a = cu.LPtCurva[j];
                    const TPunti& b = cu.LPtCurva[j + 1];
                    const double e = DistPSegmento(sx, sy, a.Est, a.Nord, b.Est, b.Nord);
                    if (e < best) {
                        best = e;
                        migliore = static_cast<int>(k);
                        segmento.PT1 = a;
                        segmento.PT2 = b;
                    }
                }
            }
            if (migliore >= 0 && best <= kLimiteCurva)
                d = DistanzaTrasversaleAB(segmento, g.StatoGPS.EstGPSCentro, g.StatoGPS.NordGPSCentro, h, L,
                                          g.StatoGPS.GetMoveStatus() == kMoveIndietro);
            else
                fineCurva = inCurva;
        }
    }
    if (fineCurva) {
        if (c.Vista)
            VKTogliBarraLed(*c.Vista);
        auto w = c.Lavoro->Scrivi();
        if (w)
            w->Agganciato = kStatoNonAgganciato;
        return false;
    }
    // The nearest curve and the one before it are drawn.
    disegnaCurve([migliore](std::size_t k) {
        return migliore >= 0 && (static_cast<int>(k) == migliore || static_cast<int>(k) == migliore - 1);
    });
    if (migliore < 0 || !std::isfinite(d))
        return false;
    c.Programma->DistBarLed.store(d);
    return true;
}

EsitoSezioniContorno ModoDrittoCont::VKModDrittoCont_IsSectionsDentroCont(const GnssSnapshot& g)
{
    ControlloSezioniContorno k;
    k.C = &base();
    k.Live = &bordo_.SezioniLive();
    k.Passate = &indice_;
    k.Anello = &anello_;
    k.Dir = dirCorrente(g);
    k.Fila = [](const TWork& w, double E, double N) {
        return w.FilaCorr < 0 ? VKModDrittoContFilaVicina(w.LFile, E, N, true).IndFila
                              : VKModDrittoContTrovaIndiceFila(w.LFile, w.FilaCorr);
    };
    const EsitoSezioniContorno esito = velkor::VKModDrittoCont_IsSectionsDentroCont(k, g);
    // A pass without section records belongs to a free job without contour:
    // a box that drives the sections drives the passes there; this mode
    // never lays one.
    return esito;
}

void ModoDrittoCont::VKModDrittoContTerminaLavoro()
{
    const ContestoAB& c = base();
    if (!c.Lavoro)
        return;
    disegnaCurve([](std::size_t) { return false; });
    ab().SezioniTutteSpente();
    {
        auto w = c.Lavoro->Scrivi();
        if (!w)
            return;
        w->Campitor.SezAttiveStr = ToolLargStrDisattivaAllSez();
        ToolExtensionCalc(w->Campitor);
        w->Fase = 4;
        w->IsWorking = false;
    }
    bordo_.AttendiFineLavoro(kAttesaFineLavoroDc);
}

void ModoDrittoCont::eseguiAttese(platform::Tick adesso)
{
    if (!bordo_.FineLavoroScaduta(adesso))
        return;
    const ContestoAB& c = base();
    if (c.Vista) {
        VKTogliBarraLed(*c.Vista);
        c.Vista->FlashMsg(ab().Trad("StrJOBFINISHED"), 0, kDurataMsgDc);
    }
    if (c.Barra)
        c.Barra->Clear();
    ab().Salva(true);
    if (c.Vista) {
        c.Vista->TipoCoord.store(0);
        c.Vista->Zoom_Type.store(ZT_Job);
    }
    ab().Suona(301);
}

// ---------------------------------------------------------------------------
// The cycle

void ModoDrittoCont::VerificaSezioni() { VKModDrittoCont_IsSectionsDentroCont(ab().SnapshotAttuale()); }

void ModoDrittoCont::AggancioManuale() { VKModDrittoContAggancioManuale(); }

void ModoDrittoCont::TerminaFila()
{
    if (!base().Lavoro)
        return;
    int fase = 0;
    {
        auto l = base().Lavoro->Leggi();
        if (!l)
            return;
        fase = l->Fase;
    }
    if (fase > 2)
        VKModDrittoContTerminaFila(true);
    else if (fase == 0)
        bordo_.ChiudiCont(false);
}

void ModoDrittoCont::Passo(const CicloCalcoli& ciclo)
{
    const ContestoAB& c = base();
    if (!c.Lavoro || !ciclo.Gnss)
        return;
    const GnssSnapshot& g = *ciclo.Gnss;
    const platform::Tick adesso = ciclo.Adesso;
    eseguiAttese(adesso);
    struct Stato {
        int Fase = 0, SubFase = 0, Agganciato = 0, FilaCorr = 0;
        std::size_t Passate = 0, Curve = 0, CurveInUso = 0;
    };
    const bool curveFile = c.Imp && c.Imp->CurveFile.load();
    auto leggi = [&](Stato& s) {
        auto l = c.Lavoro->Leggi();
        if (!l)
            return false;
        s = Stato{l->Fase,         l->SubFase,       l->Agganciato,
                  l->FilaCorr,     l->LFile.size(),  l->Curve.size(),
                  curveFile ? l->CurveFile.size() : l->Curve.size()};
        return true;
    };
    Stato s;
    if (!leggi(s))
        return;
    const std::uint8_t moto = g.StatoGPS.GetMoveStatus();
    const bool inMoto = moto != kMoveSconosciuto;
    const bool curva = s.Agganciato == kStatoCurva98 || s.Agganciato == kStatoCurva;

    if (s.Fase == -1 && barraLibera())
        bordo_.BtInizioCont();
    else if (s.Fase == 0 && barraLibera())
        VKModDrittoCont_BtABDuranteCont();
    else if (s.Fase == 1 && barraLibera())
        VKModDrittoCont_MenuSelez_A_B_Cont();

    if (s.Fase == 0 && inMoto) {
        VKModDrittoCont_IsSectionsDentroCont(g);
        if (s.Agganciato == kStatoAgganciato)
            bordo_.PassoBordo(g, adesso);
        if (!leggi(s))
            return;
    }
    if (s.Fase == 3 && inMoto && bordo_.Motore()) {
        VKModDrittoCont_IsSectionsDentroCont(g);
        const CicloAggancio ca = bordo_.Ciclo(g, adesso);
        const bool guida = moto == kMoveAvanti || moto == kMoveIndietro;
        if ((s.Agganciato == 0 || curva) && guida && ca.Imp.AutoHook) {
            FilaContornoVicina f;
            bool aggancia = false;
            int corrente = -1;
            {
                auto l = c.Lavoro->Leggi();
                if (!l)
                    return;
                f = VKModDrittoContFilaVicina(l->LFile, g.StatoGPS.EstLav, g.StatoGPS.NordLav, !ca.Imp.AgganciaSempre);
                aggancia = f.IndFila >= 0 && f.Distanza < ca.Imp.PrecDistAggancio &&
                           bordo_.Motore()->VKModPtABDirezioneOK(ca, *l, f.IndFila) && VKModDrittoCont_IsDentroCont(*l, g);
                corrente = VKModDrittoContTrovaIndiceFila(l->LFile, l->FilaCorr);
            }
            if (aggancia) {
                if (curva)
                    disegnaCurve([corrente](std::size_t k) { return static_cast<int>(k) == corrente; });
                VKModDrittoCont_IsSectionsDentroCont(g);
                double x = 0.0, y = 0.0;
                bordo_.Motore()->VKAgganciaAB(ca, f.IndFila, f.P1oP2, true, x, y, true);
            }
        } else if (s.Agganciato >= 1 && s.Agganciato <= 96 && ca.Imp.AutoHook) {
            VKModDrittoContAgganciaTentativoContinua(g, adesso);
        } else if (s.Agganciato == kStatoAgganciato) {
            VKModDrittoContGestioneAggancio(g, adesso);
        }
        if (!leggi(s))
            return;
    }
    const bool aMano = c.Imp && c.Imp->ContornoAMano.load();
    if (((s.Agganciato >= 1 && s.Agganciato <= 50) || s.Agganciato == kStatoAgganciato) && inMoto &&
        (!aMano || s.Fase != 0)) {
        ab().RegistraPuntoOra(g, adesso);
        if (!leggi(s))
            return;
    }
    if (s.Fase == 0) {
        if (s.Agganciato == kStatoAgganciato && s.Passate > 0 && s.SubFase > 0 && bordo_.GestDistSoloContorni(g, adesso))
            mostraBarraLed();
        return;
    }
    if (s.Fase != 3)
        return;
    VKModDrittoCont_IsSectionsDentroCont(g);
    // The curves in use are rebuilt whenever there are none (the list the
    // CurveFile setting chooses, so they are not laid again every cycle).
    if (s.CurveInUso == 0 && s.Passate > 1)
        VKModDrittoContCalcolaCurve();
    if (((s.Agganciato >= 1 && s.Agganciato <= 97) || s.Agganciato == kStatoAgganciato) && s.Passate > 0) {
        if (VKModDrittoContGestDist(g, adesso))
            mostraBarraLed();
    } else if ((s.Agganciato == kStatoCurva98 || s.Agganciato == kStatoCurva) && s.Passate > 0 && s.Curve > 0) {
        VKModDrittoContGestDist_Curve(g, adesso);
        if (!leggi(s))
            return;
        if (s.Agganciato > 0)
            mostraBarraLed();
        else if (c.Vista)
            VKTogliBarraLed(*c.Vista);
    }
}

} // namespace velkor

/*
 * Guides along curved passes and circles derived from a recorded first pass. Point B ends the
 * recording: it is tested first, then the reference pass and its neighbours enter the job in one
 * exclusive block, and the job is saved. A pass end closes the current pass before more are
 * computed. In the cycle, the projection of the steering point onto the current pass becomes a
 * signed distance for the light bar. Curves and circles share these paths and split on ModoCerchi
 * where the geometry differs; the index for finding the nearest curve is kept between calls under
 * its own mutex.
 */
#include "guidance/modo_curv_ab.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "core/bottoni.h"
#include "core/elementi_mappa.h"
#include "core/funzioni_grafiche.h"
#include "core/funzioni_math.h"
#include "core/impostazioni.h"
#include "core/servizi_dispositivi.h"
#include "core/traduzioni.h"
#include "core/valori_derivati.h"
#include "guidance/crea_sezioni.h"
#include "guidance/direzioni.h"
#include "guidance/salva_punto.h"

namespace velkor {

namespace {

constexpr double kLatoModoCurvAb = 10.0;      // m to each side for the side test
constexpr int kDurataMsgModoCurvAb = 5;       // s
constexpr int kDurataMsgPunti = 10; // s
constexpr std::size_t kPuntiMinimiCurva = 3;
constexpr std::int32_t kColoreCentro = 16776960;

// Stands for "no value": it fails std::isfinite and every ordered comparison, so it cannot pass
// for a real distance or heading.
double nan() { return std::numeric_limits<double>::quiet_NaN(); }

TPunti puntoDi(double E, double N, double Q = 0.0)
{
    TPunti p;
    p.Est = E;
    p.Nord = N;
    p.Quota = Q;
    return p;
}

// Nearest point of pass `num` (curved pass or circle): the distance (signed
// on a circle), the projection and the pass direction along the travel.
struct PuntoFila {
    // A negative value means nothing found on a curve but is a valid side on a circle, so callers
    // must test Trovato and not the sign.
    double Distanza = -1.0;
    double X = 0.0, Y = 0.0;
    double Dir = 0.0;
    bool Trovato = false;
};

// Starts with the projection at the given position, so X and Y remain usable when the pass is
// missing. A number absent from the list is turned away before either geometry function sees it.
PuntoFila puntoDiFila(const TWork& w, std::int32_t num, double E, double N, double dir, double prolunga)
{
    PuntoFila p;
    p.X = E;
    p.Y = N;
    if (VKModPtABTrovaIndiceFila(w, num) < 0)
        return p;
    if (ModoCerchi(w)) {
        p.Distanza = VKModCerchiABPuntoDiFilaVicina(w, num, E, N, dir, p.X, p.Y, p.Dir);
        p.Trovato = true;
    } else {
        p.Distanza = VKModCurvABPuntoDiFilaVicina(w, num, E, N, dir, prolunga, p.X, p.Y, p.Dir);
        // Curves report failure through a negative distance, whereas the circle branch accepts any
        // sign.
        p.Trovato = p.Distanza >= 0.0;
    }
    return p;
}

} // namespace

// The first text of each pair is the key passed to Trad when a message is shown, so a key changed
// here must change at its callers too.
void Trad_LoadVKMod_CurvAB(Traduzioni& t)
{
    t.Trad_AddVoice("StrMoveToStartingPointA", "Move to starting point A");
    t.Trad_AddVoice("StrMoveToEndingPointB", "Move to ending point B");
    t.Trad_AddVoice("BtPointA", "Point A");
    t.Trad_AddVoice("BtPointB", "Point B");
    t.Trad_AddVoice("StrInvalidGPSData!", "Invalid GPS data!");
    t.Trad_AddVoice("StrPtATooClosetoPtB", "A point too much close to B");
    t.Trad_AddVoice("StrRecordMorePoints", "Record more points");
    t.Trad_AddVoice("StrGoToNewPass", "Go to a new pass");
    t.Trad_AddVoice("StrJOBFINISHED", "JOB FINISHED");
    t.Trad_AddVoice("StrMoveToStartingPointA_PPALI", "Move to starting point A of contour's");
    t.Trad_AddVoice("StrMoveToEndingPointB_PPALI", "Move to ending point B of contour's");
}

// c is copied into c_ before being moved into base_, so both hold the context.
ModoCurvAB::ModoCurvAB(ContestoAB c) : c_(c), base_(std::move(c), VarianteCurvAB()) {}

// The operations lent to the engine capture the mode by plain pointer, so the mode must stay alive
// while the engine can use them.
std::shared_ptr<ModoCurvAB> RegistraModoCurvAB(RegistroModalita& registro, MotoreAggancio* motore, ContestoAB c)
{
    auto modo = std::make_shared<ModoCurvAB>(std::move(c));
    registro.Registra(2, modo);
    if (motore)
        motore->ImpostaOperazioniModo(2, modo->OperazioniAggancio());
    return modo;
}

double ModoCurvAB::dirCorrente(const GnssSnapshot& g) const { return VKTrovaDirCorrente(g, c_.PosizioneAttrezzo); }

double ModoCurvAB::dimFileProlunga() const
{
    // Falls back on the shared services when the context brings none. The local pointer keeps them
    // alive during the call, and with neither available the thread counts as not active.
    const std::shared_ptr<const ServiziDispositivi> d = c_.Dispositivi ? c_.Dispositivi : serviziDispositivi();
    return DimFileProlunga(false, d && ThreadAttivo(d->DspPandrelGen));
}

// Copies the live settings into plain values, so one calculation works on a fixed set even if the
// operator changes them meanwhile. Without settings the first three keep their defaults; nothing
// is taken from the job.
ParametriPassateCurve ModoCurvAB::parametri(const TWork&) const
{
    ParametriPassateCurve p;
    if (c_.Imp) {
        p.NFilePredette = c_.Imp->NFilePredette.load();
        p.Pass_ExtensionMode = c_.Imp->Pass_ExtensionMode.load();
        p.PrecOttimizzaPass = c_.Imp->PrecOttimizzaPass.load();
    }
    p.DimFileProlunga = dimFileProlunga();
    p.PrecPtDistMin = PrecPtDistMin().load();
    return p;
}

// Circles are searched directly, while curves go through an index rebuilt only when it no longer
// matches the job. The caller must hold access to w for the whole call, because both the index and
// the search read its passes.
FilaVicinaTrovata ModoCurvAB::FilaVicina(const TWork& w, double E, double N, double dir, bool soloNonFatte) const
{
    FilaVicinaTrovata t;
    int ind = -1, p = 1;
    if (ModoCerchi(w)) {
        t.Distanza = VKModCerchiABFilaVicina(w, E, N, dir, soloNonFatte, ind, p);
    } else {
        // Held through the search as well as the rebuild, since another call could otherwise
        // replace the index while it is being read.
        std::lock_guard<std::mutex> g(indiceM_);
        // Held weakly, the job's memory cannot be taken by another job, so
        // its address tells the job the index was built on.
        const std::shared_ptr<TWork> corrente = c_.Lavoro ? c_.Lavoro->Work() : nullptr;
        // The index is dropped when w is not the current job or when it was built on another one;
        // entries from another pass list would point to the wrong passes.
        if (corrente.get() != &w || lavoroIndice_.lock() != corrente)
            indice_ = IndiceFileCurve{};
        // The job is remembered only on a rebuild, so lavoroIndice_ names the job whose passes are
        // in the index.
        if (indice_.Superato(w)) {
            indice_.Costruisci(w);
            lavoroIndice_ = corrente;
        }
        t.Distanza = VKModCurvABFilaVicina(w, E, N, soloNonFatte, ind, p, &indice_);
    }
    t.IndFila = ind;
    t.P1oP2 = p;
    return t;
}

OperazioniModoAB ModoCurvAB::OperazioniAggancio()
{
    OperazioniModoAB op;
    // The engine passes no heading here, so the current one is taken from the latest snapshot.
    op.FilaVicina = [this](const TWork& w, double E, double N, bool soloNonFatte) {
        return FilaVicina(w, E, N, dirCorrente(base_.SnapshotAttuale()), soloNonFatte);
    };
    op.TerminaFila = [this] { VKModCurvABTerminaFila(); };
    // The heading is passed as 0 because only the distance is used. The sign a circle adds is
    // removed, and a pass that cannot be found is infinitely far, so it never wins a comparison.
    op.DistanzaFila = [this](const TWork& w, const TFile& f, double E, double N) {
        const PuntoFila p = puntoDiFila(w, f.Num, E, N, 0.0, dimFileProlunga());
        return p.Trovato ? std::fabs(p.Distanza) : std::numeric_limits<double>::infinity();
    };
    op.DirezioneFila = [this](const TWork& w, const TFile& f, double E, double N, double dir) {
        const PuntoFila p = puntoDiFila(w, f.Num, E, N, dir, dimFileProlunga());
        return p.Trovato ? p.Dir : nan(); // no pass to follow: the heading never fits
    };
    // A circle has no ends to run past, so it always answers false.
    op.OltreEstremi = [](const TWork& w, const TFile& f, double E, double N) {
        return !ModoCerchi(w) && OltreEstremiFilaCurva(f, E, N);
    };
    op.AggancioCerchi = [](const TWork& w) { return ModoCerchi(w); };
    return op;
}

// ---- point B

bool ModoCurvAB::puntoBAmmesso(const TWork& w, const TStatoGPS& s, double distanzaMinima, std::size_t puntiMinimi) const
{
    // Measured straight from A to B, not along the recording, so a long curve that comes back
    // close to A is refused as well. A distance exactly equal to the minimum is accepted.
    if (Distanza2D(s.EstLav, s.NordLav, w.ModPtA.Est, w.ModPtA.Nord) < distanzaMinima) {
        if (c_.Vista)
            c_.Vista->FlashMsg(base_.Trad("StrPtATooClosetoPtB"), 0, kDurataMsgModoCurvAb);
        return false;
    }
    if (w.LPunti.size() < puntiMinimi) {
        if (c_.Vista)
            c_.Vista->FlashMsg(base_.Trad("StrRecordMorePoints"), 0, kDurataMsgPunti);
        return false;
    }
    return true;
}

// Needs a job and a point B already accepted, as both callers ensure. A non-null centro means a
// circle; the curve caller passes empty points for first and last, which are then ignored.
void ModoCurvAB::fissaPuntoB(const GnssSnapshot& g, platform::Tick adesso, const TPunti& first, const TPunti& last,
                             const TPunti* centro)
{
    const TStatoGPS& s = g.StatoGPS;
    // Filled while the job is held and used for drawing after it is released.
    TPunti b;
    double larg = 0.0;
    {
        auto w = c_.Lavoro->Scrivi();
        if (!w)
            return;
        w->IsWorking = true;
        w->Fase = 2;
        w->SubFase = 0;
        w->Agganciato = 0;
        w->FilaCorr = kFilaRiferimento;
        w->FilaUltimaFinita = kFilaRiferimento;
        w->ModPtB = puntoDi(s.EstLav, s.NordLav, s.QuotaLav);
        if (centro)
            w->Centro = *centro;
        const TPunti a = w->ModPtA;
        b = w->ModPtB;
        larg = w->Campitor.LargMax;
        TFile rif = CreaFilaAB(w->Campitor, kFilaRiferimento, 1, a.Est, a.Nord, b.Est, b.Nord);
        // On a circle First and Last do not hold the ends: the caller puts the centre in First and
        // the middle point of the arc in Last. On a curve they are A and B.
        rif.First = centro ? first : a;
        rif.Last = centro ? last : b;
        w->LFile.push_back(std::move(rif));
        TFile& primo = w->LFile.front();
        // Half the width to each side of the line: an implement of 6 m gives -3 and 3.
        primo.DistSx = -larg / 2.0;
        primo.DistDx = larg / 2.0;
        // Point B is recorded while the sections are still as they were during the work; the
        // pass-end point below comes after they are switched off.
        base_.PuntoForzato(*w, g, kNotaPointB, adesso);
        ApplicaRegolaPrimaPassata(CalcolaRegolaPrimaPassata(w->Campitor), w->LFile.front());
        // Point B pauses the drawing already: the passes go in at once.
        ApplicaFileNuove(*w, CalcolaFileNuoveCurve(*w, parametri(*w)));
        // The pass just recorded counts as already worked.
        w->FileFatte += 1;
        w->Campitor.SezAttiveStr = ToolLargStrDisattivaAllSez();
        ToolExtensionCalc(w->Campitor);
        base_.PuntoForzato(*w, g, kNotaPassEnd, adesso);
    }
    base_.SezioniTutteSpente();
    if (!c_.Vista)
        return;
    c_.Vista->Zoom_Type.store(ZT_Tractor);
    base_.Flash(base_.Trad("StrGoToNewPass"));
    // Drawn from the copies of B and the width. A circle then gets a mark at its centre, a curve
    // the start symbol as wide as the implement.
    c_.Vista->VKElGr.AddObj(tipo_ogg::PtTextR, b.Est, b.Nord, b.Quota, s.Direz, 30, 1, 0, tipo_ogg::ColRosso,
                            tipo_ogg::ColRosso, "B");
    if (centro)
        c_.Vista->VKElGr.AddObj(tipo_ogg::PtTextR, centro->Est, centro->Nord, 0, 0, 30, 1, 0, kColoreCentro,
                                kColoreCentro, "C");
    else
        c_.Vista->VKElGr.AddObj(tipo_ogg::Start, b.Est, b.Nord, b.Quota, s.Direz, larg, 0, 0, tipo_ogg::ColStartIn,
                                tipo_ogg::ColStartOut, "");
}

// Last step for new and resumed jobs alike. The start time is set before the save so that the
// saved job carries it, and the exclusive block ends before Salva is called.
bool ModoCurvAB::chiudiPuntoB(platform::Tick adesso)
{
    if (c_.Barra)
        c_.Barra->Clear();
    {
        auto w = c_.Lavoro->Scrivi();
        if (w)
            w->TickStart = adesso;
    }
    base_.Salva(false);
    return true;
}

// Returns false, with the job unchanged, while point A is still pending or when B is refused.
// Otherwise curves are finished here and circles in their own method.
bool ModoCurvAB::VKModCurvABCompletaAB(bool LavoroRipreso)
{
    if (!c_.Lavoro || base_.AttesaPuntoA())
        return false;
    bool cerchi = false;
    {
        auto l = c_.Lavoro->Leggi();
        if (!l)
            return false;
        cerchi = ModoCerchi(*l);
        // A resumed job takes up where it was, wherever the machine stands.
        if (!cerchi && !LavoroRipreso && !puntoBAmmesso(*l, base_.SnapshotAttuale().StatoGPS, kDistanzaMinimaAB,
                                                        kPuntiMinimiCurva))
            return false;
    }
    // Called once the read block has closed, since the circle method takes read and then exclusive
    // access itself.
    if (cerchi)
        return VKModCerchiABCompletaAB(LavoroRipreso);
    const GnssSnapshot g = base_.SnapshotAttuale();
    const platform::Tick adesso = base_.Adesso();
    base_.Suona(403);
    // A resumed job already has its reference pass; laying it again would duplicate it, so only
    // the bar, the start time and the save remain.
    if (!LavoroRipreso)
        fissaPuntoB(g, adesso, TPunti{}, TPunti{}, nullptr);
    return chiudiPuntoB(adesso);
}

// Fits the circle through A, a middle point of the recording and the current position. The tests
// and the fit share one read block, which closes before fissaPuntoB asks for exclusive access.
bool ModoCurvAB::VKModCerchiABCompletaAB(bool LavoroRipreso)
{
    if (!c_.Lavoro)
        return false;
    const GnssSnapshot g = base_.SnapshotAttuale();
    const platform::Tick adesso = base_.Adesso();
    const TStatoGPS& s = g.StatoGPS;
    TPunti centro, medio;
    if (!LavoroRipreso) {
        // The same snapshot serves the test, the fit and the final point B, so the stored circle
        // passes through the stored B.
        auto l = c_.Lavoro->Leggi();
        if (!l || !puntoBAmmesso(*l, s, kDistanzaMinimaCerchioAB, kPuntiMinimiCerchio))
            return false;
        // The centre before anything changes: points in a line give no
        // circle, and the job stays where it is with the operator told to
        // record more of the arc.
        medio = l->LPunti[l->LPunti.size() / 2];
        if (!CentroCerchioAB(l->ModPtA, medio, puntoDi(s.EstLav, s.NordLav), centro)) {
            base_.Suona(200);
            if (c_.Vista)
                c_.Vista->FlashMsg(base_.Trad("StrRecordMorePoints"), 0, kDurataMsgPunti);
            return false;
        }
    }
    base_.Suona(403);
    if (!LavoroRipreso)
        fissaPuntoB(g, adesso, centro, medio, &centro);
    return chiudiPuntoB(adesso);
}

// ---- new passes, pass end

int ModoCurvAB::VKModCurvABCreaFileNuove()
{
    if (!c_.Lavoro)
        return 0;
    // Works in two stages: the passes are computed under read access, so other readers are not
    // held up, and exclusive access is taken just to insert them.
    FileNuove n;
    {
        auto l = c_.Lavoro->Leggi();
        if (!l)
            return 0;
        n = CalcolaFileNuoveCurve(*l, parametri(*l));
    }
    // With nothing to add, exclusive access is never requested.
    if (!n.Generate)
        return 0;
    auto w = c_.Lavoro->Scrivi();
    return w ? ApplicaFileNuove(*w, std::move(n)) : 0;
}

// Closes the current pass at the machine's projection onto it, or with no such point when the pass
// cannot be found.
void ModoCurvAB::VKModCurvABTerminaFila()
{
    if (!c_.Lavoro)
        return;
    const GnssSnapshot g = base_.SnapshotAttuale();
    const platform::Tick adesso = base_.Adesso();
    const double prolunga = dimFileProlunga();
    base_.Suona(403);
    {
        auto w = c_.Lavoro->Scrivi();
        if (!w)
            return;
        base_.ChiudiFilaCorrente(*w, g, adesso, [&](const TWork& l, const TFile& f) -> std::optional<TPunti> {
            const PuntoFila p = puntoDiFila(l, f.Num, g.StatoGPS.EstLav, g.StatoGPS.NordLav, dirCorrente(g), prolunga);
            if (!p.Trovato)
                return std::nullopt;
            return puntoDi(p.X, p.Y);
        });
    }
    // Follows the exclusive block for two reasons: it takes its own access to the job, and it must
    // see the current pass already closed.
    VKModCurvABCreaFileNuove();
    if (c_.Imp && c_.Vista && c_.Imp->ZoomChange.load()) {
        c_.Vista->Zoom_Tractor_Larg.store(c_.Imp->ZoomDimNorm.load());
        c_.Vista->Zoom_Job_Larg.store(c_.Imp->ZoomDimNorm.load());
    }
    base_.Flash(base_.Trad("StrGoToNewPass"));
    base_.Salva(true);
}

// ---- cross-track distance

bool ModoCurvAB::VKModCurvABGestDist(const GnssSnapshot& g, platform::Tick adesso)
{
    if (!c_.Lavoro || !c_.Programma)
        return false;
    // Moves the measuring point from the GPS centre along the heading to the steering axle: with L
    // = 2 and heading 0, it lies 2 m further east. Without a source for the length the GPS centre
    // itself is used.
    const double L = c_.DistAsseSterzo ? c_.DistAsseSterzo() : 0.0;
    const double dir = dirCorrente(g);
    const double sx0 = g.StatoGPS.EstGPSCentro + L * std::cos(dir);
    const double sy0 = g.StatoGPS.NordGPSCentro + L * std::sin(dir);
    const bool indietro = g.StatoGPS.GetMoveStatus() == kMoveIndietro;
    const double prolunga = dimFileProlunga();
    // Stays NaN when no pass is found, which leads to the error branch below.
    double d = nan();
    int agganciato = 0;
    {
        auto l = c_.Lavoro->Leggi();
        if (!l)
            return false;
        const PuntoFila p = puntoDiFila(*l, l->FilaCorr, sx0, sy0, dir, prolunga);
        if (p.Trovato) {
            d = p.Distanza;
            if (ModoCerchi(*l)) {
                // Positive outside the circle; the circle is on the right
                // when travelling clockwise outside it.
                if (!VKModCerchiABSensoCurrIsOrario(*l, g.StatoGPS.EstLav, g.StatoGPS.NordLav, dir))
                    d = -d;
            } else {
                // Finds the side by comparing two probes, one to the right and one to the left,
                // with the projected point. Heading east at (0,0) with the pass at (0,3), the
                // right probe is 13 m from it and the left one 7 m, so the distance becomes -3. On
                // a tie the sign stays positive.
                const double destra =
                    Distanza2D(sx0 + kLatoModoCurvAb * std::cos(dir - std::numbers::pi / 2), sy0 + kLatoModoCurvAb * std::sin(dir - std::numbers::pi / 2), p.X, p.Y);
                const double sinistra =
                    Distanza2D(sx0 + kLatoModoCurvAb * std::cos(dir + std::numbers::pi / 2), sy0 + kLatoModoCurvAb * std::sin(dir + std::numbers::pi / 2), p.X, p.Y);
                if (sinistra < destra)
                    d = -d;
            }
            // In reverse, left and right swap for the operator, so the sign turns for curves and
            // circles alike.
            if (indietro)
                d = -d;
        }
        agganciato = l->Agganciato;
    }
    // Returning false also keeps Passo from bringing the light bar back in the same cycle.
    if (!std::isfinite(d)) {
        // No pass to guide on: the light bar must not keep showing the last
        // distance as if it were current.
        c_.Programma->DistBarLed.store(nan());
        if (c_.Vista) {
            if (c_.Vista->Disposizione().Led)
                VKTogliBarraLed(*c_.Vista);
            c_.Vista->FlashMsg("ERROR", 0, kDurataMsgModoCurvAb);
        }
        return false;
    }
    const bool barra = c_.Vista && c_.Vista->Disposizione().Led;
    if (agganciato == 100 && barra) {
        // The time of the last sound is handed in and then renewed, so the choice of the next
        // sound can take into account how long ago the last one was.
        if (const auto s = SuonoFuoriLinea(d, adesso, c_.Programma->LastSoundTimeHook.load())) {
            base_.Suona(*s);
            c_.Programma->LastSoundTimeHook.store(adesso);
        }
    }
    c_.Programma->DistBarLed.store(d);
    return true;
}

// ---- the cycle

void ModoCurvAB::VerificaSezioni() { base_.VerificaSezioni(); }

void ModoCurvAB::AggancioManuale()
{
    if (c_.Aggancio)
        c_.Aggancio->AggancioManuale(base_.SnapshotAttuale(), base_.Adesso());
}

void ModoCurvAB::TerminaFila() { VKModCurvABTerminaFila(); }

// The kind of pass is read in a block of its own, closed before the common step, which is given
// access to the job separately.
void ModoCurvAB::Passo(const CicloCalcoli& ciclo)
{
    if (!c_.Lavoro || !ciclo.Gnss)
        return;
    bool cerchi = false;
    {
        auto l = c_.Lavoro->Leggi();
        if (!l)
            return;
        cerchi = ModoCerchi(*l);
    }
    const EsitoPasso e = base_.PassoComune(
        ciclo,
        [this](const TWork& w, const GnssSnapshot& g, bool soloNonFatte) {
            return FilaVicina(w, g.StatoGPS.EstLav, g.StatoGPS.NordLav, dirCorrente(g), soloNonFatte);
        },
        !cerchi);
    // The distance follows the last pass also while unhooked.
    if (e.Valido && e.Passate > 0) {
        const bool ok = VKModCurvABGestDist(*ciclo.Gnss, ciclo.Adesso);
        // The distance is stored even when unhooked, but the light bar appears only at full hook
        // and if it is not already shown.
        if (ok && e.Agganciato == 100 && c_.Vista && !c_.Vista->Disposizione().Led && c_.Imp)
            VKAbilitaBarraLed(*c_.Vista, c_.Imp->InfoBarLed.load(), false);
    }
}

} // namespace velkor

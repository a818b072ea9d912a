/*
 * Runs the guidance for rows of piles as a layer over the straight-pass mode: it adds the bars and
 * points of the two head lines, a spacing check before B, and the shift of the finished plan.
 * Presses arrive here, the shared job is changed under its write access, and base_ does the common
 * work of points A and B, passes, sounds and saving. Completing B leads back into a lambda set in
 * the constructor, which lays rows and piles in the job. The target step is separate and needs no
 * open row.
 */
#include "piledriver/modo_pianta_pali.h"

#include <cmath>

#include "core/bottoni.h"
#include "core/elementi_mappa.h"
#include "core/funzioni_math.h"
#include "core/impostazioni.h"
#include "core/program_state.h"
#include "core/funzioni_grafiche.h"
#include "core/view_porta.h"
#include "guidance/direzioni.h"
#include "guidance/funzioni_guida.h"

namespace velkor {

namespace {

constexpr std::uint32_t kLimePali = 0x00FF00, kVerdePali = 0x008000, kGrigioPali = 0x808080, kNeroPali = 0;

} // namespace

VarianteAB VariantePiantaPali()
{
    VarianteAB v;
    v.DomandaInizio = "STRAIGHTPPALI_AB_START";
    v.DomandaFine = "STRAIGHTPPALI_AB_END";
    v.CodiceA = 61;
    v.CodiceB = 62;
    v.CodiceCartella = 63;
    v.PuntiMinimiB = false;
    v.AggancioAutomatico = false;
    return v;
}

// c_ takes its copy before base_ moves the argument away, so the member order in the class
// matters. The lambdas handed to base_ capture this and read c_, not c: the object must stay at
// its address for as long as base_ may call them.
ModoPiantaPali::ModoPiantaPali(ContestoAB c, std::function<StatoPiantaPali()> statoPali)
    : c_(c),
      stato_(std::move(statoPali)),
      base_(std::move(c),
            [this] {
                VarianteAB v = VariantePiantaPali();
                v.PassateGuidate = [this] { return PassateAttive(); };
                // Point B lays the plan.
                v.PassateDopoB = [this](TWork& w) -> std::string_view {
                    // Without settings there are no spacings to lay by: nothing is planned, and
                    // the text is empty as after a successful plan.
                    if (!c_.Imp)
                        return {};
                    return MessaggioPianoPali(
                        VKModPiantaPaliCreaFileNuove(w, ParametriPianoPaliDa(*c_.Imp, this->stato())));
                };
                return v;
            }())
{
    if (c_.Lavoro && c_.Programma)
        bersaglio_ = std::make_unique<PassoBersaglioPali>(*c_.Lavoro, *c_.Programma);
}

StatoPiantaPali ModoPiantaPali::stato() const
{
    if (stato_)
        return stato_();
    StatoPiantaPali s;
    s.VKModalita = 6;
    return s;
}

bool ModoPiantaPali::PassateAttive() const { return VKPiantaPaliPassate(stato()) == 1; }

std::shared_ptr<ModoPiantaPali> RegistraModoPiantaPali(RegistroModalita& registro, MotoreAggancio* motore,
                                                       ContestoAB c, std::function<StatoPiantaPali()> stato)
{
    // One object serves both mode numbers, so its state carries over between 6 and 8. The engine's
    // operations hold a raw pointer to it, so the mode must outlive their use.
    auto modo = std::make_shared<ModoPiantaPali>(std::move(c), std::move(stato));
    registro.Registra(6, modo);
    registro.Registra(8, modo);
    if (motore) {
        motore->ImpostaOperazioniModo(6, modo->OperazioniAggancio());
        motore->ImpostaOperazioniModo(8, modo->OperazioniAggancio());
    }
    return modo;
}

OperazioniModoAB ModoPiantaPali::OperazioniAggancio()
{
    OperazioniModoAB op;
    op.FilaVicina = [](const TWork& w, double E, double N, bool soloNonFatte) {
        FilaVicinaTrovata t;
        int ind = -1, p1op2 = 1;
        t.Distanza = VKModPtABFilaVicina(w.LFile, E, N, soloNonFatte, VKModalitaDXFAttiva(&w), ind, p1op2);
        t.IndFila = ind;
        t.P1oP2 = p1op2;
        return t;
    };
    op.TerminaFila = [this] { VKModPiantaPaliTerminaFila(); };
    return op;
}

void ModoPiantaPali::VKModPiantaPali_BtTestAB(int fase)
{
    if (!c_.Barra)
        return;
    TVkMainButtons& b = *c_.Barra;
    b.Clear();
    const bool t2 = fase >= 2;
    const bool fine = fase % 2 == 1;
    // The phase gives line and end together: phase 3 makes t2 and fine true and codA 66, so A
    // carries 66 in dark green and B, with 67, is the active button.
    const std::int32_t codA = t2 ? 66 : 64;
    if (!fine) {
        b.SetDomanda(t2 ? "STRAIGHTT2PALI_AB_START" : "STRAIGHTT1PALI_AB_START",
                     base_.Trad("StrMoveToStartingPointA_PPALI"));
        b.Add(base_.Trad("BtPointA"), -1, 50, codA, kBtnAttivo, kLimePali, kNeroPali);
        b.Add(base_.Trad("BtPointB"), -1, 50, codA + 1, kBtnDisabilitato, kGrigioPali, kNeroPali);
    } else {
        b.SetDomanda(t2 ? "STRAIGHTT2PALI_AB_END" : "STRAIGHTT1PALI_AB_END", base_.Trad("StrMoveToEndingPointB_PPALI"));
        b.Add(base_.Trad("BtPointA"), -1, 50, codA, kBtnNormale, kVerdePali, kNeroPali);
        b.Add(base_.Trad("BtPointB"), -1, 50, codA + 1, kBtnAttivo, kLimePali, kNeroPali);
    }
}

void ModoPiantaPali::VKModPiantaPaliInitFase0(bool LavoroRipreso)
{
    base_.VKModPtABInitFase0(LavoroRipreso);
    if (!c_.Lavoro || VKPiantaPaliTestata(stato()) != 1)
        return;
    {
        // The read access ends with this block, before the bar is built. A DXF job, or one past
        // phase 0, keeps whatever the base routine set up.
        auto l = c_.Lavoro->Leggi();
        if (!l || VKModalitaDXFAttiva(l.get()) || l->Fase != 0)
            return;
    }
    VKModPiantaPali_BtTestAB(0);
}

bool ModoPiantaPali::VKModPiantaPaliCompletaAB(bool LavoroRipreso)
{
    // A spacing of nothing is refused before anything changes: the
    // operator puts the setting right and presses B again.
    if (!LavoroRipreso && c_.Imp) {
        const ParametriPianoPali p = ParametriPianoPaliDa(*c_.Imp, stato());
        // The negated >= refuses a NaN spacing as well, which a plain < would let through.
        if (!(p.DistFile >= kSpaziaturaMinimaPali) || !(p.DistPali >= kSpaziaturaMinimaPali)) {
            base_.Suona(200);
            base_.Flash(MessaggioPianoPali(EsitoPianoPali::SpaziaturaNonValida));
            return false;
        }
    }
    return base_.VKModPtABCompletaAB(LavoroRipreso);
}

void ModoPiantaPali::VKModPiantaPaliPuntoTestata(int punto)
{
    if (!c_.Lavoro || punto < 1 || punto > 4)
        return;
    const GnssSnapshot g = base_.SnapshotAttuale();
    const TStatoGPS& s = g.StatoGPS;
    {
        auto w = c_.Lavoro->Scrivi();
        if (!w)
            return;
        // The first head point takes the job out of phase 0, so InitFase0 no longer opens the head
        // bars on it. Code 65, for example, is punto 2: slot 1 of the array, mark B, then the bar
        // of phase 2 for the start of T2. After punto 4 the bar for A and B follows.
        if (punto == 1)
            w->Fase = 1;
        w->Punti_ABPPali[static_cast<std::size_t>(punto - 1)] = {s.EstLav, s.NordLav};
    }
    if (c_.Vista)
        c_.Vista->VKElGr.AddObj(tipo_ogg::PtTextR, s.EstLav, s.NordLav, 0, s.Direz, 30, 1, 0, tipo_ogg::ColRosso,
                                tipo_ogg::ColRosso, punto % 2 == 1 ? "A" : "B");
    if (punto < 4)
        VKModPiantaPali_BtTestAB(punto);
    else
        VKModPiantaPali_BtSelezAB(0);
}

void ModoPiantaPali::VKModPiantaPaliTerminaFila()
{
    if (!c_.Lavoro)
        return;
    const GnssSnapshot g = base_.SnapshotAttuale();
    const platform::Tick adesso = base_.Adesso();
    base_.Suona(403);
    {
        auto w = c_.Lavoro->Scrivi();
        if (!w)
            return;
        // The base closes the row; the lambda only supplies the end point, which is the work point
        // brought onto the line through PT1 and PT2, so that the row ends on its own line even
        // when the machine stands beside it.
        base_.ChiudiFilaCorrente(*w, g, adesso, [&g](const TWork&, const TFile& f) -> std::optional<TPunti> {
            TPunti p;
            p.Est = g.StatoGPS.EstLav;
            p.Nord = g.StatoGPS.NordLav;
            IntersezPRetta(p.Est, p.Nord, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord, p.Est, p.Nord);
            return p;
        });
    }
    if (c_.Imp && c_.Vista && c_.Imp->ZoomChange.load()) {
        c_.Vista->Zoom_Tractor_Larg.store(c_.Imp->ZoomDimNorm.load());
        c_.Vista->Zoom_Job_Larg.store(c_.Imp->ZoomDimNorm.load());
    }
    base_.Flash(base_.Trad("StrGoToNewPass"));
    base_.Salva(true);
}

void ModoPiantaPali::VKModPiantaPaliRicalcolaFile(bool Anteprima)
{
    if (!c_.Lavoro)
        return;
    const GnssSnapshot g = base_.SnapshotAttuale();
    ParametriOffsetPali p;
    if (c_.Imp) {
        p.OffSetLarg = c_.Imp->OffSetLarg.load();
        p.OffsetPaliDX = c_.Imp->OffsetPaliDX_ABPPali.load();
        p.OffsetColloc = c_.Imp->OffsetColloc_ABPPali.load();
    }
    p.DirCorrente = VKTrovaDirCorrente(g, c_.PosizioneAttrezzo);
    p.EstLav = g.StatoGPS.EstLav;
    p.NordLav = g.StatoGPS.NordLav;
    CElemVK* oggetti = c_.Vista ? &c_.Vista->VKElGr : nullptr;
    if (Anteprima) {
        auto l = c_.Lavoro->Leggi();
        if (!l)
            return;
        // The preview changes only the map's objects.
        AnteprimaOffsetPali(*l, p, oggetti);
        return;
    }
    {
        auto w = c_.Lavoro->Scrivi();
        if (!w)
            return;
        // The velkor:: prefix is needed: inside the class the bare name finds the member, not the
        // free function that moves the plan.
        velkor::VKModPiantaPaliRicalcolaFile(*w, false, p, oggetti);
    }
    if (oggetti) {
        oggetti->DelAllObjsByType(tipo_ogg::Offset);
        oggetti->DelAllObjsByType(tipo_ogg::OffPnt);
    }
}

void ModoPiantaPali::VKModPiantaPaliInvertiBloccoOffset()
{
    if (!c_.Lavoro)
        return;
    auto w = c_.Lavoro->Scrivi();
    // With the block set, a shift leaves the rows where they are and uses the plain offset step
    // only; without it the plan can also be laid to the work point.
    if (w)
        w->OffSetBlock = !w->OffSetBlock;
}

void ModoPiantaPali::AggancioManuale()
{
    if (c_.Aggancio && PassateAttive())
        c_.Aggancio->AggancioManuale(base_.SnapshotAttuale(), base_.Adesso());
}

void ModoPiantaPali::Passo(const CicloCalcoli& ciclo)
{
    if (!c_.Lavoro || !ciclo.Gnss)
        return;
    const bool passate = PassateAttive();
    const EsitoPasso e = base_.PassoComune(
        ciclo,
        [](const TWork& w, const GnssSnapshot& g, bool soloNonFatte) {
            FilaVicinaTrovata f;
            int ind = -1, p1op2 = 1;
            f.Distanza = VKModPtABFilaVicina(w.LFile, g.StatoGPS.EstLav, g.StatoGPS.NordLav, soloNonFatte,
                                             VKModalitaDXFAttiva(&w), ind, p1op2);
            f.IndFila = ind;
            f.P1oP2 = p1op2;
            return f;
        },
        passate);
    if (passate && e.Valido && e.Passate > 0 && e.Agganciato == 100) {
        const bool ok = base_.VKModABGestDist(*ciclo.Gnss, ciclo.Adesso);
        // The bar is switched on only after a good distance, and only if the layout does not show
        // it yet.
        if (ok && c_.Vista && !c_.Vista->Disposizione().Led && c_.Imp)
            VKAbilitaBarraLed(*c_.Vista, c_.Imp->InfoBarLed.load(), false);
    }
}

void ModoPiantaPali::VKModPiantaPaliElabora(platform::Tick)
{
    // bersaglio_ exists only if the constructor found both job and program, so this one test
    // covers both.
    if (!bersaglio_)
        return;
    bersaglio_->Elabora(base_.SnapshotAttuale(), !Segnare || Segnare(), c_.PosizioneAttrezzo);
}

} // namespace velkor

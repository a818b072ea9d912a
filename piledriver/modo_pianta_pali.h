// The pile-row guidance mode (working modes 6 and 8): optional head lines
// T1 and T2 (codes 64 to 67), then points A and B (61, 62, the folder 63);
// point B lays the plan of rows and piles (piano_pali.h). With the rows'
// passes on (VKPiantaPaliPassate, mode 6 only) a row is hooked by the
// operator (202), guided on the light bar and closed like a straight pass;
// otherwise the rows are only the layout of the piles. The offset bar
// (204 to 209, 1110) moves the plan.
//
// It shares the straight mode's bar, point A, waits (deadlines on the
// cycle's clock), section rule and job end (a ModoAB with its own variant).
//
// The target step (VKModPiantaPaliElabora) runs every cycle of editions F
// and H, job or not, after the mode's step; it publishes the target pile.
#pragma once

#include <functional>
#include <memory>

#include "core/interruttori_pianta_pali.h"
#include "guidance/aggancio.h"
#include "guidance/bersaglio_pali.h"
#include "guidance/modo_ab.h"
#include "guidance/thread_calcoli.h"
#include "piledriver/piano_pali.h"

namespace velkor {

// The mode's variant of the straight routines.
VarianteAB VariantePiantaPali();

class ModoPiantaPali final : public PassoModalita {
public:
    // `stato`: the pile switches now (empty: all off, mode 6).
    ModoPiantaPali(ContestoAB c, std::function<StatoPiantaPali()> stato);

    // PassoModalita
    void Passo(const CicloCalcoli& ciclo) override;
    int FaseLavorazione() const override { return 2; }
    bool AggancioManualeAmmesso() const override { return PassateAttive(); }
    void VerificaSezioni() override { base_.VerificaSezioni(); }
    void AggancioManuale() override;
    void TerminaFila() override { VKModPiantaPaliTerminaFila(); }

    void VKModPiantaPaliInitFase0(bool LavoroRipreso);
    // The head-line bars: 0 T1 start, 1 T1 end, 2 T2 start, 3 T2 end.
    void VKModPiantaPali_BtTestAB(int fase);
    void VKModPiantaPali_BtSelezAB(int fase) { base_.VKModAB_BtSelezAB(fase); }
    void VKModPiantaPaliIniziaAB(bool LavoroRipreso) { base_.VKModPtABIniziaAB(LavoroRipreso); }
    // False when refused (A pending, B too close, a spacing of nothing).
    bool VKModPiantaPaliCompletaAB(bool LavoroRipreso);
    // Codes 64 to 67: punto 1 T1 start ... 4 T2 end, at the work point.
    void VKModPiantaPaliPuntoTestata(int punto);
    void VKModPiantaPaliTerminaFila();
    void VKModPiantaPaliTerminaLavoro() { base_.VKModPtABTerminaLavoro(); }
    void VKModPiantaPaliRicalcolaFile(bool Anteprima);
    void VKModPiantaPaliInvertiBloccoOffset();
    bool PassateAttive() const;

    // The target step, with its own snapshot of the GNSS state.
    void VKModPiantaPaliElabora(platform::Tick adesso);
    // Piles reached get their marks (empty: always); the pile driver's
    // controller sets it from its automatic switches while it runs.
    std::function<bool()> Segnare;

    OperazioniModoAB OperazioniAggancio();
    ModoAB& Base() { return base_; }
    PassoBersaglioPali* Bersaglio() { return bersaglio_.get(); }

private:
    StatoPiantaPali stato() const;

    ContestoAB c_;
    std::function<StatoPiantaPali()> stato_;
    ModoAB base_;
    std::unique_ptr<PassoBersaglioPali> bersaglio_;
};

// Registers the mode as modes 6 and 8 and lends the engine its operations.
std::shared_ptr<ModoPiantaPali> RegistraModoPiantaPali(RegistroModalita& registro, MotoreAggancio* motore,
                                                       ContestoAB c, std::function<StatoPiantaPali()> stato);

} // namespace velkor

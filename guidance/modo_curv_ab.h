// Curved AB guidance (working mode 2): the operator records point A,
// drives any curve to point B, and the recorded track becomes the
// reference from which parallel curved passes are made
// (guidance/passate_curve.h). The job's reference kind (TWork::PassRifM2)
// is 0 "first" (every pass an offset of the A-B track), 1 "last" (each new
// set an offset of the pass just driven) or 2 "circle": the concentric
// circles sub-mode (SubModalita 12), where A, the middle of the driven arc
// and B give the centre and the passes are circles one width apart.
//
// The mode shares the straight mode's question bar (with its own codes 21
// and 22), point A, the waits, the section rule and the job end (a ModoAB
// with the curved variant), and the hook engine, which measures on curved
// passes and circles through the operations this mode lends it
// (OperazioniAggancio).
//
// Nothing here sleeps or writes files: saves go to the job saver through
// ContestoAB::Salva. New passes are built aside and put in place under
// the exclusive hold of the job only for the swap.
#pragma once

#include <memory>
#include <mutex>

#include "guidance/aggancio.h"
#include "guidance/modo_ab.h"
#include "guidance/passate_curve.h"
#include "guidance/thread_calcoli.h"

namespace velkor {

class Traduzioni;

// The texts of the curved unit ("VKMod_CurvAB"), used by the straight,
// curved, circle and pile modes (and the contour and free modes that come).
void Trad_LoadVKMod_CurvAB(Traduzioni& t);

class ModoCurvAB final : public PassoModalita {
public:
    explicit ModoCurvAB(ContestoAB c);

    // PassoModalita
    void Passo(const CicloCalcoli& ciclo) override;
    int FaseLavorazione() const override { return 2; }
    void VerificaSezioni() override;
    void AggancioManuale() override;
    void TerminaFila() override;

    void VKModCurvAB_BtSelezAB() { base_.VKModAB_BtSelezAB(); }
    void VKModCurvABInitFase0(bool LavoroRipreso) { base_.VKModPtABInitFase0(LavoroRipreso); }
    void VKModCurvABIniziaAB(bool LavoroRipreso) { base_.VKModPtABIniziaAB(LavoroRipreso); }
    // False when refused (too close to A, too few points, A still pending,
    // no circle through the points).
    bool VKModCurvABCompletaAB(bool LavoroRipreso);
    bool VKModCerchiABCompletaAB(bool LavoroRipreso);
    void VKModCurvABTerminaFila();
    void VKModCurvABTerminaLavoro() { base_.VKModPtABTerminaLavoro(); }
    // The cross-track distance into DistBarLed (hooked or not); false when
    // there is no guidance (current pass missing).
    bool VKModCurvABGestDist(const GnssSnapshot& gnss, platform::Tick adesso);
    // The new passes of the job now (circles in sub-mode 12), built aside
    // and swapped in; the number added.
    int VKModCurvABCreaFileNuove();

    // What the hook engine measures with on jobs of this mode.
    OperazioniModoAB OperazioniAggancio();

    // The nearest pass from the work point as the hook step sees it
    // (curved passes or circles).
    FilaVicinaTrovata FilaVicina(const TWork& Work, double E, double N, double dirCorrente, bool soloNonFatte) const;

    ModoAB& Base() { return base_; }
    const ContestoAB& Contesto() const { return c_; }

private:
    // Point B's checks (with their messages).
    bool puntoBAmmesso(const TWork& w, const TStatoGPS& s, double distanzaMinima, std::size_t puntiMinimi) const;
    // Point B taken: phase 2, the reference pass (First and Last: A and B,
    // or with a circle the centre and the middle track point), the passes,
    // the map objects.
    void fissaPuntoB(const GnssSnapshot& g, platform::Tick adesso, const TPunti& first, const TPunti& last,
                     const TPunti* centro);
    bool chiudiPuntoB(platform::Tick adesso);
    ParametriPassateCurve parametri(const TWork& w) const;
    double dimFileProlunga() const;
    double dirCorrente(const GnssSnapshot& g) const;

    ContestoAB c_;
    ModoAB base_;
    mutable std::mutex indiceM_;
    mutable IndiceFileCurve indice_;
    mutable std::weak_ptr<TWork> lavoroIndice_; // the job the index was built on
};

// Registers the curved mode as mode 2 and lends the engine its operations
// for mode 2 jobs.
std::shared_ptr<ModoCurvAB> RegistraModoCurvAB(RegistroModalita& registro, MotoreAggancio* motore, ContestoAB c);

} // namespace velkor

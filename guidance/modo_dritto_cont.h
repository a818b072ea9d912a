// AB inside a field contour (working mode 3). The job begins with the
// border drive shared with the free passes (FamigliaContorno with the
// mode-3 variant); meanwhile, or afterwards on the map, the operator fixes
// A and B; the straight passes parallel to A-B are laid over the whole
// field, cut by the inner contour ring (guidance/passate_contorno.h) and
// joined by headland curves. In the guidance phase the machine hooks onto
// the nearest open pass, the pass ends by itself when the machine leaves
// the field or turns away, and the light bar follows the headland curve to
// the next open pass. Sections close outside the contour, over worked
// ground and at the area limit.
//
// Phases (TWork::Fase): -1 waiting for the border start, 0 border drive, 1
// A/B selection menu, 2 waiting for a map touch (SubFase 1 A, 2 B), 3
// guidance, 4 job finished.
//
// Nothing here sleeps or writes files: saves go to the job saver, the
// end-of-job wait is a deadline the step keeps. Passes, rings and curves
// are built aside and swapped into the job under its exclusive hold.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "guidance/aggancio.h"
#include "guidance/curve.h"
#include "guidance/modo_free_cont.h"
#include "guidance/passate_contorno.h"
#include "guidance/sezioni_contorno.h"
#include "guidance/thread_calcoli.h"

namespace velkor {

// What the mode needs besides the contour modes' context.
struct ContestoDrittoCont {
    ContestoContorno Contorno;
    // The machine for the headland curves (least turning radius, antenna
    // centre and heading); empty: defaults.
    std::function<ContestoCurva(const GnssSnapshot&)> Curva;
    // How far the curves reach into the headland (axle to work point plus
    // axle to steering point), m; empty: the steering distance alone.
    std::function<double()> ProlungaCurve;
};

class ModoDrittoCont final : public PassoModalita {
public:
    explicit ModoDrittoCont(ContestoDrittoCont c);
    const ContestoDrittoCont& Contesto() const { return c_; }

    // PassoModalita
    void Passo(const CicloCalcoli& ciclo) override;
    int FaseLavorazione() const override { return 3; }
    void VerificaSezioni() override;
    void AggancioManuale() override;
    void TerminaFila() override;

    // ---- start and A/B selection
    void VKModDrittoContInitPrepara();
    void VKModDrittoContInitFase0(bool LavoroRipreso) { bordo_.InitFase0(LavoroRipreso); }
    void VKModDrittoContChiudiCont(bool LavoroRipreso) { bordo_.ChiudiCont(LavoroRipreso); }
    void VKModDrittoContAddNewCont() { bordo_.AddNewCont(); }
    void VKModDrittoCont_BtABDuranteCont();
    void VKModDrittoContPuntoABDaPosizione(bool IsA);
    void VKModDrittoCont_A_B_Cont(bool Primo);
    void VKModDrittoCont_MenuSelez_A_B_Cont();
    void VKModDrittoCont_AskPoint(int A1B2);
    void VKModDrittoContCalcolaPt();
    void VKModDrittoFineSelezione();

    // ---- passes and curves
    void VKModDrittoContCreaFile(bool OffSet, bool AntePrimaOffset);
    void VKModDrittoContCalcolaCurve();
    // The offset bar opened (code 204): the offset measured from the
    // reference pass, then the preview.
    void VKModDrittoContApriOffset();

    // ---- guidance
    // Work point or either end of the implement inside the inner ring.
    bool VKModDrittoCont_IsDentroCont(const TWork& w, const GnssSnapshot& g) const;
    void VKModDrittoContAgganciaTentativoContinua(const GnssSnapshot& g, platform::Tick adesso);
    // False when the machine has left the field (the pass was ended).
    bool VKModDrittoContGestioneAggancio(const GnssSnapshot& g, platform::Tick adesso);
    void VKModDrittoContAggancioManuale();
    void VKModDrittoContTerminaFila(bool Manuale);
    bool VKModDrittoContGestDist(const GnssSnapshot& g, platform::Tick adesso);
    bool VKModDrittoContGestDist_Curve(const GnssSnapshot& g, platform::Tick adesso);
    EsitoSezioniContorno VKModDrittoCont_IsSectionsDentroCont(const GnssSnapshot& g);
    void VKModDrittoContTerminaLavoro();

    // What the hook engine measures with on jobs of this mode.
    OperazioniModoAB OperazioniAggancio();
    void ImpostaMotore(MotoreAggancio* m, std::function<CicloAggancio(const GnssSnapshot&, platform::Tick)> ciclo);

    FamigliaContorno& Bordo() { return bordo_; }

private:
    const ContestoAB& base() const { return c_.Contorno.Base; }
    ModoAB& ab() { return bordo_.Base(); }
    double dirCorrente(const GnssSnapshot& g) const;
    // Point A (or B) at (E, N): the marker, and the other point with the
    // passes and curves cleared when it lies within 1 m.
    void piazzaPunto(bool IsA, double E, double N);
    bool barraLibera() const;
    // A and B set (their notes not empty).
    std::pair<bool, bool> puntiImpostati() const;
    void mostraBarraLed();
    void disegnaCurve(const std::function<bool(std::size_t)>& disegna);
    void eseguiAttese(platform::Tick adesso);

    ContestoDrittoCont c_;
    FamigliaContorno bordo_;
    IndicePassate indice_;
    IndiceAnello anello_;
};

// Registers the mode as mode 3 and lends the engine its operations.
std::shared_ptr<ModoDrittoCont> RegistraModoDrittoCont(RegistroModalita& registro, MotoreAggancio* motore,
                                                        ContestoDrittoCont c,
                                                        std::function<CicloAggancio(platform::Tick)> ciclo);

} // namespace velkor

// DXF guidance (working mode 7): passes laid inside a closed polyline of the
// job's drawing. While no polygon is being traced the drawing names the
// closed polyline around the machine in TWork::DXFNomeTracc ("drawing|n");
// command 402 confirms it (DXFTracciamento 2), then point A and point B
// (codes 71 and 72) give the reference line: copies of it shifted by the
// implement width to both sides, each cut to the polygon, become the passes
// (-k ... -1 on the left of A to B, pass -1 on the AB line itself, the
// reference pass -100000, 1 ... m on the right), with optional headland
// curves between them.
//
// The mode shares the straight mode's question bar (codes 71, 72, 73 and
// the texts "STRAIGHTDXF_AB_START/END"), point A, the waits, the section
// rule, the hook engine and the job end (a ModoAB with the DXF variant).
//
// The cut is parametric: a polygon edge parallel to an axis, or an AB line
// parallel to one, cuts like any other (a grid-aligned CAD rectangle gets
// its passes); an edge parallel to the line is never crossed. Where a
// concave polygon is crossed more than twice, the first two crossings in
// edge order are taken.
//
// Nothing here sleeps or writes files: saves go to the job saver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "guidance/aggancio.h"
#include "guidance/curve.h"
#include "guidance/modo_ab.h"
#include "guidance/thread_calcoli.h"

namespace velkor {

// The tracing sub-mode of mode 7.
inline constexpr std::int32_t kSubModalitaTracciamento = 17;

struct PuntoDXF {
    double X = 0.0;
    double Y = 0.0;
    bool operator==(const PuntoDXF&) const = default;
};

// The vertices of the traced polygon: the entries of DXFVertexPolylineList
// of the drawing (field 1) and polyline (field 6) that DXFNomeTracc names,
// in list order, repeated positions dropped (the closing repeat goes).
std::vector<PuntoDXF> DXFEstraiListaCorretta(const TWork& w);

// The infinite line through p1 and p2 clipped to the polygon's bounding
// box (borders included); false when it misses the box.
bool VKMod_Autocad_Trova2Estremi(const std::vector<PuntoDXF>& poligono, PuntoDXF& p1, PuntoDXF& p2);
// The first two crossings, in edge order, of the infinite line through p1
// and p2 with the polygon's edges (edge i from vertex i, half-open at its
// end); false with fewer than two.
bool VKMod_Autocad_Aggiusta2Estremi(const std::vector<PuntoDXF>& poligono, PuntoDXF& p1, PuntoDXF& p2);
// Both: the line cut to the polygon.
bool TagliaLineaPoligono(const std::vector<PuntoDXF>& poligono, PuntoDXF& p1, PuntoDXF& p2);

// The copies of a line through `da` that could reach the polygon when
// shifted by `larg` at a time towards `dir` (mathematical radians), the
// line itself included; more than kLineeMassimeContorno (or a vertex or
// start too far to measure) gives kLineeMassimeContorno + 1.
std::size_t PassateAutocadLato(const std::vector<PuntoDXF>& poligono, PuntoDXF da, double dir, double larg);

// What VKModAutocadCreaFileNuove gives for a pass set refused as too large.
inline constexpr int kPassateAutocadTroppe = -1;

// Lays the passes around the reference pass (the only pass of the list,
// or its last one): the left side into the front of LFile, the right side
// at the end; with `curve` the headland curves into CurveFile. The passes
// added; kPassateAutocadTroppe, with nothing laid and no curve, when the
// width against the polygon's extent across the line would give more than
// kLineeMassimeContorno passes (a stray vertex far off, a width near zero).
int VKModAutocadCreaFileNuove(TWork& w, bool curve, const ContestoCurva& cc);

// The heading (mathematical radians) runs along the pass, either way,
// within `tolleranza`.
bool VKModAutocadDirezioneOK(const TFile& fila, double dir, double tolleranza);

// The straight mode's variant for mode 7.
VarianteAB VarianteAutocad();

class ModoAutocad final : public PassoModalita {
public:
    // `curva`: the turn-curve context of the cycle (empty: defaults).
    ModoAutocad(ContestoAB c, std::function<ContestoCurva()> curva);

    // PassoModalita
    void Passo(const CicloCalcoli& ciclo) override;
    int FaseLavorazione() const override { return 2; }
    void VerificaSezioni() override { base_.VerificaSezioni(); }
    void AggancioManuale() override;
    void TerminaFila() override { VKModAutocadTerminaFila(); }

    void VKModAutocad_BtSelezAB();
    void VKModAutocadInitFase0(bool LavoroRipreso);
    void VKModAutocadIniziaAB(bool LavoroRipreso) { base_.VKModPtABIniziaAB(LavoroRipreso); }
    // False when refused (A pending, B too close, too few points).
    bool VKModAutocadCompletaAB(bool LavoroRipreso);
    void VKModAutocadTerminaFila();
    void VKModAutocadTerminaLavoro();

    // What the hook engine measures with on mode-7 jobs: the nearest pass
    // by its infinite line.
    OperazioniModoAB OperazioniAggancio();

    ModoAB& Base() { return base_; }

    // The tracing sub-mode (17): at the end of a traced pass the piece of
    // the trace is handed over (called with the job held exclusively; it
    // must not wait on the network), and at the end of the job the retry
    // of the failed piece uploads is handed over (also with none of this
    // job's: pieces of earlier jobs may still wait). Empty: nothing.
    std::function<void(TWork&)> PezzoFineFila;
    std::function<void(TWork&)> RiprovaPezzi;

private:
    ContestoAB c_;
    ModoAB base_;
    std::function<ContestoCurva()> curva_;
};

// Registers the DXF mode as mode 7 and lends the engine its operations.
std::shared_ptr<ModoAutocad> RegistraModoAutocad(RegistroModalita& registro, MotoreAggancio* motore, ContestoAB c,
                                                 std::function<ContestoCurva()> curva = {});

} // namespace velkor

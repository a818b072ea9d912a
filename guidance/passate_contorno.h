// Geometry of the AB-inside-a-contour mode (working mode 3): the straight
// passes parallel to A-B laid over the field and cut by the inner contour
// ring, their per-section stretches, the headland curves that join
// consecutive passes, the nearest-pass searches of the mode, and an indexed
// ring test that gives the same answers as the plain one.
//
// Everything here reads its inputs and builds its results aside: the caller
// holds the job lock (shared is enough) while building and swaps the
// results into the job under an exclusive hold. Angles are mathematical
// radians (0 east, counter-clockwise).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/lavoro.h"
#include "guidance/curve.h"

namespace velkor {

// Below this spacing no pass set is laid: the operator is told.
inline constexpr double kSpaziaturaMinimaContorno = 0.05; // m
// A pass set of more lines than this is refused: it would take the
// computation thread too long and give the operator nothing usable.
inline constexpr std::size_t kLineeMassimeContorno = 5000;
// What the operator is told when a pass set would pass that bound.
inline constexpr std::string_view kMsgLineeTroppe = "Cannot create new rows: spacing too small for the field";

// ---- the ring test, indexed

// The ring `anello` (stored closed) cut into horizontal bands, each with the
// edges that reach into it: Dentro gives the answer of VKModFreeContDentro
// (inside or on the border within 1e-7 m, half-open crossing rule) while
// looking only at the edges of the point's band.
class IndiceAnello {
public:
    IndiceAnello() = default;
    explicit IndiceAnello(const std::vector<TPunti>& anello) { Costruisci(anello); }

    void Costruisci(const std::vector<TPunti>& anello);
    // The index was built on a ring with these very points.
    bool CostruitoSu(const std::vector<TPunti>& anello) const;
    bool Dentro(double x, double y) const;

private:
    struct Lato {
        double x1, y1, x2, y2;
    };
    std::vector<Lato> lati_;
    std::vector<std::vector<std::uint32_t>> bande_;
    double y0_ = 0.0, passo_ = 1.0;
    double xMin_ = 0.0, xMax_ = -1.0, yMin_ = 0.0, yMax_ = -1.0;
};

// ---- pass numbers and searches

// VKModDrittoContTrovaNuovoNomeFila: 1 + the highest number above 0 among
// the passes (only open ones when `soloNonFatte`); 1 when none.
std::int32_t VKModDrittoContTrovaNuovoNomeFila(const std::vector<TFile>& LFile, bool soloNonFatte);
// First position of pass number `Codice`; -1 when none.
int VKModDrittoContTrovaIndiceFila(const std::vector<TFile>& LFile, std::int32_t Codice);

// The nearest pass from (E, N) by the distance to its line PT1-PT2; within
// 0.05 m of the best so far the pass with the nearer end wins. IndFila -1
// and 1.7e308 when no pass counts. Lato (only from the search with side):
// 0 within `precisione` or without pass, -1 when the point lies left of the
// pass seen from PT1 to PT2, else +1.
struct FilaContornoVicina {
    int IndFila = -1;
    int P1oP2 = 1;
    int Lato = 0;
    double Distanza = 1.7e308;
};
FilaContornoVicina VKModDrittoContFilaVicina(const std::vector<TFile>& LFile, double E, double N,
                                             bool soloNonFatte);
FilaContornoVicina VKModDrittoContFilaVicina2(const std::vector<TFile>& LFile, double E, double N,
                                              bool soloNonFatte, double precisione);

// The snap of a map touch: the track point nearest to (x, y) among those
// closer than `raggio`; the touch itself when none.
TPunti PuntoAgganciatoTraccia(const TWork& w, double x, double y, double raggio);

// The start of the last border ring: with K ring records the Num of record
// K-1 when it is finished (Fatta 2), else of record K-2, else 0.
std::int64_t InizioUltimoAnello(const std::vector<TFile>& anelli);

// ---- pass generation

struct ParametriPassateContorno {
    double PrecPtDistMin = 0.2;
    // The offset bar: the passes are laid from the offset line; with
    // `AntePrima` only the preview lines are made.
    bool OffSet = false;
    bool AntePrima = false;
    double OffSetLarg = 0.0; // the bar's width (program-wide)
    double EstLav = 0.0, NordLav = 0.0; // the work point
};

// One "OFFSET" preview line.
struct LineaAnteprima {
    double E1 = 0.0, N1 = 0.0, E2 = 0.0, N2 = 0.0;
};

struct PassateContorno {
    enum class Esito {
        Fatto,
        SpaziaturaNulla, // spacing below kSpaziaturaMinimaContorno: nothing laid
        TroppeLinee,     // more than kLineeMassimeContorno lines: nothing laid
        NessunaPassata,  // an offset with no pass to start from: "Err"
    };
    Esito Cosa = Esito::Fatto;
    std::vector<TFile> File;              // the new list (Fatto, not a preview)
    std::vector<LineaAnteprima> Anteprima; // the preview lines
    double OffSetDist = 0.0;              // written back with an offset
    std::vector<std::string> LogDebug;    // lines that miss the contour
    int ErroriMinMax = 0;                 // section passes without any stretch
};

// VKModDrittoContCreaFile's laying of the passes on `w` (A, B, the inner
// ring LContInt, the tool, the passes already there): without offset a new
// set from A-B; with the offset the done passes are kept and the open ones
// replaced (or only previewed). For an implement with sections one pass
// per line with its section stretches; the offset acts the same way on it
// (the base line is moved, the set re-laid once).
PassateContorno CalcolaPassateContorno(const TWork& w, const ParametriPassateContorno& p);

// The section stretches of `fila` (AffinaPassataSez): for every section
// record (skipping the right ones when `lati` is 2 and the left ones when
// it is 1) the stretches where the section's line lies inside `anello`,
// with progressives from PT1; PT1 and PT2 trimmed to the outermost
// stretches. False when no section has any stretch.
bool AffinaPassataSez(TFile& fila, int lati, const std::vector<TPunti>& anello);

// ---- the headland curves

// VKModDrittoContCalcolaCurve on the passes `LFile`: with `curveFile` off
// two curves per pair of consecutive passes with different numbers (at the
// PT1 and the PT2 end of the first), pushed `prolunga` metres into the
// headland; with it on one curve per pair alternating between the ends,
// without extension.
std::vector<CCurva> CalcolaCurveContorno(const std::vector<TFile>& LFile, bool curveFile, double prolunga,
                                         const ContestoCurva& ctx);

} // namespace velkor

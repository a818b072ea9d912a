// Curved passes and concentric circles: the geometry of the curved AB mode.
//
// Curved passes are polylines (TFile::LPtPrg, stored in the A-to-B sense)
// made by moving every point of a driven reference track sideways by a
// multiple of the working width, perpendicular to the local direction of
// travel; their ends are then stretched straight beyond the field so that a
// pass can be hooked from outside it. Circle passes (sub-mode 12) are
// circles around TWork::Centro through their PT1.
//
// Everything here is pure on the job it is given: the new passes are
// computed from a job under a shared hold (CalcolaFileNuoveCurve,
// CalcolaCerchiNuovi) and put in place by the caller under the exclusive
// hold (ApplicaFileNuove), so the drawing waits only for the swap.
//
// Angles are mathematical (radians, counter-clockwise from east); "left"
// and "right" are seen from A towards B.
#pragma once

#include <cstdint>
#include <vector>

#include "core/lavoro.h"

namespace velkor {

inline constexpr std::int32_t kSubModalitaCerchi = 12;
inline constexpr double kDistanzaMinimaCerchioAB = 4.0; // m between A and B
inline constexpr std::size_t kPuntiMinimiCerchio = 5;
inline constexpr double kRaggioMinimoCerchio = 2.0;     // m
inline constexpr int kCerchiPerLato = 5;
inline constexpr double kDistanzaFineFilaCurva = 10.0;  // m from an end
inline constexpr std::int64_t kPuntiMinimiFilaUltima = 10; // positions of a "last" reference run

bool ModoCerchi(const TWork& Work);

// ---- the reference track

// The run of pass `Pass1` in the track (its first run only) as a
// reference: first point F, second S (the first at least DistMinPt from F),
// last L and penultimate Q (the last at least DistMinPt from L). True when
// the run cannot serve (no point of the pass, too few points).
struct EstremiFila {
    std::int64_t Primo = 0;   // F
    std::int64_t Secondo = 0; // S
    std::int64_t Ultimo = 0;  // L
    std::int64_t Penult = 0;  // Q
};
bool VKModCurvABTrovaPTEstremiFila(const TWork& Work, std::int32_t Pass1, double DistMinPt, EstremiFila& e);

// ---- pass generation

struct ParametriPassateCurve {
    int NFilePredette = 5;         // passes per side in the "first" kind
    int Pass_ExtensionMode = 3;    // 0 none, 1 chord, 2 end segment, 3 end segment past the wobble
    double PrecOttimizzaPass = 1.0; // m: least spacing of the reference points used
    double DimFileProlunga = 1000.0; // m the ends are stretched by
    double PrecPtDistMin = 0.2;    // m: spacing for the mean track direction
};

// New passes built aside: what ApplicaFileNuove puts into the job.
struct FileNuove {
    bool Generate = false;       // false: nothing to do
    bool SegnaFatte = false;     // the "last" kind: every pass of the list done first
    std::vector<TFile> Sinistra; // in list order, put in front of the list
    std::vector<TFile> Destra;   // in list order, appended
    double SumOffSetSx = 0.0;
    double SumOffSetDx = 0.0;
};

// VKModCurvABCreaFileNuove without touching the job (circles in sub-mode
// 12). Both sides are topped up to N open passes beyond the outermost done
// pass (in the "last" kind every pass counts as done, so each side gets N).
// The "last" kind skips a reference run of fewer than 10 positions (its
// points stay in the track).
FileNuove CalcolaFileNuoveCurve(const TWork& Work, const ParametriPassateCurve& p);
// Puts the passes in place (exclusive hold of the job); the number added.
int ApplicaFileNuove(TWork& Work, FileNuove nuove);

// The end extension of a new polyline, in place (see the mode numbers
// above); with DimFileProlunga 0 the ends move onto their anchors.
void ProlungaEstremi(std::vector<TPunti>& P, int Pass_ExtensionMode, double PrecOttimizzaPass, double DimFileProlunga);

// ---- nearest pass and point on curved passes

// Segment boxes of the curved passes, for the per-cycle nearest-pass
// search: a pass (or a run of its segments) whose box lies no nearer than
// the best distance so far is skipped, so the answers are those of the
// full scan. Built again when the passes change.
class IndiceFileCurve {
public:
    // True when the index no longer fits the job's passes.
    bool Superato(const TWork& Work) const;
    void Costruisci(const TWork& Work);

    struct Scatola {
        double MinE = 0.0, MinN = 0.0, MaxE = 0.0, MaxN = 0.0;
        double Distanza(double E, double N) const;
    };
    struct Fila {
        const TPunti* Dati = nullptr; // where the polyline was when built
        std::size_t Punti = 0;
        Scatola Tutta;
        std::vector<Scatola> Blocchi; // segments [k*kBlocco, (k+1)*kBlocco)
    };
    static constexpr std::size_t kBlocco = 32;
    const std::vector<Fila>& File() const { return file_; }

private:
    const TWork* lavoro_ = nullptr;
    std::vector<Fila> file_;
};

// The curved nearest pass from (E, N): the pass of the strictly smallest
// distance to one of its polyline segments (ties: the earlier pass, the
// earlier segment), done passes skipped when asked; passes with fewer than
// 2 points are never found. IndFila -1 and -1.0 when none; P1oP2 1 when
// strictly nearer PT1. With an index that fits the job the same answer,
// faster.
double VKModCurvABFilaVicina(const TWork& Work, double E, double N, bool SoloPassateNonFatte, int& IndFila,
                             int& P1oP2, const IndiceFileCurve* indice = nullptr);

// Nearest point of pass number CodFila to (PosX, PosY): the projection on
// the line of the nearest segment into (IX, IY), and DirTratto the
// segment's direction oriented along the heading `dirCorrente` (a point
// 10 x DimFileProlunga ahead decides). -1.0 (outputs unchanged but
// DirTratto 0) when the pass is missing or has no segment.
double VKModCurvABPuntoDiFilaVicina(const TWork& Work, std::int32_t CodFila, double PosX, double PosY,
                                    double dirCorrente, double DimFileProlunga, double& IX, double& IY,
                                    double& DirTratto);

// While hooked on a curved pass: the machine has left it past an end
// (within 10 m of one end and farther from the other end than the two ends
// are apart). A pass whose ends are close together (a loop) can meet this
// in its middle: that is the rule.
bool OltreEstremiFilaCurva(const TFile& fila, double E, double N);

// ---- circles

// The centre of the circle through A, the middle track point and B into
// Centro; false for collinear or coincident points.
bool CentroCerchioAB(const TPunti& A, const TPunti& M, const TPunti& B, TPunti& Centro);

// VKModCerchiABCreaFileNuove built aside: 5 circles per side (inner ones
// stop below 2 m radius), one LargMax apart.
FileNuove CalcolaCerchiNuovi(const TWork& Work);

// The heading `dir` lies within pi/2 of the clockwise tangent at (E, N).
bool SensoOrarioCerchio(const TWork& Work, double E, double N, double dir);
// VKModCerchiABSensoCurrIsOrario at the work point.
inline bool VKModCerchiABSensoCurrIsOrario(const TWork& Work, double E, double N, double dir)
{
    return SensoOrarioCerchio(Work, E, N, dir);
}

// Nearest circle from (PosX, PosY): | distance to the centre - radius |,
// strictly smallest (ties: the inner one). SensoOrario 1 when travelling
// clockwise. -1.0 and IndFila -1 when none.
double VKModCerchiABFilaVicina(const TWork& Work, double PosX, double PosY, double dirCorrente,
                               bool SoloPassateNonFatte, int& IndFila, int& SensoOrario);

// Signed distance from circle CodFila: positive outside, negative inside;
// (IX, IY) the nearest point of the circle, DirTeorica its tangent in the
// sense of travel. -1.0 (DirTeorica 0) when the pass is missing.
double VKModCerchiABPuntoDiFilaVicina(const TWork& Work, std::int32_t CodFila, double PosX, double PosY,
                                      double dirCorrente, double& IX, double& IY, double& DirTeorica);

} // namespace velkor

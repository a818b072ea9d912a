// The target pile of the pile-row editions (modes 6 and 8): the planned
// pile nearest the work point, chosen every computation cycle and published
// as one record (ProgramState::Bersaglio_ABPPali); the offsets of the work
// point from it, which the pile driver's controller, the indicator boards,
// the plumb lock and the map panels read; the grid that finds the nearest
// pile of a plan of 10^5 piles without a scan of the whole list.
//
// The step runs on the computation thread. It writes the job only in a
// cycle where a pile gains a mark, under the job's exclusive hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/bersaglio_pali.h"
#include "core/gnss_state.h"
#include "core/lavoro.h"
#include "core/lavoro_corrente.h"
#include "guidance/attrezzo_in_guida.h"

namespace velkor {

struct ProgramState;

inline constexpr double kDimCerchioPali = 0.3;        // m: the tolerance of a pile
inline constexpr double kRaggioBersaglioPali = 20.0;  // m: farther piles are never the target

// The work point seen from the target pile.
struct OffsetPalo {
    std::int32_t N = 0; // the target's number
    double X = 0.0;     // m across the row, positive with the work point on the right
    double Y = 0.0;     // m along the row, positive with the work point ahead
    double Z = 0.0;     // m, work point height minus the planned height
    bool BX = false;    // |X| within the pile's circle
    bool BY = false;    // |Y| within the pile's circle
};

// X and Y in the direction of travel: `angoloFila` is the nearest row's
// direction (VKAngoloFilaVicina), turned by π when `dirCorrente` runs
// against it. Without a target everything is 0 and false.
OffsetPalo VKPiantaPaliDistanzaPuntoCerchio(const BersaglioPalo& b, double EstLav, double NordLav, double QuotaLav,
                                            double dirCorrente, double angoloFila);
// The same for the program's published target, the job (may be null) and
// a GNSS snapshot; the caller holds the job at least shared.
OffsetPalo VKPiantaPaliDistanzaPuntoCerchio(const ProgramState& p, const TWork* w, const GnssSnapshot& g,
                                            bool posizioneAttrezzo);

// Adds one pile to `pali`: Numero the count + 1, Raggio 0.3. With Ordina,
// DistAP is the plane distance from A and the pile goes before the first
// pile farther from A (equal distances keep their order); else appended.
void VKModPiantaPaliAggiungiPalo(std::vector<EntPPali>& pali, std::int32_t Fila, std::int32_t Palo, bool Ordina,
                                 double Est, double Nord, double Quota, const TPunti& A);

// Marks "_OK" of a pile's status text: 0 none, 1 reached in plan (second
// "_" token "OK"), 2 also in height (the third too).
int MarchePalo(const std::string& Testo);
// Piles reached in plan.
std::int32_t ContaPaliFatti(const std::vector<EntPPali>& pali);

// The pile nearest (E, N) closer than 20 m by a plain scan: the strictly
// smallest distance, the first of equal ones; -1 when none.
int PaloVicinoScansione(const std::vector<EntPPali>& pali, double E, double N);

// The piles in cells of 20 m: the same answers as the plain scan, looking at
// nine cells only. The grid is made again when the list is another one or
// it changed in length or in the position of its first, middle or last pile
// (a plan is laid, loaded or moved whole); the marks do not count.
class IndicePali {
public:
    // True when the grid was made again.
    bool Aggiorna(const std::vector<EntPPali>& pali);
    int Vicino(const std::vector<EntPPali>& pali, double E, double N) const;
    void Svuota();
    std::size_t Costruzioni() const { return costruzioni_; }

private:
    struct Firma {
        const EntPPali* dati = nullptr;
        std::size_t n = 0;
        double e[3]{};
        double nn[3]{};
        bool operator==(const Firma&) const = default;
    };
    static Firma firmaDi(const std::vector<EntPPali>& pali);

    std::unordered_map<std::uint64_t, std::vector<std::int32_t>> celle_;
    Firma firma_;
    bool fatto_ = false;
    std::size_t costruzioni_ = 0;
};

// The target step (VKModPiantaPaliElabora).
class PassoBersaglioPali {
public:
    PassoBersaglioPali(LavoroCorrente& lavoro, ProgramState& programma) : lavoro_(lavoro), programma_(programma) {}

    // One cycle with the cycle's snapshot. `Segnare`: piles reached get
    // their marks. With a job: the nearest pile under 20 m, or no target.
    // Without a job: a target of the job is cleared; a test point touched
    // on the map becomes the target (height the work point's) and is used
    // up.
    void Elabora(const GnssSnapshot& g, bool Segnare, bool posizioneAttrezzo);

    const IndicePali& Indice() const { return indice_; }

private:
    void pubblica(const BersaglioPalo& b);

    LavoroCorrente& lavoro_;
    ProgramState& programma_;
    IndicePali indice_;
    std::int32_t fatti_ = 0;
    bool fattiNoti_ = false;
};

} // namespace velkor
